// What a writer does to its target, whatever kind of name the target is: the same as creating
// or emptying the file would, and an existing file kept whole when the write fails.
#include <gtest/gtest.h>

#include <sys/file.h>

#include <fcntl.h>

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "Csv.h"
#include "PointSet.h"
#include "RecordingFileUi.h"
#include "ScratchDir.h"
#include "TextOutput.h"

namespace tervane {
namespace {

namespace fs = std::filesystem;

// The user the writes run as: "nobody" with the supplementary group "users" when the tests run
// as root, who may write anything; otherwise the user running the tests.
struct Writer {
    uid_t uid = ::geteuid();
    gid_t gid = ::getegid();
    gid_t otherGroup = ::getegid();  // a group the writer belongs to besides its own
    bool dropsPrivileges = false;

    // A privileged writer may write anything: rows about protection need another one.
    bool Privileged() const { return uid == 0 && !dropsPrivileges; }

    void Drop() const {
        const gid_t groups[] = {gid, otherGroup};
        if (::setgroups(2, groups) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) {
            ::_exit(99);
        }
    }

    static Writer Choose() {
        Writer w;
        const passwd* nobody = ::getpwnam("nobody");
        const group* users = ::getgrnam("users");
        if (::geteuid() == 0 && nobody && users) {
            Writer dropped = w;
            dropped.uid = nobody->pw_uid;
            dropped.gid = nobody->pw_gid;
            dropped.otherGroup = users->gr_gid;
            dropped.dropsPrivileges = true;
            // Where the system will not let a process drop to nobody, stay as we are.
            const pid_t child = ::fork();
            if (child == 0) {
                dropped.Drop();
                ::_exit(0);
            }
            int status = 0;
            ::waitpid(child, &status, 0);
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
                return dropped;
            }
        }
        return w;
    }
};

// Runs WriteCSV of one point to `path` in a child process as `writer`; gives the result code
// and the error reports, one per line.
std::pair<int, std::string> WriteAs(const Writer& writer, const std::string& path) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        return {-99, "pipe failed"};
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        if (writer.dropsPrivileges) {
            writer.Drop();
        }
        ScanPointSet points;
        points.AddPoint();
        points.ScanPoints(0, 1) = 1;
        points.ScanPoints(1, 1) = 2;
        points.ScanPoints(2, 1) = 3;
        test::RecordingFileUi ui;
        const int16_t result = WriteCSV({.path = path}, FileContext{points, ui});
        std::string report;
        for (const std::string& e : ui.errors) {
            report += e + "\n";
        }
        [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], report.data(), report.size());
        ::_exit(result == 0 ? 0 : 1);
    }
    ::close(pipeFds[1]);
    std::string report;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
        report.append(buffer, static_cast<size_t>(n));
    }
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) {
        return {-99, "the writing process failed"};
    }
    return {WEXITSTATUS(status) == 0 ? 0 : -1, report};
}

constexpr const char* kWritten = " 1, 2, 3\r\n";
constexpr const char* kLink = "<symbolic link>";

struct TargetKind {
    const char* name;
    // Makes the target's surroundings in `dir` as the writer's files; gives the name written.
    std::function<std::string(const fs::path& dir, const Writer& w)> make;
    int result;
    std::string error;  // with FILE for the name written; "" for none
    // Contents afterwards, by name in the folder: "" for a name that must not exist, kLink for
    // a symbolic link that must still be one.
    std::map<std::string, std::string> contents;
    bool needsRoot = false;          // the row needs another user's file
    bool needsUnprivileged = false;  // the row needs a writer who may not write everything
};

// Names of everything but folders below `dir`, links not followed.
std::vector<std::string> FilesIn(const fs::path& dir, const fs::path& prefix = {}) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const fs::path name = prefix / entry.path().filename();
        if (fs::is_directory(fs::symlink_status(entry.path()))) {
            const auto below = FilesIn(entry.path(), name);
            names.insert(names.end(), below.begin(), below.end());
        } else {
            names.push_back(name.string());
        }
    }
    return names;
}

void PrintTo(const TargetKind& kind, std::ostream* os) {
    *os << kind.name;
}

void Put(const fs::path& path, const std::string& content, const Writer& w, mode_t mode,
         gid_t gid) {
    std::ofstream(path, std::ios::binary) << content;
    ASSERT_EQ(::chown(path.c_str(), w.uid, gid), 0);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

class TargetKinds : public testing::TestWithParam<TargetKind> {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("tervane-target-" + std::to_string(::getpid()) + "-" + GetParam().name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        ASSERT_EQ(::chown(dir.c_str(), writer.uid, writer.gid), 0);
        ::chmod(dir.c_str(), 0755);
    }
    void TearDown() override {
        ::chmod((dir / "ro").c_str(), 0755);
        fs::remove_all(dir);
    }

    fs::path dir;
    Writer writer = Writer::Choose();
};

TEST_P(TargetKinds, WriteActsAsCreatingOrEmptyingTheTarget) {
    const TargetKind& kind = GetParam();
    if (kind.needsRoot && !writer.dropsPrivileges) {
        GTEST_SKIP() << "needs the tests to run as root";
    }
    if (kind.needsUnprivileged && writer.Privileged()) {
        GTEST_SKIP() << "needs a writer without root's rights";
    }
    const std::string path = kind.make(dir, writer);
    const auto [result, report] = WriteAs(writer, path);
    EXPECT_EQ(result, kind.result);
    std::string error = kind.error;
    if (!error.empty()) {
        error.replace(error.find("FILE"), 4, path);
        error += "\n";
    }
    EXPECT_EQ(report, error);
    for (const auto& [name, content] : kind.contents) {
        SCOPED_TRACE(name);
        if (content.empty()) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(dir / name)));
        } else if (content == kLink) {
            EXPECT_TRUE(fs::is_symlink(dir / name));
        } else {
            EXPECT_EQ(test::ReadFile((dir / name).string()), content);
        }
    }
    // Nothing left behind beside the files the row knows.
    for (const std::string& name : FilesIn(dir)) {
        EXPECT_TRUE(kind.contents.count(name)) << "left behind: " << name;
    }
}

struct stat StatOf(const fs::path& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, TargetKinds,
    testing::Values(TargetKind{"NewFile",
                               [](const fs::path& d, const Writer&) {
                                   return (d / "t.csv").string();
                               },
                               0,
                               "",
                               {{"t.csv", kWritten}}},
                    TargetKind{"ExistingWritable",
                               [](const fs::path& d, const Writer& w) {
                                   Put(d / "t.csv", "old", w, 0640, w.otherGroup);
                                   return (d / "t.csv").string();
                               },
                               0,
                               "",
                               {{"t.csv", kWritten}}},
                    TargetKind{"WriteProtected",
                               [](const fs::path& d, const Writer& w) {
                                   Put(d / "t.csv", "old", w, 0444, w.gid);
                                   return (d / "t.csv").string();
                               },
                               -1,
                               "WriteCSV: 13 - Permission denied: FILE",
                               {{"t.csv", "old"}},
                               false,
                               true},
                    TargetKind{"WritableFileInReadOnlyFolder",
                               [](const fs::path& d, const Writer& w) {
                                   fs::create_directory(d / "ro");
                                   Put(d / "ro" / "t.csv", "old", w, 0644, w.gid);
                                   ::chown((d / "ro").c_str(), w.uid, w.gid);
                                   ::chmod((d / "ro").c_str(), 0555);
                                   return (d / "ro" / "t.csv").string();
                               },
                               0,
                               "",
                               {{"ro/t.csv", kWritten}}},
                    TargetKind{"NewFileInReadOnlyFolder",
                               [](const fs::path& d, const Writer& w) {
                                   fs::create_directory(d / "ro");
                                   ::chown((d / "ro").c_str(), w.uid, w.gid);
                                   ::chmod((d / "ro").c_str(), 0555);
                                   return (d / "ro" / "t.csv").string();
                               },
                               -1,
                               "WriteCSV: 13 - Permission denied: FILE",
                               {{"ro/t.csv", ""}},
                               false,
                               true},
                    TargetKind{"HardLink",
                               [](const fs::path& d, const Writer& w) {
                                   Put(d / "t.csv", "old", w, 0644, w.gid);
                                   fs::create_hard_link(d / "t.csv", d / "other.csv");
                                   return (d / "t.csv").string();
                               },
                               0,
                               "",
                               {{"t.csv", kWritten}, {"other.csv", kWritten}}},
                    TargetKind{"SymbolicLink",
                               [](const fs::path& d, const Writer& w) {
                                   Put(d / "real.csv", "old", w, 0644, w.gid);
                                   fs::create_symlink("real.csv", d / "link.csv");
                                   return (d / "link.csv").string();
                               },
                               0,
                               "",
                               {{"link.csv", kLink}, {"real.csv", kWritten}}},
                    TargetKind{"DanglingSymbolicLink",
                               [](const fs::path& d, const Writer&) {
                                   fs::create_symlink("made.csv", d / "link.csv");
                                   return (d / "link.csv").string();
                               },
                               0,
                               "",
                               {{"link.csv", kLink}, {"made.csv", kWritten}}},
                    TargetKind{"SymbolicLinkCycle",
                               [](const fs::path& d, const Writer&) {
                                   fs::create_symlink("b.csv", d / "a.csv");
                                   fs::create_symlink("a.csv", d / "b.csv");
                                   return (d / "a.csv").string();
                               },
                               -1,
                               "WriteCSV: 40 - Too many levels of symbolic links: FILE",
                               {{"a.csv", kLink}, {"b.csv", kLink}}},
                    TargetKind{"Folder",
                               [](const fs::path& d, const Writer&) {
                                   fs::create_directory(d / "sub");
                                   return (d / "sub").string();
                               },
                               -1,
                               "WriteCSV: 21 - Is a directory: FILE",
                               {}},
                    TargetKind{"AnotherUsersWritableFile",
                               [](const fs::path& d, const Writer&) {
                                   std::ofstream(d / "t.csv") << "old";
                                   ::chown((d / "t.csv").c_str(), 0, 0);
                                   ::chmod((d / "t.csv").c_str(), 0666);
                                   return (d / "t.csv").string();
                               },
                               0,
                               "",
                               {{"t.csv", kWritten}},
                               true}),
    [](const testing::TestParamInfo<TargetKind>& row) { return std::string(row.param.name); });

// What the rows above cannot say in a string: the replaced file keeps mode, owner and group.
TEST(ReplacedTarget, KeepsModeOwnerAndGroup) {
    const Writer writer = Writer::Choose();
    const fs::path dir = fs::temp_directory_path() / ("tervane-keep-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    ASSERT_EQ(::chown(dir.c_str(), writer.uid, writer.gid), 0);
    Put(dir / "mine.csv", "old", writer, 0640, writer.otherGroup);
    const ino_t before = StatOf(dir / "mine.csv").st_ino;
    EXPECT_EQ(WriteAs(writer, (dir / "mine.csv").string()).first, 0);
    const struct stat mine = StatOf(dir / "mine.csv");
    EXPECT_EQ(mine.st_mode & 07777, 0640u);
    EXPECT_EQ(mine.st_uid, writer.uid);
    EXPECT_EQ(mine.st_gid, writer.otherGroup);
    EXPECT_NE(mine.st_ino, before);  // replaced whole, not written in place

    if (writer.dropsPrivileges) {
        // Root's file: nobody cannot give a new file to root, so it is written in place.
        std::ofstream(dir / "roots.csv") << "old";
        ::chown((dir / "roots.csv").c_str(), 0, 0);
        ::chmod((dir / "roots.csv").c_str(), 0666);
        EXPECT_EQ(WriteAs(writer, (dir / "roots.csv").string()).first, 0);
        const struct stat roots = StatOf(dir / "roots.csv");
        EXPECT_EQ(roots.st_uid, 0u);
        EXPECT_EQ(roots.st_gid, 0u);
        EXPECT_EQ(roots.st_mode & 07777, 0666u);
    }
    fs::remove_all(dir);
}

// A write that fails keeps an existing target whole and leaves nothing behind.
class Writes : public testing::Test {
protected:
    std::string PathOf(const std::string& name) const { return scratch.PathOf(name); }
    int16_t Write(const std::string& path) {
        return WriteCSV({.path = path}, FileContext{points, ui});
    }

    test::ScratchDir scratch;
    ScanPointSet points;
    test::RecordingFileUi ui;
};

TEST_F(Writes, FailedWritesReportAndLeaveNoPartialFile) {
    test::SetPoints(points, {{1, 2, 3}});
    EXPECT_EQ(Write(PathOf("no-such-folder/out.csv")), -1);
    EXPECT_EQ(Write(scratch.path.string()), -1);
    // Neither a device nor a FIFO is a file: a FIFO nobody reads would block the write for ever.
    EXPECT_EQ(Write("/dev/full"), -1);
    ASSERT_EQ(::mkfifo(PathOf("fifo.csv").c_str(), 0600), 0);
    EXPECT_EQ(Write(PathOf("fifo.csv")), -1);
    EXPECT_EQ(ui.errors,
              (std::vector<std::string>{
                  "WriteCSV: 2 - No such file or directory: " + PathOf("no-such-folder/out.csv"),
                  "WriteCSV: 21 - Is a directory: " + scratch.path.string(),
                  "WriteCSV: 1010 - Not a regular file (a character device): /dev/full",
                  "WriteCSV: 1010 - Not a regular file (a FIFO): " + PathOf("fifo.csv")}));
    EXPECT_EQ(ui.hidden, 4);
    EXPECT_TRUE(scratch.Leftovers({"fifo.csv"}).empty());
}

// sysfs refuses new files even to root: an unwritable folder wherever the tests run.
TEST_F(Writes, UnwritableFolderIsReported) {
    if (!fs::is_directory("/sys/kernel")) {
        GTEST_SKIP() << "no sysfs here";
    }
    test::SetPoints(points, {{1, 2, 3}});
    EXPECT_EQ(Write("/sys/tervane-test.csv"), -1);
    ASSERT_EQ(ui.errors.size(), 1u);
    EXPECT_TRUE(ui.errors[0] == "WriteCSV: 13 - Permission denied: /sys/tervane-test.csv" ||
                ui.errors[0] == "WriteCSV: 30 - Read-only file system: /sys/tervane-test.csv")
        << ui.errors[0];
}

TEST_F(Writes, ExistingFileSurvivesAWriteThatFailsHalfway) {
    const std::string target = scratch.WriteFile("source.csv", "7,8,9\r\n");
    points.PointCount = 0;
    for (int i = 0; i < 200000; ++i) {
        const int32_t p = points.AddPoint();
        points.ScanPoints(0, p) = i + 0.123456789;
    }
    // The file size limit makes the write fail after the first megabyte, as a full disk would.
    struct sigaction ignore {
    }, previous{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &previous);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 1 << 20;
    setrlimit(RLIMIT_FSIZE, &small);
    const int16_t result = Write(target);
    setrlimit(RLIMIT_FSIZE, &old);
    sigaction(SIGXFSZ, &previous, nullptr);

    EXPECT_EQ(result, -1);
    EXPECT_EQ(ui.errors, std::vector<std::string>{"WriteCSV: 27 - File too large: " + target});
    EXPECT_EQ(test::ReadFile(target), "7,8,9\r\n");
    EXPECT_TRUE(scratch.Leftovers({"source.csv"}).empty());
}

// An interrupt in the middle of a write removes the temporary file, keeps the target as it
// was and ends the process with 128 + the signal; a file the run has finished is left alone.
TEST_F(Writes, AnInterruptRemovesTheTemporaryFileAndKeepsTheTarget) {
    const std::string target = scratch.WriteFile("target.csv", "7,8,9\r\n");
    const std::string other = scratch.PathOf("other.csv");
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            {
                TextOutput done(other, "");
                done.Write("done\n");
                done.Commit();
            }
            TextOutput out(target, "");
            out.Write("half of it");
            ::raise(signal);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
        EXPECT_EQ(test::ReadFile(target), "7,8,9\r\n");
        EXPECT_EQ(test::ReadFile(other), "done\n");
        EXPECT_TRUE(scratch.Leftovers({"target.csv", "other.csv"}).empty());
    }
}

TEST_F(Writes, ReplacedFileKeepsItsPermissionsAndLinksStay) {
    const std::string target = scratch.WriteFile("kept.csv", "old");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    fs::create_symlink(target, PathOf("link.csv"));
    test::SetPoints(points, {{1, 2, 3}});
    ASSERT_EQ(Write(PathOf("link.csv")), 0);
    EXPECT_TRUE(fs::is_symlink(PathOf("link.csv")));
    EXPECT_EQ(test::ReadFile(target), " 1, 2, 3\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_TRUE(scratch.Leftovers({"kept.csv", "link.csv"}).empty());
}

// A hard-linked target is written in place, and while another writer holds it, a second one is
// refused at once and changes nothing: two files' lines never interleave.
TEST_F(Writes, InPlaceTargetIsWrittenByOneWriterAtATime) {
    const std::string target = scratch.WriteFile("shared.csv", "the other's\r\n");
    fs::create_hard_link(target, PathOf("second-name.csv"));
    test::SetPoints(points, {{1, 2, 3}});
    const int other = ::open(target.c_str(), O_RDONLY);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    EXPECT_EQ(Write(target), -1);
    EXPECT_EQ(ui.errors, std::vector<std::string>{
                             "WriteCSV: 16 - Another program is writing this file now: " + target});
    EXPECT_EQ(test::ReadFile(target), "the other's\r\n");
    ::close(other);
    EXPECT_EQ(Write(target), 0);
    EXPECT_EQ(test::ReadFile(PathOf("second-name.csv")), " 1, 2, 3\r\n");
}

// The temporary name beside the target is longer than the target's: a name near the folder's
// limit must still be written.
TEST_F(Writes, NamesUpToTheFoldersLimitAreWritten) {
    test::SetPoints(points, {{1, 2, 3}});
    for (const size_t length : {243u, 244u, 250u, 255u}) {
        SCOPED_TRACE(length);
        const std::string name = std::string(length - 4, 'n') + ".csv";
        EXPECT_EQ(Write(PathOf(name)), 0) << (ui.errors.empty() ? "" : ui.errors.back());
        EXPECT_EQ(test::ReadFile(PathOf(name)), " 1, 2, 3\r\n");
        // Replaced, too, through a temporary file.
        EXPECT_EQ(Write(PathOf(name)), 0);
    }
    EXPECT_EQ(Write(PathOf(std::string(256, 'n'))), -1);
    EXPECT_EQ(ui.errors.back().rfind("WriteCSV: 36 - File name too long: ", 0), 0u)
        << ui.errors.back();
}

}  // namespace
}  // namespace tervane
