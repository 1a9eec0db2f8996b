// Texts from the language libraries: the languages, where the libraries are found, the
// fallbacks, and libraries that are damaged or hostile.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <fstream>
#include <random>

#include "PeStrings.h"
#include "RaisedError.h"
#include "RegEntry.h"
#include "RowName.h"
#include "ScratchDir.h"
#include "StringRes.h"
#include "TextIds.h"
#include "Texts.h"

namespace tervane {
namespace {

// Follows the process's own executable link to the real file, so the folder does not depend on the
// working directory.
QString ProgramFolder() {
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath())
        .absolutePath();
}

std::string LibraryBytes(const char* name) {
    return test::ReadFile((ProgramFolder() + u'/' + QLatin1String(name)).toStdString());
}

struct CodeCase {
    std::string name;
    int32_t language;
    const char* code;
};

class LanguageCodes : public testing::TestWithParam<CodeCase> {};

TEST_P(LanguageCodes, Code) {
    EXPECT_EQ(LanguageCode(GetParam().language).toStdString(), GetParam().code);
}

// These are Windows language identifiers: the low ten bits hold the primary language, the bits
// above a variant. 2057 is 2 * 1024 + 9 and 1033 is 1 * 1024 + 9, so both are English, with
// different codes. 0 and an unknown number give the United States code, not an error.
INSTANTIATE_TEST_SUITE_P(
    Table, LanguageCodes,
    testing::Values(CodeCase{"UnitedStates", 1033, "ENU"}, CodeCase{"Germany", 1031, "DEU"},
                    CodeCase{"UnitedKingdom", 2057, "ENG"}, CodeCase{"Austria", 3079, "DEA"},
                    CodeCase{"Ireland", 6153, "ENI"}, CodeCase{"Pseudo", -1, "PIG"},
                    CodeCase{"Default", 0, "ENU"}, CodeCase{"Unknown", 9999, "ENU"}),
    test::RowName());

TEST(LanguageLibraries, EachLanguageReadsItsOwnLibraries) {
    EXPECT_EQ(test::TextOf(ids::kStatusReading, 1033), QStringLiteral("Reading"));
    EXPECT_EQ(test::TextOf(ids::kStatusReading, 1031), QStringLiteral("Lese"));
    // Texts come as the libraries hold them, in UTF-16: no code page in between.
    EXPECT_EQ(test::TextOf(ids::kRegistryKeyError, 1031),
              QStringLiteral("Der Einstellungsschlüssel %0% kann nicht geöffnet werden."));
    EXPECT_EQ(test::TextOf(ids::kButtonOk, -1), QStringLiteral("[ÓK ~]"));
}

// A language without libraries of its own reads its primary language's, then English: an
// operator never sees only error texts.
TEST(LanguageLibraries, ALanguageWithoutLibrariesFallsBack) {
    // 3079 is 3 * 1024 + 7 and 1031 is 1024 + 7: the same primary language 7, so Austria reads the
    // German libraries. 1036 and 1041 have the primary languages 12 and 17, find no libraries
    // there, and end at English.
    const std::pair<int32_t, const char*> cases[] = {
        {2057, "Reading"},  // English (United Kingdom)
        {3079, "Lese"},     // German (Austria)
        {2055, "Lese"},     // German (Switzerland)
        {1036, "Reading"},  // French
        {1041, "Reading"},  // Japanese
    };
    for (const auto& [language, text] : cases) {
        SCOPED_TRACE(language);
        EXPECT_EQ(test::TextOf(ids::kStatusReading, language), QString::fromUtf8(text));
    }
    // A text missing from a library there is stays missing.
    const test::LanguageScope austrian(3079);
    // Even the notice comes in German, since the fallback from Austrian chose those libraries;
    // English is not asked for the absent identifier.
    EXPECT_EQ(GetResString(124999), QStringLiteral("Text 124999 fehlt."));
}

TEST(LanguageLibraries, MissingIdentifierAndPlaceholders) {
    const test::LanguageScope english;
    EXPECT_EQ(GetResString(124999), QStringLiteral("Text 124999 is missing."));
    EXPECT_EQ(GetResString(112999), QStringLiteral("Text 112999 is missing."));
    // A value put in for %0% is searched again by the pass for %1%.
    EXPECT_EQ(
        FormatResString(ids::kRegistryKeyError, {QStringLiteral("A%1%"), QStringLiteral("B")}),
        QStringLiteral("The settings key AB cannot be opened."));
    // Without a value the placeholder stays in the text as written; it is not replaced by nothing.
    EXPECT_EQ(FormatResString(ids::kRegistryKeyError, {}),
              QStringLiteral("The settings key %0% cannot be opened."));
}

TEST(LanguageLibraries, OverlappingAgentsKeepTheTextsUntilTheLastEnds) {
    {
        // The inner scope begins and ends while this one lives. If its end dropped the texts, the
        // lookup after it would come back empty.
        const test::LanguageScope first;
        { const test::LanguageScope second; }
        EXPECT_EQ(GetResString(ids::kButtonOk), QStringLiteral("OK"));
    }
    // With no scope left a lookup gives an empty string, not the sentence for a missing text.
    EXPECT_EQ(GetResString(ids::kButtonOk), QString());
}

// Turns the search away from the libraries beside the program, so a test finds just what it puts
// in place itself. The library folder and the environment variable belong to the whole process, so
// TearDown takes both back; later tests would otherwise search with them.
class LibrarySearch : public testing::Test {
protected:
    void SetUp() override {
        // The program's folder is empty: the libraries must come from the installation.
        std::filesystem::create_directories(scratch.path / "empty");
        SetLibraryFolder(QString::fromStdString(scratch.PathOf("empty")));
    }
    void TearDown() override {
        SetLibraryFolder(QString());
        qunsetenv("TERVANE_REGISTRY");
    }
    // Writes a registry export that names the installation folder and makes it the settings of the
    // process. An empty language leaves the DefaultLanguage value out of the file instead of
    // writing it empty.
    void Settings(const std::string& installDirectory, const std::string& language = "") {
        std::string content =
            "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvath\\Common]\n"
            "\"InstallDirectory\"=\"" +
            installDirectory + "\"\n";
        if (!language.empty()) {
            content += "\"DefaultLanguage\"=\"" + language + "\"\n";
        }
        qputenv("TERVANE_REGISTRY",
                QByteArray::fromStdString(scratch.WriteFile("settings.reg", content)));
    }
    void Install(const char* name, const std::string& bytes) {
        std::filesystem::create_directories(scratch.path / "install" / "Bin");
        scratch.WriteFile(std::string("install/Bin/") + name, bytes);
    }

    test::ScratchDir scratch;
};

TEST_F(LibrarySearch, SecondPlaceIsTheInstallationsBinFolder) {
    Install("ENU110000.DLL", LibraryBytes("ENU110000.DLL"));
    Settings(scratch.PathOf("install"));
    const test::LanguageScope english;
    EXPECT_EQ(GetResString(ids::kButtonCancel), QStringLiteral("Cancel"));
    // This text lies in a library that was not installed, so it is reported as not found while the
    // installed library keeps working.
    EXPECT_EQ(GetResString(ids::kOutputToCaption),
              QStringLiteral("Error: Resource File Not Found"));
}

// The file none.reg is never written, so the settings key cannot be opened. The search then goes
// without its second place instead of throwing.
TEST_F(LibrarySearch, NoSettingsKeyMeansNoLibraryNotAnError) {
    qputenv("TERVANE_REGISTRY", QByteArray::fromStdString(scratch.PathOf("none.reg")));
    const test::LanguageScope english;
    EXPECT_EQ(GetResString(ids::kButtonOk), QStringLiteral("Error: Resource File Not Found"));
}

// Describing the error needs a text whose library is not found, and looking for it opens the
// same key again: the error still arrives, readable.
TEST_F(LibrarySearch, SettingsErrorWithoutItsOwnTextStaysReadable) {
    qputenv("TERVANE_REGISTRY", QByteArray::fromStdString(scratch.PathOf("none.reg")));
    const test::LanguageScope english;
    try {
        RegEntry entry;
        entry.OpenKey(QStringLiteral("Common"));
        // Reached only when nothing was thrown; without it the test would pass although no error
        // came.
        ADD_FAILURE() << "opened";
    } catch (const RaisedError& e) {
        EXPECT_EQ(e.number, 5001);
        EXPECT_EQ(e.source, QStringLiteral("RegEntry.OpenInternal"));
        EXPECT_TRUE(e.description.startsWith(
            QStringLiteral("The settings key SOFTWARE\\Corvath\\Common cannot be opened (")))
            << e.description.toStdString();
    }
}

TEST_F(LibrarySearch, RelativeInstallationFolderIsNotSearched) {
    Settings("install");
    const test::LanguageScope english;
    EXPECT_EQ(GetResString(ids::kButtonOk), QStringLiteral("Error: Resource File Not Found"));
}

// Two kinds of damage: half of a real library, which still begins like one, and a text with only
// the two leading letters. Neither may make GetResString throw.
TEST_F(LibrarySearch, DamagedLibraryCountsAsMissing) {
    std::string truncated = LibraryBytes("ENU110000.DLL");
    truncated.resize(truncated.size() / 2);
    Install("ENU110000.DLL", truncated);
    Install("ENU124000.DLL", "MZ this is not a library");
    Settings(scratch.PathOf("install"));
    const test::LanguageScope english;
    EXPECT_EQ(GetResString(ids::kButtonOk), QStringLiteral("Error: Resource File Not Found"));
    EXPECT_EQ(GetResString(ids::kOutputToCaption),
              QStringLiteral("Error: Resource File Not Found"));
}

struct DefaultCase {
    std::string name;
    std::string setting;  // "" for no value
    int32_t language;
};

class DefaultLanguage : public LibrarySearch, public testing::WithParamInterface<DefaultCase> {};

TEST_P(DefaultLanguage, ZeroTakesTheSettings) {
    Settings(scratch.PathOf("install"), GetParam().setting);
    const test::LanguageScope scope(1033);
    // Zero asks for the language of the settings, and SetLanguage writes the one it chose back
    // through this variable.
    int32_t language = 0;
    EXPECT_TRUE(SetLanguage(language));
    EXPECT_EQ(language, GetParam().language);
}

// Blanks round the number are ignored, so " 1031 " gives 1031. Settings without the value are no
// error and give 1033.
INSTANTIATE_TEST_SUITE_P(Settings, DefaultLanguage,
                         testing::Values(DefaultCase{"German", "1031", 1031},
                                         DefaultCase{"Trimmed", " 1031 ", 1031},
                                         DefaultCase{"NoValue", "", 1033}),
                         test::RowName());

// Unlike a text lookup, choosing the language passes errors on: a setting that is not a number
// raises 13 and quotes the value.
TEST_F(LibrarySearch, DefaultLanguageErrorsGoToTheCaller) {
    const test::LanguageScope scope(1033);
    Settings(scratch.PathOf("install"), "German");
    int32_t language = 0;
    try {
        SetLanguage(language);
        ADD_FAILURE() << "no error";
    } catch (const RaisedError& e) {
        EXPECT_EQ(e.number, 13);
        EXPECT_EQ(e.description, QStringLiteral("Type mismatch: DefaultLanguage \"German\""));
    }
    // Now opening the key fails instead of reading the value. The second call relies on language
    // still being 0, as zero is what sends SetLanguage to the settings.
    qputenv("TERVANE_REGISTRY", QByteArray::fromStdString(scratch.PathOf("none.reg")));
    try {
        SetLanguage(language);
        ADD_FAILURE() << "no error";
    } catch (const RaisedError& e) {
        EXPECT_EQ(e.number, 5001);
        EXPECT_EQ(e.source, QStringLiteral("RegEntry.OpenInternal"));
        EXPECT_TRUE(e.description.contains(QStringLiteral("SOFTWARE\\Corvath\\Common")));
    }
}

// Every prefix and many damaged copies of a real library read as a library or fail with a
// PeError; none may crash or read outside the bytes (the sanitizer build watches).
TEST(PeStrings, DamagedLibrariesFailCleanly) {
    const std::string library = LibraryBytes("DEU124000.DLL");
    const PeStrings whole = PeStrings::Parse(library);
    // Every text of its source.
    std::ifstream source(TERVANE_SOURCE_DIR "/lang/DEU/124000.rc");
    size_t texts = 0;
    for (std::string line; std::getline(source, line);) {
        // A text stands on a line that begins with four blanks and its identifier, so these lines
        // give the expected count without help from the parser.
        texts += line.starts_with("    124") ? 1 : 0;
    }
    // A source file that cannot be opened gives no lines and a count of 0, which fails here.
    EXPECT_GT(texts, 50u);
    EXPECT_EQ(whole.Count(), texts);
    EXPECT_EQ(whole.String(124136), std::u16string(u"Lese"));
    EXPECT_EQ(whole.String(124137), std::u16string(u"Importiere"));
    EXPECT_EQ(whole.String(124146), std::nullopt);
    // Runs from the empty input to the library short of its last byte. PeError is an accepted end;
    // an exception of another type escapes and fails the test.
    for (size_t length = 0; length < library.size(); ++length) {
        try {
            PeStrings::Parse(std::string_view(library).substr(0, length));
        } catch (const PeError&) {
        }
    }
    std::mt19937 random(3);
    for (int round = 0; round < 3000; ++round) {
        std::string damaged = library;
        for (int flips = 0; flips < 4; ++flips) {
            // The same position may be drawn twice and a new byte may equal the old one, so a copy
            // differs in at most four bytes.
            damaged[random() % damaged.size()] = static_cast<char>(random());
        }
        try {
            PeStrings::Parse(damaged);
        } catch (const PeError&) {
        }
    }
    try {
        PeStrings::Parse("plain text, not a library");
        ADD_FAILURE() << "parsed";
    } catch (const PeError& e) {
        EXPECT_EQ(e.message, "not a PE file");
    }
}

}  // namespace
}  // namespace tervane
