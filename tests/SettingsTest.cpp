// The settings file as regedit writes it, and reading keys and values from it.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

#include "RaisedError.h"
#include "RegEntry.h"
#include "RegistryFile.h"
#include "ScratchDir.h"
#include "SettingsCheck.h"
#include "StringRes.h"

namespace tervane {
namespace {

// Two groups of tests share this root key. The RegistryFile tests hand text straight to the parser
// and compare the values, or the line and message of the error it throws; two of them also hold
// the shipped settings file against the code that reads it and the manual page. The Settings tests
// go one level up: they write a file to a scratch folder, name it in TERVANE_REGISTRY and look at
// what RegEntry and SettingsProblems make of it. That variable belongs to the whole process, so
// the fixture sets it before a test and clears it afterwards.
const std::string kRoot = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvath\\Common";

// Builds UTF-16LE by hand: the byte order mark FF FE, then each character as its own byte followed
// by a zero byte. This holds for ASCII input only; "1" becomes 31 00.
std::string Utf16(std::string_view ascii) {
    std::string out = "\xFF\xFE";
    for (const char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

TEST(RegistryFile, ReadsWhatRegeditWrites) {
    const std::string v5 =
        "Windows Registry Editor Version 5.00\r\n"
        "\r\n"
        "; written by hand\r\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvath\\Common]\r\n"
        "\"DefaultLanguage\"=\"1031\"\r\n"
        "\"InstallDirectory\"=\"C:\\\\Program Files\\\\Tervane\"\r\n"
        "\"Quoted\"=\"say \\\"hi\\\"\"\r\n"
        "@=\"default\"\r\n"
        "\"Number\"=dword:00000409\r\n"
        // "%TEMP%\x" as UTF-16LE with its terminating NUL, continued over two lines
        "\"Expand\"=hex(2):25,00,54,00,45,00,4d,00,50,00,25,00,\\\r\n"
        "  5c,00,78,00,00,00\r\n"
        "\"Multi\"=hex(7):61,00,00,00,62,00,00,00,00,00\r\n";
    const RegistryFile file = RegistryFile::Parse(Utf16(v5));
    EXPECT_EQ(file.Value(kRoot, "DefaultLanguage"), "1031");
    EXPECT_EQ(file.Value(kRoot, "InstallDirectory"), "C:\\Program Files\\Tervane");
    EXPECT_EQ(file.Value(kRoot, "Quoted"), "say \"hi\"");
    EXPECT_EQ(file.Value(kRoot, "@"), "default");
    // A dword comes back as decimal text: hexadecimal 409 is 4 * 256 + 9 = 1033.
    EXPECT_EQ(file.Value(kRoot, "Number"), "1033");
    EXPECT_EQ(file.Value(kRoot, "Expand"), "%TEMP%\\x");
    // The bytes are "a", NUL, "b", NUL and a last NUL that closes the list, two bytes to a
    // character. The NUL between the strings reads as a line feed and the closing ones are
    // dropped.
    EXPECT_EQ(file.Value(kRoot, "Multi"), "a\nb");
    // Key and value names in any letter case; parent keys exist.
    EXPECT_EQ(file.Value("hkey_local_machine\\software\\CORVATH\\common", "defaultlanguage"),
              "1031");
    // The file has a heading only for Corvath\Common, so the parent exists merely as part of that
    // path. Corv, on the next line, is a prefix of the text but no whole component, and must not
    // count as a key.
    EXPECT_TRUE(file.HasKey("HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvath"));
    EXPECT_FALSE(file.HasKey("HKEY_LOCAL_MACHINE\\SOFTWARE\\Corv"));
    EXPECT_EQ(file.Value(kRoot, "Missing"), std::nullopt);
}

// Only hex data runs on after a trailing backslash: a comment or a string that ends in one
// keeps the next line for itself.
TEST(RegistryFile, OnlyHexDataContinues) {
    const RegistryFile file = RegistryFile::Parse(
        "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvath\\Common]\n"
        "; installed from D:\\\n"
        "\"DefaultLanguage\"=\"1031\"\n"
        "\"Folder\"=\"C:\\\\\"\n"
        "\"Next\"=\"x\"\n"
        "\"Bytes\"=hex:61,\\\n  62\n");
    EXPECT_EQ(file.Value(kRoot, "DefaultLanguage"), "1031");
    EXPECT_EQ(file.Value(kRoot, "Folder"), "C:\\");
    EXPECT_EQ(file.Value(kRoot, "Next"), "x");
    // Bytes 61 and 62 stand on two lines and come back as one value, which shows that the
    // continuation itself still works.
    EXPECT_EQ(file.Value(kRoot, "Bytes"), "ab");
}

TEST(RegistryFile, ReadsRegedit4InUtf8WithLineFeeds) {
    // The header decides how wide the characters in hex data are. Under REGEDIT4 the bytes 2f 74
    // 6d 70 00 are one character each and give "/tmp", while the version 5 test above needs two
    // bytes for each.
    const std::string v4 =
        "\xEF\xBB\xBFREGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvath\\Common]\n"
        "\"InstallDirectory\"=\"/opt/tervane\"\n"
        "\"Ansi\"=hex(2):2f,74,6d,70,00\n"
        "\"Gone\"=\"x\"\n\"Gone\"=-\n";
    const RegistryFile file = RegistryFile::Parse(v4);
    EXPECT_EQ(file.Value(kRoot, "InstallDirectory"), "/opt/tervane");
    EXPECT_EQ(file.Value(kRoot, "Ansi"), "/tmp");
    // A value written as a bare minus sign deletes the one set earlier under that name, so the
    // order of the lines in the file matters.
    EXPECT_EQ(file.Value(kRoot, "Gone"), std::nullopt);
}

// One broken file and the error expected for it. Lines count from 1; 0 marks a fault of the file
// as a whole, such as its size. The content is a std::string because one case holds a NUL byte.
struct Malformed {
    const char* name;
    std::string content;
    int64_t line;
    std::string message;
};

TEST(RegistryFile, MalformedFilesAreReportedWithTheirLine) {
    const std::string header = "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n";
    const Malformed cases[] = {
        {"no header", "[HKEY_LOCAL_MACHINE\\A]\n", 1, "not a registry export"},
        {"empty", "", 0, "not a registry export"},
        {"unterminated string", header + "\"a\"=\"b\n", 3, "unterminated string"},
        {"value outside a key", "REGEDIT4\n\"a\"=\"b\"\n", 2, "a value outside any key"},
        {"bad hex", header + "\"a\"=hex:0g\n", 3, "bad hexadecimal byte"},
        {"bad dword", header + "\"a\"=dword:123456789\n", 3, "bad dword"},
        {"unknown form", header + "\"a\"=maybe\n", 3, "unknown value form"},
        {"no equals", header + "\"a\" \"b\"\n", 3, "expected \"=\" after the value name"},
        {"unterminated key", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A\n", 2, "unterminated key"},
        {"binary", std::string("REGEDIT4\n\0\1\2", 12), 0, "not text"},
        {"too large", "REGEDIT4\n" + std::string(RegistryFile::kMaxSize, ';'), 0,
         "larger than 4194304 bytes"},
    };
    for (const Malformed& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            RegistryFile::Parse(c.content);
            // A failure that does not end the test, so the remaining cases still run when one file
            // parses unexpectedly.
            ADD_FAILURE() << "parsed";
        } catch (const RegistryParseError& e) {
            EXPECT_EQ(e.line, c.line);
            EXPECT_EQ(e.message, c.message);
        }
    }
}

TEST(RegistryFile, ShippedSettingsHoldEveryValueTheSystemReads) {
    // ReadFile gives an empty string for a file it cannot open, and Parse refuses that as no
    // registry export, so a wrong path fails here too.
    const RegistryFile file = RegistryFile::Parse(test::ReadFile(TERVANE_SHIPPED_SETTINGS));
    for (const char* name : {"DefaultLanguage", "InstallDirectory"}) {
        EXPECT_TRUE(file.Value(kRoot, name)) << name;
    }
    const std::string product = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvath\\Mensaro\\Settings";
    for (const char* name : {"InstallDirectory", "TempDirectory"}) {
        EXPECT_TRUE(file.Value(product, name)) << name;
    }
}

// Every setting the code reads is in the table the settings are checked against, and the
// shipped file and the manual page explain each one: a new setting cannot go unexplained.
TEST(RegistryFile, ShippedSettingsAndTheManualExplainEverySettingTheCodeReads) {
    QStringList read;
    // Finds the names by searching the source text: a call counts only when its QStringLiteral
    // directly follows the opening bracket. The raw string needs its own delimiter because the
    // pattern contains a bracket followed by a quote, which would end a plain one.
    const QRegularExpression reads(QStringLiteral(
        R"re((?:ProductSetting|PositiveSetting|GetString)\(QStringLiteral\("(\w+)"\))re"));
    // Only these two sources are searched; names read in another file are checked once that file
    // is listed here.
    for (const char* file : {"support/Help.cpp", "support/StringRes.cpp"}) {
        const QString code =
            QString::fromStdString(test::ReadFile(std::string(TERVANE_SOURCE_DIR) + "/" + file));
        for (const auto& match : reads.globalMatch(code)) {
            read << match.captured(1);
        }
    }
    // Keeps the test from passing on nothing: if the pattern no longer matched or a source came
    // back empty, the loop over the names would have nothing to check. A name read in two places
    // counts twice.
    ASSERT_GE(read.size(), 9);
    QStringList known;
    for (const KnownSetting& setting : KnownSettings()) {
        known << QString::fromLatin1(setting.name);
    }
    for (const QString& name : read) {
        EXPECT_TRUE(known.contains(name)) << name.toStdString() << " is read but not checked";
    }
    const std::string shipped = test::ReadFile(TERVANE_SHIPPED_SETTINGS);
    const RegistryFile file = RegistryFile::Parse(shipped);
    const std::string manual =
        test::ReadFile(std::string(TERVANE_SOURCE_DIR) + "/docs/tervane-settings.5");
    for (const KnownSetting& setting : KnownSettings()) {
        SCOPED_TRACE(setting.name);
        const std::string key =
            std::string("HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvath\\") + setting.key;
        EXPECT_TRUE(file.Value(key, setting.name));
        // A comment that starts with the name stands before the value in the shipped file.
        EXPECT_NE(shipped.find(std::string("; ") + setting.name + ":"), std::string::npos);
        // The manual lists it under its key's section.
        // Backslashes are "\e" in a manual page.
        QString manualKey = QString::fromLatin1(setting.key);
        manualKey.replace(QStringLiteral("\\"), QStringLiteral("\\e"));
        const std::string section =
            ".SH \"KEY HKEY_LOCAL_MACHINE\\eSOFTWARE\\eCorvath\\e" + manualKey.toStdString() + "\"";
        const size_t start = manual.find(section);
        // Fatal, since substr would throw on a start that was not found.
        ASSERT_NE(start, std::string::npos) << section;
        // For the last section no further heading is found and end is npos; the length passed to
        // substr is then huge and gets cut at the end of the text.
        const size_t end = manual.find(".SH", start + section.size());
        // The line feed after the name makes the match exact, so a longer name that begins alike
        // does not satisfy it.
        EXPECT_NE(manual.substr(start, end - start).find(std::string(".B ") + setting.name + "\n"),
                  std::string::npos);
    }
}

class Settings : public testing::Test {
protected:
    void SetUp() override {
        ResetStrings();
        // The blanks around 1031 and the 300 characters are there for the tests below, which
        // expect both to come back untouched.
        Use("REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvath\\Common]\n"
            "\"DefaultLanguage\"=\" 1031 \"\n\"InstallDirectory\"=\"" +
            std::string(300, 'd') + "\"\n");
    }
    void TearDown() override {
        qunsetenv("TERVANE_REGISTRY");
        ReleaseStrings();
    }
    // Rewrites the same s.reg each time, so the path stays equal while the content changes. Tests
    // that call this repeatedly rely on the file being read afresh.
    void Use(const std::string& content) {
        qputenv("TERVANE_REGISTRY", QByteArray::fromStdString(scratch.WriteFile("s.reg", content)));
    }
    // Returns the error that OpenKey raised, after checking that the entry then reads as empty. If
    // the key opens, the failure is recorded and a default error returned, because the fatal
    // assertions of GoogleTest work only in functions returning void.
    RaisedError OpenFails(const QString& subKey) {
        RegEntry entry;
        try {
            entry.OpenKey(subKey);
        } catch (const RaisedError& e) {
            EXPECT_EQ(entry.GetString(QStringLiteral("DefaultLanguage")), QString());
            return e;
        }
        ADD_FAILURE() << "opened " << subKey.toStdString();
        return {};
    }

    test::ScratchDir scratch;
};

TEST_F(Settings, OpenKeyTrimsAndDropsTrailingBackslashes) {
    for (const char* subKey : {"Common", "Common\\\\", "  Common  ", "  Common\\ "}) {
        SCOPED_TRACE(subKey);
        RegEntry entry;
        EXPECT_EQ(entry.GetString(QStringLiteral("DefaultLanguage")), QString());
        entry.OpenKey(QString::fromLatin1(subKey));
        // Only the key name is trimmed; the value keeps its blanks.
        EXPECT_EQ(entry.GetString(QStringLiteral("DefaultLanguage")), QStringLiteral(" 1031 "));
        // Settings are paths here and may be long.
        EXPECT_EQ(entry.GetString(QStringLiteral("InstallDirectory")).size(), 300);
        EXPECT_EQ(entry.GetString(QStringLiteral("Missing")), QString());
        entry.CloseKey();
        EXPECT_EQ(entry.GetString(QStringLiteral("DefaultLanguage")), QString());
    }
}

TEST_F(Settings, MissingKeyRaises5001WithTheFullPath) {
    const RaisedError e = OpenFails(QStringLiteral("Missing\\"));
    EXPECT_EQ(e.number, 5001);
    EXPECT_EQ(e.source, QStringLiteral("RegEntry.OpenInternal"));
    // The caller gave just the last part, so the SOFTWARE\Corvath prefix in the message was added
    // on opening.
    EXPECT_TRUE(e.description.contains(QStringLiteral("SOFTWARE\\Corvath\\Missing")))
        << e.description.toStdString();
}

TEST_F(Settings, UnreadableOrMalformedFileRaises5001SayingWhy) {
    Use("REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvath\\Common]\n\"a\"=\"b\n");
    RaisedError e = OpenFails(QStringLiteral("Common"));
    EXPECT_EQ(e.number, 5001);
    EXPECT_TRUE(e.description.endsWith(QStringLiteral(", line 3: unterminated string)")))
        << e.description.toStdString();

    // This file was not written, so reading fails instead of parsing. Both faults raise the same
    // number, and only the description tells them apart.
    qputenv("TERVANE_REGISTRY", QByteArray::fromStdString(scratch.PathOf("none.reg")));
    e = OpenFails(QStringLiteral("Common"));
    EXPECT_EQ(e.number, 5001);
    EXPECT_TRUE(e.description.contains(QStringLiteral("none.reg"))) << e.description.toStdString();
}

// Each fault of a settings file is told once, with what it names and what is used instead;
// the shipped file has none.
TEST_F(Settings, ProblemsNameTheSettingTheValueAndWhatIsTaken) {
    // The expected parts below are English text, so the language is fixed before any problem is
    // worded.
    int32_t english = 1033;
    SetLanguage(english);
    const std::string head =
        "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvath\\Mensaro\\Settings]\n";
    const struct {
        const char* name;
        std::string content;
        QStringList said;  // each in the one problem expected
    } cases[] = {
        {"a value of the wrong kind",
         head + "\"PlyFormat\"=\"ascci\"\n",
         {"\"PlyFormat\"", "\"ascci\"", "binary or ascii", "binary is used"}},
        {"a number that is none", head + "\"ServerIdleSeconds\"=\"-5\"\n", {"-5", "60 is used"}},
        {"a typo of a name",
         head + "\"WorkThread\"=\"2\"\n",
         {"\"WorkThread\"", "Mensaro\\Settings"}},
        {"a relative folder", head + "\"TempDirectory\"=\"tmp\"\n", {"TempDirectory", "absolute"}},
        {"broken syntax", head + "\"PlyFormat\"=\"binary\n", {"line 3", "unterminated string"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Use(c.content);
        const QStringList problems = SettingsProblems();
        // Exactly one, although each file holds a single setting: the settings left out are no
        // problem in themselves. It is fatal because the loop below indexes the first entry.
        ASSERT_EQ(problems.size(), 1) << problems.join(u'\n').toStdString();
        for (const QString& part : c.said) {
            EXPECT_TRUE(problems[0].contains(part)) << problems[0].toStdString();
        }
    }
    qputenv("TERVANE_REGISTRY", QByteArray::fromStdString(scratch.PathOf("none.reg")));
    const QStringList missing = SettingsProblems();
    ASSERT_EQ(missing.size(), 1);
    EXPECT_TRUE(missing[0].contains(QStringLiteral("TERVANE_REGISTRY")))
        << missing[0].toStdString();
    qputenv("TERVANE_REGISTRY", TERVANE_SHIPPED_SETTINGS);
    EXPECT_EQ(SettingsProblems(), QStringList());
}

}  // namespace
}  // namespace tervane
