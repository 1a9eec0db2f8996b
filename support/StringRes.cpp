#include "StringRes.h"

#include <QHash>

#include "TextIds.h"

namespace tervane {
namespace {

// Interim English texts for every language, used until the language libraries are read.
const QHash<int32_t, QString>& EnglishTexts() {
    using namespace ids;
    static const QHash<int32_t, QString> texts = {
        {kSharedBlock, QStringLiteral("Text %0% is missing.")},
        {kRegistryKeyError, QStringLiteral("The registry key %0% cannot be opened.")},
        {kButtonOk, QStringLiteral("OK")},
        {kButtonCancel, QStringLiteral("Cancel")},
        {kButtonYes, QStringLiteral("Yes")},
        {kButtonNo, QStringLiteral("No")},
        {kButtonHelp, QStringLiteral("Help")},
        {kButtonAbort, QStringLiteral("Abort")},
        {kButtonRetry, QStringLiteral("Retry")},
        {kButtonIgnore, QStringLiteral("Ignore")},
        {kUnitsBlock, QStringLiteral("Text %0% is missing.")},
        {kUnitsCaption, QStringLiteral("Units of the File")},
        {kUnitsInchOption, QStringLiteral("Inches")},
        {kUnitsMillimetreOption, QStringLiteral("Millimetres")},
        {kCommandsBlock, QStringLiteral("Text %0% is missing.")},
        {kImportFileFrame, QStringLiteral("Input file")},
        {kImportArrayFrame, QStringLiteral("Summation array")},
        {kImportInternalArray, QStringLiteral("Internal")},
        {kImportUserArray, QStringLiteral("User")},
        {kImportBadType, QStringLiteral("This type of file cannot be imported.")},
        {kImportStatusCaption, QStringLiteral("Importing Scan File")},
        {kStatusWriting, QStringLiteral("Writing")},
        {kStatusReading, QStringLiteral("Reading")},
        {kImportStatusReading, QStringLiteral("Importing")},
        {kViewerFileMenu, QStringLiteral("&File")},
        {kViewerOpen, QStringLiteral("&Open...")},
        {kViewerPrint, QStringLiteral("&Print...")},
        {kViewerExit, QStringLiteral("E&xit")},
        {kViewerSearchMenu, QStringLiteral("&Search")},
        {kViewerFind, QStringLiteral("&Find...")},
        {kViewerFindNext, QStringLiteral("Find &Next")},
        {kViewerHelpMenu, QStringLiteral("&Help")},
        {kMergeSourceFrame, QStringLiteral("Source files")},
        {kMergeDestinationFrame, QStringLiteral("Destination file")},
        {kMergeStatusCaption, QStringLiteral("Merging Scan Files")},
        {kFindNotFound, QStringLiteral("The text was not found.")},
        {kOutputToNoInput, QStringLiteral("Please enter an input file.")},
        {kOutputToNoOutput, QStringLiteral("Please enter an output file.")},
        {kOutputToSameFile, QStringLiteral("The input and output files must be different.")},
        {kOutputToBadOutput,
         QStringLiteral("The output file type cannot be written from this input file.")},
        {kFindWhat, QStringLiteral("Find what:")},
        {kFindNextButton, QStringLiteral("Find Next")},
        {kFindWholeWord, QStringLiteral("Whole word")},
        {kFindMatchCase, QStringLiteral("Match case")},
        {kOutputToInputLabel, QStringLiteral("Input file:")},
        {kOutputToOutputLabel, QStringLiteral("Output file:")},
        {kOutputToFormatLabel, QStringLiteral("Format:")},
        {kOutputToBrowse, QStringLiteral("Browse...")},
        {kOutputToCaption, QStringLiteral("Output To")},
        {kFileBoxTip, QStringLiteral("Double-click to select a file")},
        {kOutputToFormatTip, QStringLiteral("The format of the output file")},
        {kOutputToBrowseTip, QStringLiteral("Select the file of the box last used")},
        {kOutputToStatusCaption, QStringLiteral("Converting Scan File")},
        {kMergeCaption, QStringLiteral("Merge")},
        {kImportCaption, QStringLiteral("Import")},
        {kInsertIntoPartProgram, QStringLiteral("Insert into part program")},
        {kOutputToBadCommandLineOutput, QStringLiteral("The output file type is not supported.")},
        {kViewerHelpTopic, QStringLiteral("File Viewer &Help")},
        {kViewerHelpOverview, QStringLiteral("&Overview")},
        {kTargetDamaged, QStringLiteral("The Target file is damaged.")},
    };
    return texts;
}

bool ready = false;

}  // namespace

void ResetStrings() {
    ready = true;
}

// Every language reads the interim English texts, so only the default is filled in.
bool SetLanguage(int32_t& language) {
    if (language == 0) {
        language = 1033;
    }
    return true;
}

void ReleaseStrings() {
    ready = false;
}

QString GetResString(int32_t id) {
    if (!ready) {
        return QString();
    }
    const auto& texts = EnglishTexts();
    if (auto it = texts.find(id); it != texts.end()) {
        return *it;
    }
    if (id % 1000 != 0) {
        return FormatResString(id / 1000 * 1000, {QString::number(id)});
    }
    return QStringLiteral("Error: Resource File Not Found");
}

QString FormatResString(int32_t id, const QStringList& values) {
    if (!ready) {
        return QString();
    }
    QString text = GetResString(id);
    for (int i = 0; i < values.size() && i < 10; ++i) {
        text.replace(QStringLiteral("%%1%").arg(i), values[i]);
    }
    return text;
}

}  // namespace tervane
