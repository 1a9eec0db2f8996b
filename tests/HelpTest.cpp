// Choosing the help file, opening a topic, and the folders the settings name.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>

#include "Help.h"
#include "HelpIds.h"
#include "RaisedError.h"
#include "RowName.h"
#include "ScratchDir.h"

namespace tervane {
namespace {

// The link /proc/self/exe is resolved to the running test binary, so the result is a file beside
// that binary whatever the current folder is.
QString ProgramFile(const QString& name) {
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath())
               .absolutePath() +
           u'/' + name;
}

// The settings and the viewer reach the code under test through environment variables, which
// belong to the whole process. The help file chosen by SetupHelp also outlives each call, so a
// test that reads HelpFile() or calls ShowHelp must choose first.
class Help : public testing::Test {
protected:
    // Runs even after a failed ASSERT, and before the scratch folder is destroyed, so neither
    // variable is left for the next test.
    void TearDown() override {
        qunsetenv("TERVANE_REGISTRY");
        qunsetenv("TERVANE_HELP_VIEWER");
    }
    // Settings naming the scratch folder as the installation, and help files in its Bin.
    void Install(std::initializer_list<const char*> names) {
        std::filesystem::create_directories(scratch.path / "install" / "Bin");
        for (const char* name : names) {
            scratch.WriteFile(std::string("install/Bin/") + name, "help");
        }
        // The blanks inside the quotes are deliberate: " /x/install " has to come out as
        // "/x/install", so every test that finds a file in Bin relies on the trimming too.
        Settings(
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvath\\Mensaro\\Settings]\n"
            "\"InstallDirectory\"=\" " +
            scratch.PathOf("install") + " \"\n\"TempDirectory\"=\"/var/tmp/t \"\n");
    }
    void Settings(const std::string& keys) {
        qputenv("TERVANE_REGISTRY",
                QByteArray::fromStdString(scratch.WriteFile("s.reg", "REGEDIT4\n" + keys)));
    }
    QString Bin(const char* name) const {
        return QString::fromStdString(scratch.PathOf(std::string("install/Bin/") + name));
    }

    test::ScratchDir scratch;
};

// The names are spread so that each call can succeed at one place only. Tervane is not in Bin, and
// Other and OnlyOld are only there. Other has a German compiled file but just an old English one,
// while OnlyOld has both languages in the old format, so German must win there.
TEST_F(Help, ProgramFolderFirstThenBinLanguageBeforeEnglishCompiledBeforeOld) {
    Install({"DEUOther.chm", "ENUOther.hlp", "DEUOnlyOld.hlp", "ENUOnlyOld.hlp"});
    EXPECT_TRUE(SetupHelp(1031, QStringLiteral("Tervane")));  // try 1: built beside the tests
    EXPECT_EQ(HelpFile(), ProgramFile(QStringLiteral("DEUTervane.chm")));
    // 1041 is Japanese, for which there is no file, so the search falls through to English.
    EXPECT_TRUE(SetupHelp(1041, QStringLiteral("Tervane")));  // try 3: English
    EXPECT_EQ(HelpFile(), ProgramFile(QStringLiteral("ENUTervane.chm")));
    EXPECT_TRUE(SetupHelp(1031, QStringLiteral("Other")));  // try 2
    EXPECT_EQ(HelpFile(), Bin("DEUOther.chm"));
    EXPECT_TRUE(SetupHelp(1033, QStringLiteral("Other")));  // try 8: the older format
    EXPECT_EQ(HelpFile(), Bin("ENUOther.hlp"));
    EXPECT_TRUE(SetupHelp(1031, QStringLiteral("OnlyOld")));  // try 6
    EXPECT_EQ(HelpFile(), Bin("DEUOnlyOld.hlp"));
    EXPECT_EQ(ShowHelp(nullptr, help::kOutputTo), 0);  // no viewer for the older format
    // Nothing found: the earlier choice stays.
    EXPECT_FALSE(SetupHelp(1031, QStringLiteral("Nothing")));
    // A failed SetupHelp shows only in its return value; HelpFile() still names the file of the
    // last success.
    EXPECT_EQ(HelpFile(), Bin("DEUOnlyOld.hlp"));
}

// The settings file is readable but lacks the Mensaro\Settings key. SetupHelp carries on with the
// program's folder, while GetTempDirectory, which has nothing to fall back on, raises an error.
TEST_F(Help, UnopenableSettingsSkipOnlyTheBinFolder) {
    Settings("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvath\\Common]\n");
    EXPECT_TRUE(SetupHelp(1031, QStringLiteral("Tervane")));
    EXPECT_EQ(HelpFile(), ProgramFile(QStringLiteral("DEUTervane.chm")));
    EXPECT_TRUE(SetupHelp(1036, QStringLiteral("Tervane")));  // no French: English beside us
    EXPECT_EQ(HelpFile(), ProgramFile(QStringLiteral("ENUTervane.chm")));
    try {
        GetTempDirectory();
        ADD_FAILURE() << "no error";
    } catch (const RaisedError& e) {
        EXPECT_EQ(e.number, 5001);
    }
}

TEST_F(Help, RelativeInstallationFolderIsNotSearched) {
    Settings(
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvath\\Mensaro\\Settings]\n"
        "\"InstallDirectory\"=\"install\"\n");
    // The help file is there, relative to the folder the program runs in.
    const std::filesystem::path before = std::filesystem::current_path();
    // With the scratch folder as the current one, "install/Bin" really leads to the file written
    // next. The search can then fail only because the folder is relative, not because the file is
    // missing.
    std::filesystem::current_path(scratch.path);
    std::filesystem::create_directories("install/Bin");
    std::ofstream("install/Bin/DEURelative.chm") << "help";
    EXPECT_FALSE(SetupHelp(1031, QStringLiteral("Relative")));
    // The current folder is shared by the whole process, so it is put back before the scratch
    // folder goes. The check above is an EXPECT, which lets the test reach this line even when it
    // fails.
    std::filesystem::current_path(before);
}

TEST_F(Help, FoldersFromTheSettingsTrimmed) {
    Install({});
    EXPECT_EQ(GetInstallDirectory(), QString::fromStdString(scratch.PathOf("install")));
    EXPECT_EQ(GetBinDirectory(), QString::fromStdString(scratch.PathOf("install/Bin")));
    EXPECT_EQ(GetTempDirectory(), QStringLiteral("/var/tmp/t"));
}

// The viewer is started as an argument list: a file name with blanks and quotes stays one
// argument.
TEST_F(Help, CompiledHelpOpensInTheViewerAtItsContext) {
    Install({"DEUHelp Me's.chm"});
    const std::string recorded = scratch.PathOf("viewer.args");
    const std::string viewer = scratch.WriteFile(
        "viewer", "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" + recorded + "'\n");
    std::filesystem::permissions(viewer, std::filesystem::perms::owner_all);
    qputenv("TERVANE_HELP_VIEWER", QByteArray::fromStdString(viewer));
    ASSERT_TRUE(SetupHelp(1031, QStringLiteral("Help Me's")));
    EXPECT_EQ(ShowHelp(nullptr, help::kOutputTo), 1);
    // ShowHelp returns without waiting for the viewer to end, so the test polls for its output,
    // for up to 2 seconds.
    for (int i = 0; i < 200 && !std::filesystem::exists(recorded); ++i) {
        QThread::msleep(10);
    }
    // The shell creates the output file before the loop writes to it, so its existence does not
    // yet mean that it is complete.
    QThread::msleep(50);
    EXPECT_EQ(test::ReadFile(recorded), "-c\n" + std::to_string(help::kOutputTo) + "\n" +
                                            Bin("DEUHelp Me's.chm").toStdString() + "\n");

    qputenv("TERVANE_HELP_VIEWER", "/nonexistent/viewer");
    EXPECT_EQ(ShowHelp(nullptr, help::kOutputTo), 0);
}

// F1 pressed again shows the new topic in place of the help window that is open, not in a
// window more: the viewer that stays open is ended before the next starts.
TEST_F(Help, AgainTheNewTopicReplacesTheOpenWindow) {
    Install({"DEUHelp.chm"});
    const std::string pids = scratch.PathOf("viewers");
    // The exec keeps the shell's process id for the sleep, so the number recorded is that of the
    // process that stays open. Appending keeps the first viewer's number when the second starts.
    const std::string viewer =
        scratch.WriteFile("viewer", "#!/bin/sh\necho $$ >> '" + pids + "'\nexec sleep 30\n");
    std::filesystem::permissions(viewer, std::filesystem::perms::owner_all);
    qputenv("TERVANE_HELP_VIEWER", QByteArray::fromStdString(viewer));
    ASSERT_TRUE(SetupHelp(1031, QStringLiteral("Help")));
    // Rereads the whole list every 10 ms until it holds `count` numbers, for up to 3 seconds. On a
    // timeout it returns what it has, and the caller's size check fails.
    const auto started = [&](size_t count) {
        std::vector<pid_t> seen;
        for (int i = 0; i < 300 && seen.size() < count; ++i) {
            QThread::msleep(10);
            seen.clear();
            std::ifstream in(pids);
            for (pid_t pid; in >> pid;) {
                seen.push_back(pid);
            }
        }
        return seen;
    };
    ASSERT_EQ(ShowHelp(nullptr, help::kOutputTo), 1);
    const std::vector<pid_t> first = started(1);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(ShowHelp(nullptr, help::kMerge), 1);
    const std::vector<pid_t> both = started(2);
    ASSERT_EQ(both.size(), 2u);
    // Signal 0 sends nothing and only asks whether the process exists. An ended child that nobody
    // has waited for still counts as existing, so the first viewer must be reaped as well as
    // ended.
    EXPECT_NE(::kill(first[0], 0), 0) << "the first help window is still open";
    EXPECT_EQ(::kill(both[1], 0), 0) << "the second is not";
    ::kill(both[1], SIGTERM);
}

struct JoinCase {
    std::string name;
    const char* folder;
    const char* file;
    const char* joined;
};

class JoinPaths : public testing::TestWithParam<JoinCase> {};

TEST_P(JoinPaths, OneSeparator) {
    EXPECT_EQ(JoinPath(QString::fromUtf8(GetParam().folder), QString::fromUtf8(GetParam().file))
                  .toStdString(),
              GetParam().joined);
}

// Blanks are trimmed from both parts before joining. An empty folder still gets its separator,
// which makes "/a.chm", a path at the root and not a relative one.
INSTANTIATE_TEST_SUITE_P(Cases, JoinPaths,
                         testing::Values(JoinCase{"TrailingSlash", "/opt/t/", "a.chm",
                                                  "/opt/t/a.chm"},
                                         JoinCase{"NoSlash", "/opt/t", "a.chm", "/opt/t/a.chm"},
                                         JoinCase{"Blanks", " /opt/t ", " a.chm ", "/opt/t/a.chm"},
                                         JoinCase{"EmptyFolder", "", "a.chm", "/a.chm"}),
                         test::RowName());

TEST_F(Help, FileExistsOnlyForVisibleRegularFiles) {
    scratch.WriteFile("plain.chm", "x");
    scratch.WriteFile(".hidden.chm", "x");
    EXPECT_TRUE(FileExists(QString::fromStdString(scratch.PathOf("plain.chm"))));
    EXPECT_FALSE(FileExists(QString::fromStdString(scratch.PathOf(".hidden.chm"))));
    EXPECT_FALSE(FileExists(QString::fromStdString(scratch.path.string())));
    // The pattern is taken as a literal name: expanded, it would match plain.chm and the answer
    // would be true.
    EXPECT_FALSE(FileExists(QString::fromStdString(scratch.PathOf("*.chm"))));
    EXPECT_FALSE(FileExists(QString()));
}

// The compiled help files hold every topic the windows open, as ".html" pages (a help viewer
// shows ".htm" topics as their source) in plain ASCII that declares its character set, so that
// German shows right whatever the viewer assumes for the file's language.
TEST(CompiledHelp, HoldsEveryTopicAsAsciiHtml) {
    if (QStandardPaths::findExecutable(QStringLiteral("extract_chmLib")).isEmpty()) {
        GTEST_SKIP() << "extract_chmLib (libchm-bin) is not installed";
    }
// Turns each row of the topic table into a string and a comma: the page units becomes "units"
// ".html", which the compiler joins to "units.html". A topic added to the table is therefore
// expected here without further change.
#define TERVANE_HELP_TOPIC_PAGE(name, context, page) #page ".html",
    const std::vector<std::string> pages = {TERVANE_HELP_TOPICS(TERVANE_HELP_TOPIC_PAGE)};
#undef TERVANE_HELP_TOPIC_PAGE
    for (const char* language : {"ENU", "DEU"}) {
        SCOPED_TRACE(language);
        // A fresh folder for each language, so that pages from one file cannot hide pages absent
        // from the other.
        test::ScratchDir scratch;
        QProcess extract;
        extract.start(QStringLiteral("extract_chmLib"),
                      {ProgramFile(QString::fromLatin1(language) + QStringLiteral("Tervane.chm")),
                       QString::fromStdString(scratch.path.string())});
        ASSERT_TRUE(extract.waitForFinished(10000));
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(scratch.path)) {
            const std::string name = entry.path().filename().string();
            // Pages ending in ".htm" are collected too, so that one of them makes the comparison
            // below fail instead of going unnoticed.
            if (name.ends_with(".htm") || name.ends_with(".html")) {
                found.push_back(name);
            }
        }
        // A directory is listed in no fixed order, so both lists are sorted before they are
        // compared.
        std::sort(found.begin(), found.end());
        std::vector<std::string> expected = pages;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(found, expected);
        for (const std::string& page : found) {
            const std::string text = test::ReadFile(scratch.PathOf(page));
            // Where char is signed, the byte 0xE4 is -28 and would pass as below 0x80; the cast
            // makes it 228.
            EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char c) {
                return static_cast<unsigned char>(c) < 0x80;
            })) << page;
            EXPECT_NE(text.find("charset=utf-8"), std::string::npos) << page;
        }
    }
    // The German pages keep their umlauts, as references.
    test::ScratchDir scratch;
    QProcess extract;
    extract.start(QStringLiteral("extract_chmLib"),
                  {ProgramFile(QStringLiteral("DEUTervane.chm")),
                   QString::fromStdString(scratch.path.string())});
    ASSERT_TRUE(extract.waitForFinished(10000));
    // 228 is the code of "ä". The ASCII check above would also pass if the umlaut had been dropped
    // or written as "ae"; this one would not.
    EXPECT_NE(test::ReadFile(scratch.PathOf("units.html")).find("Messger&#228;ts"),
              std::string::npos);
}

}  // namespace
}  // namespace tervane
