// The string identifiers of every text an operator sees, by block. The texts live in the
// language libraries; code asks for them only through these names.
#pragma once

#include <cstdint>

namespace tervane::ids {

// X(name, identifier) for every identifier in use, block bases included.
#define TERVANE_TEXT_IDS(X)                   \
    /* 110000: texts shared by all windows */ \
    X(kSharedBlock, 110000)                   \
    X(kRegistryKeyError, 110001)              \
    X(kButtonOk, 110004)                      \
    X(kButtonCancel, 110005)                  \
    X(kButtonYes, 110006)                     \
    X(kButtonNo, 110007)                      \
    X(kButtonHelp, 110008)                    \
    X(kButtonAbort, 110090)                   \
    X(kButtonRetry, 110091)                   \
    X(kButtonIgnore, 110092)                  \
    /* 112000: the units question */          \
    X(kUnitsBlock, 112000)                    \
    X(kUnitsCaption, 112050)                  \
    X(kUnitsInchOption, 112051)               \
    X(kUnitsMillimetreOption, 112052)         \
    X(kUnitsQuestion, 112053)                 \
    /* 124000: the commands */                \
    X(kCommandsBlock, 124000)                 \
    X(kImportFileFrame, 124129)               \
    X(kImportArrayFrame, 124130)              \
    X(kImportInternalArray, 124131)           \
    X(kImportUserArray, 124132)               \
    X(kImportBadType, 124133)                 \
    X(kImportStatusCaption, 124134)           \
    X(kStatusWriting, 124135)                 \
    X(kStatusReading, 124136)                 \
    X(kImportStatusReading, 124137)           \
    X(kViewerFileMenu, 124138)                \
    X(kViewerOpen, 124139)                    \
    X(kViewerPrint, 124140)                   \
    X(kViewerExit, 124141)                    \
    X(kViewerSearchMenu, 124142)              \
    X(kViewerFind, 124143)                    \
    X(kViewerFindNext, 124144)                \
    X(kViewerHelpMenu, 124145)                \
    X(kMergeSourceFrame, 124147)              \
    X(kMergeDestinationFrame, 124148)         \
    X(kMergeStatusCaption, 124149)            \
    X(kFindNotFound, 124151)                  \
    X(kOutputToNoInput, 124153)               \
    X(kOutputToNoOutput, 124154)              \
    X(kOutputToSameFile, 124155)              \
    X(kOutputToBadOutput, 124157)             \
    X(kFindWhat, 124158)                      \
    X(kFindNextButton, 124159)                \
    X(kFindWholeWord, 124160)                 \
    X(kFindMatchCase, 124161)                 \
    X(kOutputToInputLabel, 124163)            \
    X(kOutputToOutputLabel, 124164)           \
    X(kOutputToFormatLabel, 124165)           \
    X(kOutputToBrowse, 124167)                \
    X(kOutputToCaption, 124168)               \
    X(kFileBoxTip, 124169)                    \
    X(kOutputToFormatTip, 124170)             \
    X(kOutputToBrowseTip, 124171)             \
    X(kOutputToStatusCaption, 124172)         \
    X(kMergeCaption, 124173)                  \
    X(kImportCaption, 124174)                 \
    X(kInsertIntoPartProgram, 124234)         \
    X(kOutputToBadCommandLineOutput, 124237)  \
    X(kViewerHelpTopic, 124238)               \
    X(kViewerHelpOverview, 124239)            \
    X(kNotRecordable, 124240)                 \
    X(kMergeBadType, 124241)                  \
    X(kTargetDamaged, 124264)                 \
    X(kBadInstruction, 124300)                \
    X(kInstructionParts, 124301)              \
    X(kInstructionUnitsSwitch, 124302)        \
    X(kInstructionNotRead, 124303)            \
    X(kInstructionArray, 124304)              \
    X(kInstructionSameSources, 124305)        \
    X(kStatusReadingHeaderSkipped, 124306)    \
    X(kOutputToInstructionForm, 124310)       \
    X(kMergeInstructionForm, 124311)          \
    X(kImportInstructionForm, 124312)         \
    X(kFormatCsvHelp, 124320)                 \
    X(kFormatCadlHelp, 124321)                \
    X(kFormatDxfHelp, 124322)                 \
    X(kFormatIgesHelp, 124323)                \
    X(kFormatNccHelp, 124324)                 \
    X(kFormatTargetHelp, 124325)              \
    X(kFormatIqDataHelp, 124326)              \
    X(kHelpViewerMissing, 124330)             \
    X(kViewerCaption, 124332)                 \
    X(kViewerCaptionFile, 124333)             \
    X(kViewerPosition, 124334)                \
    X(kFindCaption, 124335)                   \
    X(kMergeLabelA, 124336)                   \
    X(kMergeLabelB, 124337)                   \
    X(kMergeLabelC, 124338)                   \
    X(kViewerKeyStateUnknown, 124339)         \
    X(kSystemNoSuchFile, 124340)              \
    X(kSystemPermissionDenied, 124341)        \
    X(kSystemNotPermitted, 124342)            \
    X(kSystemIsAFolder, 124343)               \
    X(kSystemNotAFolder, 124344)              \
    X(kSystemDiskFull, 124345)                \
    X(kSystemQuotaExceeded, 124346)           \
    X(kSystemReadOnly, 124347)                \
    X(kSystemNameTooLong, 124348)             \
    X(kSystemInputOutput, 124349)             \
    X(kSystemLinkLoop, 124350)                \
    X(kSystemOutOfMemory, 124351)             \
    X(kAllFiles, 124352)                      \
    X(kFindWrapped, 124353)                   \
    X(kFindEmpty, 124354)                     \
    X(kImportSent, 124355)                    \
    X(kImportStopped, 124356)                 \
    X(kFormatPlyHelp, 124357)                 \
    X(kFormatStepHelp, 124358)                \
    X(kReceiptRead, 124359)                   \
    X(kReceiptUnitsStated, 124360)            \
    X(kReceiptUnitsChosen, 124361)            \
    X(kReceiptWritten, 124362)                \
    X(kReceiptSent, 124363)                   \
    X(kReceiptBox, 124364)                    \
    X(kReceiptNoPoints, 124365)               \
    X(kReceiptChange, 124366)                 \
    X(kReceiptChangeBound, 124367)            \
    X(kReceiptUnitsSuspect, 124368)           \
    X(kReceiptNotWritten, 124369)             \
    X(kViewerViewMenu, 124370)                \
    X(kViewerText, 124371)                    \
    X(kViewerPoints, 124372)                  \
    X(kPointsTop, 124373)                     \
    X(kPointsFront, 124374)                   \
    X(kPointsSide, 124375)                    \
    X(kPointsTurned, 124376)                  \
    X(kPointsCount, 124377)                   \
    X(kPointsThinned, 124378)                 \
    X(kPointsBox, 124379)                     \
    X(kPointsUnitsStated, 124380)             \
    X(kPointsUnitsHost, 124381)               \
    X(kPointsReading, 124382)                 \
    X(kPointsNotScan, 124383)                 \
    X(kPointsFailed, 124384)                  \
    X(kReceiptIsRunFile, 124385)              \
    X(kReceiptNotAFile, 124386)               \
    X(kReceiptConstructionLeftOut, 124387)    \
    X(kReceiptColumnsLeftOut, 124388)         \
    X(kSettingsNoFile, 124389)                \
    X(kSettingsUnreadable, 124390)            \
    X(kSettingsTooLarge, 124391)              \
    X(kSettingsSyntax, 124392)                \
    X(kSettingsUnknownName, 124393)           \
    X(kSettingsBadValue, 124394)              \
    X(kSettingsNotAbsolute, 124395)           \
    X(kSettingsTakesPositive, 124396)         \
    X(kSettingsTakesCount, 124397)            \
    X(kSettingsTakesLanguage, 124398)         \
    X(kSettingsTakesPlyForm, 124399)          \
    X(kConvertTryHelp, 124400)                \
    X(kConvertUnknownFormat, 124401)          \
    X(kConvertNotRead, 124402)                \
    X(kConvertNotWritten, 124403)             \
    X(kConvertNoExtensionRead, 124404)        \
    X(kConvertNoExtensionWrite, 124405)       \
    X(kConvertCannotWriteFrom, 124406)        \
    X(kConvertNeedsNumber, 124407)            \
    X(kConvertUnitsValue, 124408)             \
    X(kConvertInputUnitsContradict, 124409)   \
    X(kConvertOutputUnitsContradict, 124410)  \
    X(kConvertLanguageValue, 124411)          \
    X(kConvertInputAndOutput, 124412)         \
    X(kConvertBothStdout, 124413)             \
    X(kConvertNeedsTo, 124414)                \
    X(kConvertStdoutOneInput, 124415)         \
    X(kConvertNotFolder, 124416)              \
    X(kConvertStdinOnce, 124417)              \
    X(kConvertStdinNeedsFrom, 124418)         \
    X(kConvertSameOutput, 124419)             \
    X(kConvertReplacesInput, 124420)          \
    X(kConvertReceiptRunFile, 124421)         \
    X(kConvertNoTemporary, 124422)            \
    X(kConvertStdinUnreadable, 124423)        \
    X(kConvertStdoutUnwritable, 124424)       \
    X(kConvertReceiptUnwritable, 124425)      \
    X(kConvertStdinTooLarge, 124426)          \
    X(kConvertWarning, 124427)                \
    X(kConvertNoPoints, 124428)               \
    X(kConvertUnitsStated, 124429)            \
    X(kConvertStandardInput, 124430)          \
    X(kConvertStandardOutput, 124431)         \
    X(kInfoFormat, 124432)                    \
    X(kInfoPoints, 124433)                    \
    X(kInfoDirections, 124434)                \
    X(kInfoYes, 124435)                       \
    X(kInfoNo, 124436)                        \
    X(kInfoUnitsStated, 124437)               \
    X(kInfoUnitsAssumed, 124438)              \
    X(kInfoUnitsDefault, 124439)              \
    X(kInfoBox, 124440)                       \
    X(kInfoNoBox, 124441)                     \
    X(kInfoLargest, 124442)                   \
    X(kFormatsColumns, 124443)                \
    X(kFormatsUnitsRecorded, 124444)          \
    X(kFormatsUnitsSome, 124445)              \
    X(kFormatsUnitsAssumed, 124446)           \
    X(kFormatsExact, 124447)                  \
    X(kFormatsSignificant, 124448)            \
    X(kFormatsDecimals, 124449)               \
    X(kConvertReceiptNeedsFile, 124450)       \
    X(kFormatXyzHelp, 124451)                 \
    X(kReceiptNoChange, 124452)               \
    X(kReceiptChangeTiny, 124453)             \
    X(kPrintCaption, 124454)                  \
    X(kPrintManyPages, 124455)                \
    X(kPrintPage, 124456)                     \
    X(kExploreNoFolder, 124457)               \
    X(kExploreCannotCreate, 124458)           \
    X(kExploreCannotStart, 124459)            \
    X(kExploreBrowserEnded, 124460)           \
    X(kExploreBrowserCrashed, 124461)

// Turns one list entry into a typed compile-time constant: X(kButtonOk, 110004) becomes "inline
// constexpr int32_t kButtonOk = 110004;". The semicolon belongs to the macro because the entries
// in the list stand side by side with no separator. Being inline, a constant may be defined in
// every source file that includes this header and is still one object in the program; being
// constexpr, it can serve as a case label or an array bound. Two entries with the same name stop
// the build as a redefinition, but two names with the same number compile without complaint, so
// compare a new number with its neighbours first.
#define TERVANE_TEXT_ID_CONSTANT(name, id) inline constexpr int32_t name = id;
TERVANE_TEXT_IDS(TERVANE_TEXT_ID_CONSTANT)
#undef TERVANE_TEXT_ID_CONSTANT

// Every identifier above, for checks that each has its text.
#define TERVANE_TEXT_ID_ENTRY(name, id) id,
inline constexpr int32_t kAll[] = {TERVANE_TEXT_IDS(TERVANE_TEXT_ID_ENTRY)};
#undef TERVANE_TEXT_ID_ENTRY

}  // namespace tervane::ids
