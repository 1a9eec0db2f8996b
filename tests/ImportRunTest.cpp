// The Import run without its window: command lines, and one host command per point answered
// by a scripted dialogue.
#include <gtest/gtest.h>

#include "FormatTable.h"
#include "ImportRun.h"
#include "RowName.h"
#include "RunFixture.h"
#include "StringRes.h"

namespace tervane {
namespace {

using Mode = ImportRun::Mode;
using Calls = std::vector<std::string>;
using test::kDone;
using test::kEnd;
using test::kGone;
using test::kParts;
using test::Text;
// The outcome an interactive run must give when the import file cannot be read or has an unknown
// type; the same faults in playback give kEnd.
const Outcome kFixFile = test::Fix(ImportRun::kFileBox);

// Binds the Import caption and instruction form, so a row supplies just the rejected line and the
// reason. The line must be repeated exactly as the row passes it in, trailing comma included.
std::string Refused(const std::string& line, const std::string& reason) {
    return test::RefusedBy(ids::kImportCaption, "Import", line, reason,
                           ids::kImportInstructionForm);
}

// One command line and what the run must make of it. The file, fileInches and internal values are
// compared for Playback rows alone; in Operator and End rows they are fillers.
struct CommandLineRow {
    std::string name;
    std::string commandLine;
    // The unit the scripted host reports. It decides fileInches when the line has no /I or /M;
    // with a switch the host is not asked, so calls then holds no "HostInches".
    bool hostInches;
    Mode mode;
    std::string file;
    bool fileInches;
    bool internal;
    Calls calls;
};

// Googletest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// row type. Without it a failing row would be printed as raw bytes.
void PrintTo(const CommandLineRow& row, std::ostream* os) {
    *os << row.name;
}

class CommandLines : public test::RunFixture<ImportRun>,
                     public testing::TestWithParam<CommandLineRow> {};

// Feeds the line through ExpectDecided, which gets the expected mode and dialogue calls, then
// checks the fields that a playback would work from.
TEST_P(CommandLines, DecideTheModeFileAndArray) {
    const CommandLineRow& row = GetParam();
    // Set before the line is parsed, because parsing is when a line without a switch asks for the
    // host's units.
    dialogue.hostInches = row.hostInches;
    ExpectDecided(row.commandLine, row.mode, row.calls);
    // Other modes leave no file to import, so their rows make no claim about these fields.
    if (row.mode == Mode::Playback) {
        EXPECT_EQ(run.ImportFile.toStdString(), row.file);
        EXPECT_EQ(run.FileInches, row.fileInches);
        EXPECT_EQ(run.InternalArray, row.internal);
    }
}

// One comma is the accepted form: none or two are refused with kParts, and three raise error 9.
// Array names and switches ignore case, while the path keeps its own. Blanks around both parts are
// dropped but inner ones stay, so " /scan/Part 1.csv , User " gives "/scan/Part 1.csv". A switch
// counts only at the end of the path: "/mnt/In/a.csv" contains "/I", yet its units still come from
// the host.
INSTANTIATE_TEST_SUITE_P(
    Rows, CommandLines,
    testing::Values(
        CommandLineRow{"Empty", "", false, Mode::Operator, "", false, false, {}},
        CommandLineRow{"MillimetresIntoTheInternalArray",
                       "C:\\SCAN\\PART1.CSV /M,INTERNAL",
                       true,
                       Mode::Playback,
                       "C:\\SCAN\\PART1.CSV",
                       false,
                       true,
                       {}},
        CommandLineRow{"LowerCaseKeepsThePathsCase",
                       "/scan/part1.csv /i,users",
                       false,
                       Mode::Playback,
                       "/scan/part1.csv",
                       true,
                       false,
                       {}},
        CommandLineRow{"NoSwitchTakesTheHostsUnits",
                       " /scan/Part 1.csv , User ",
                       true,
                       Mode::Playback,
                       "/scan/Part 1.csv",
                       true,
                       false,
                       {"HostInches"}},
        CommandLineRow{"SwitchOnlyAtTheEnd",
                       "/mnt/In/a.csv,Internal",
                       false,
                       Mode::Playback,
                       "/mnt/In/a.csv",
                       false,
                       true,
                       {"HostInches"}},
        CommandLineRow{"OnePath",
                       "/scan/a.csv",
                       false,
                       Mode::End,
                       "",
                       false,
                       false,
                       {Refused("/scan/a.csv", kParts)}},
        CommandLineRow{"NothingAfterTheComma",
                       "/scan/a.csv,",
                       false,
                       Mode::End,
                       "",
                       false,
                       false,
                       {Refused("/scan/a.csv,", kParts)}},
        CommandLineRow{"TwoCommas",
                       "/scan/a.csv,USER,x",
                       false,
                       Mode::End,
                       "",
                       false,
                       false,
                       {Refused("/scan/a.csv,USER,x", kParts)}},
        CommandLineRow{"UnknownArray",
                       "/scan/a.csv /M,SYSTEM",
                       false,
                       Mode::End,
                       "",
                       false,
                       false,
                       {Refused("/scan/a.csv /M,SYSTEM",
                                "\"SYSTEM\" names no summation array: INTERNAL or USER.")}},
        CommandLineRow{"NoUnitsSwitch",
                       "/scan/a.csv /X,USER",
                       false,
                       Mode::End,
                       "",
                       false,
                       false,
                       {Refused("/scan/a.csv /X,USER",
                                "\"/X\" is no units switch: /I stands for inches, /M for "
                                "millimetres.")}},
        CommandLineRow{
            "ThreeCommasAreAnError",
            "a,b,c,d",
            false,
            Mode::End,
            "",
            false,
            false,
            {"Message 0 : 9-Subscript out of range: the command line has more than three parts"}}),
    test::RowName());

// For single cases that need neither a parameter row nor prepared files.
class ImportAlone : public test::RunFixture<ImportRun>, public testing::Test {};

TEST_F(ImportAlone, MissingCommonDataIsReportedAndEnds) {
    // The line used below has no units switch, so the run must turn to the host. The log shows
    // that request first, then error 91, and the mode becomes End instead of Playback.
    dialogue.commonDataMissing = true;
    EXPECT_EQ(run.FromCommandLine(QStringLiteral("/a.csv,USER")), Mode::End);
    EXPECT_EQ(dialogue.calls, (Calls{"HostInches",
                                     "Message 0 : 91-The host's common data object is not "
                                     "available"}));
}

// One import, from the state of the run to its outcome, the exact order of dialogue calls and the
// percentages shown while sending.
struct ImportRow {
    std::string name;
    // True for operator mode, where a CSV import asks for units and a finished one is recorded.
    // Playback does neither.
    bool interactive;
    std::string file;  // in the test's folder
    bool internal;
    // Passed to Run as the wish to record an instruction. It has no effect in playback: the first
    // row sets it and still expects no SaveInstruction.
    bool insert;
    Outcome outcome;
    Calls calls;  // "DIR" stands for the test's folder
    // One percentage per point sent: two points give 50 and 100, a single point gives 100, and an
    // empty or unreadable file gives none.
    std::vector<int> progress;
};

void PrintTo(const ImportRow& row, std::ostream* os) {
    *os << row.name;
}

// "N of M points sent".
std::string SentLine(int64_t sent, int64_t count) {
    return FormatResString(ids::kImportSent, {QString::number(sent), QString::number(count)})
        .toStdString();
}

// Keeps the Cancel the import offers on the status window while it sends, and the progress
// shown since that offer, after the reader's.
class ImportUi : public test::RecordingFileUi {
public:
    // A callable function is an offer, an empty one withdraws it. The state is noted before the
    // move below, since a moved-from function has no specified content.
    void OfferStatusCancel(std::function<void()> offered) override {
        offers.push_back(static_cast<bool>(offered));
        // Clearing on an offer drops what the reader reported. A withdrawal must not clear, or the
        // percentages of the sends would be gone before a test compares them.
        if (offered) {
            progress.clear();
        }
        cancel = std::move(offered);
    }
    // True for an offer, false for a withdrawal, so a completed import leaves {true, false}.
    std::vector<bool> offers;
    // Can be called only between offer and withdrawal; afterwards it is empty, and calling it
    // would throw std::bad_function_call.
    std::function<void()> cancel;
};

// Adds the scratch files the rows name and the user interface above that records offers of Cancel.
class Imports : public test::RunFixture<ImportRun, ImportUi, true>,
                public testing::TestWithParam<ImportRow> {
protected:
    Imports() {
        // The files cover two points, no points at all, a comma in the name, and readable content
        // under an extension the import refuses.
        scratch.WriteFile("part.csv", "1.5,2,-3.25\r\n10,20,30\r\n");
        scratch.WriteFile("empty.csv", "");
        scratch.WriteFile("a,b.csv", "1,1,1\r\n");
        scratch.WriteFile("part.doc", "1,2,3\r\n");
        // An IGES file in millimetres holding (4, 5, 6).
        ScanPointSet igesPoints;
        // AddPoint returns the new point's number, which is 1 here because points count from 1.
        // The first index picks the coordinate, 0 to 2.
        igesPoints.ScanPoints(0, igesPoints.AddPoint()) = 4;
        igesPoints.ScanPoints(1, 1) = 5;
        igesPoints.ScanPoints(2, 1) = 6;
        // A separate recorder keeps the status and progress of this preparatory write out of the
        // ui that the tests examine.
        test::RecordingFileUi igesUi;
        WriteByExtension({.path = scratch.PathOf("part.igs")}, FileContext{igesPoints, igesUi});
    }
    // Turns a row's "DIR" into the real scratch folder, which is not known when the rows are
    // written down.
    std::string Local(std::string text) const {
        const std::string dir = scratch.path.string();
        for (auto at = text.find("DIR"); at != std::string::npos; at = text.find("DIR", at)) {
            text.replace(at, 3, dir);
            // Steps past the inserted path. If the folder's own name contained "DIR", searching
            // from the same place would replace it again without end.
            at += dir.size();
        }
        return text;
    }
};

// Sets the run's fields directly, without a command line, then compares the calls, progress,
// status text and Cancel offers with the row.
TEST_P(Imports, SendOnePointCommandEach) {
    const ImportRow& row = GetParam();
    run.Interactive = row.interactive;
    run.InternalArray = row.internal;
    run.ImportFile = QString::fromStdString(scratch.PathOf(row.file));
    // Check raises no objection for any row, not even for missing.csv or part.doc, so those
    // failures have to come out of Run.
    EXPECT_EQ(run.Check({run.ImportFile}), std::nullopt);
    EXPECT_EQ(run.Run(row.insert), row.outcome);
    Calls calls;
    for (const std::string& c : row.calls) {
        calls.push_back(Local(c));
    }
    EXPECT_EQ(dialogue.calls, calls);
    EXPECT_EQ(ui.progress, row.progress);
    // The sending counts its points on the status window, with Cancel offered meanwhile.
    const auto sends = std::count_if(calls.begin(), calls.end(),
                                     [](const std::string& c) { return c.rfind("Send ", 0) == 0; });
    // The closing line must appear exactly once after a finished import, even as 0 of 0 for the
    // empty file. After a failure no such line may appear.
    const bool sent =
        std::count(ui.statusLines.begin(), ui.statusLines.end(), SentLine(sends, sends)) == 1;
    EXPECT_EQ(sent, row.outcome == kDone);
    // Cancel is offered once and withdrawn once around the sends, also when there are no points. A
    // run that fails before sending never offers it.
    const std::vector<bool> offers =
        row.outcome == kDone ? std::vector<bool>{true, false} : std::vector<bool>{};
    EXPECT_EQ(ui.offers, offers);
    // A failed import closes one status window, even when the type is refused; a finished one
    // closes a second after sending.
    EXPECT_EQ(ui.destroyed, 1 + (row.outcome == kDone ? 1 : 0))
        << "the status window goes after the read and after the sends";
}

// The title between the number and the colon is empty in this message.
const std::string kBadType = "Message 16 : " + Text(ids::kImportBadType);

// The scripted operator answers inches although /M is proposed, so 1.5 is sent as 38.1000 and
// -3.25 as -82.5500. The saved instruction carries the answer, /I, not the proposal. IGES brings
// its own units: no question, no switch, and 4, 5, 6 go out unchanged. A path with a comma is
// imported but not recorded, because the command line splits at commas and would refuse the extra
// part.
INSTANTIATE_TEST_SUITE_P(
    Rows, Imports,
    testing::Values(
        ImportRow{"PlaybackIntoTheInternalArray",
                  false,
                  "part.csv",
                  true,
                  true,
                  kDone,
                  {"HostInches", "Send BM INTERNAL,1.5000,2.0000,-3.2500",
                   "Send BM INTERNAL,10.0000,20.0000,30.0000"},
                  {50, 100}},
        ImportRow{"OperatorMillimetresInternalKeepsTheInstruction",
                  true,
                  "part.csv",
                  true,
                  true,
                  kDone,
                  {"HostInches", "AskUnits  /M", "Send BM INTERNAL,38.1000,50.8000,-82.5500",
                   "Send BM INTERNAL,254.0000,508.0000,762.0000",
                   "SaveInstruction AG Tervane.Import DIR/part.csv /I,INTERNAL"},
                  {50, 100}},
        ImportRow{"OperatorIgesUsersArrayHasNoSwitchAndNoQuestion",
                  true,
                  "part.igs",
                  false,
                  true,
                  kDone,
                  {"HostInches", "Send BM 4.0000,5.0000,6.0000",
                   "SaveInstruction AG Tervane.Import DIR/part.igs,USER"},
                  {100}},
        ImportRow{"EmptyFileSendsNothingButIsRecorded",
                  true,
                  "empty.csv",
                  false,
                  true,
                  kDone,
                  {"HostInches", "AskUnits  /M",
                   "SaveInstruction AG Tervane.Import DIR/empty.csv /I,USER"},
                  {}},
        ImportRow{"OperatorWithoutInstruction",
                  true,
                  "empty.csv",
                  false,
                  false,
                  kDone,
                  {"HostInches", "AskUnits  /M"},
                  {}},
        ImportRow{"OperatorReadFailureReturnsToTheBox",
                  true,
                  "missing.csv",
                  false,
                  true,
                  kFixFile,
                  {"HostInches"},  // nobody is asked about a file that is not there
                  {}},
        ImportRow{
            "PlaybackReadFailureEnds", false, "missing.csv", false, true, kEnd, {"HostInches"}, {}},
        ImportRow{"OperatorUnknownTypeReturnsToTheBox",
                  true,
                  "part.doc",
                  false,
                  true,
                  kFixFile,
                  {kBadType},
                  {}},
        ImportRow{"PlaybackUnknownTypeEnds", false, "part.doc", false, true, kEnd, {kBadType}, {}},
        ImportRow{"CommaInThePathIsNotRecorded",
                  true,
                  "a,b.csv",
                  false,
                  true,
                  kDone,
                  {"HostInches", "AskUnits  /M", "Send BM 25.4000,25.4000,25.4000",
                   "Message 48 Import: " + Text(ids::kNotRecordable)},
                  {100}}),
    test::RowName());

// Reuses the scratch files for tests without rows. GetParam must not be called in them, as it has
// no value outside TEST_P.
class ImportSends : public Imports {};

TEST_F(ImportSends, ACancelledPointLetsTheRestGo) {
    run.ImportFile = QString::fromStdString(scratch.PathOf("part.csv"));
    int sent = 0;
    // Returns false for the first send alone, as if that one command had been cancelled while the
    // host stayed available.
    dialogue.onSend = [&](const QString&) { return ++sent != 1; };
    EXPECT_EQ(run.Run(false), kDone);
    EXPECT_EQ(sent, 2);
    // The cancelled point still advances the progress, so the percentages match those of an
    // undisturbed import.
    EXPECT_EQ(ui.progress, (std::vector<int>{50, 100}));
}

// The operator's Cancel, pressed while the second of three points waits for the host: that
// point is cancelled as the host would, no more go, the operator learns how many did, and
// nothing is recorded.
TEST_F(ImportSends, CancelOnTheStatusWindowStopsTheSendsAndRecordsNothing) {
    scratch.WriteFile("three.csv", "1,1,1\r\n2,2,2\r\n3,3,3\r\n");
    run.Interactive = true;
    run.LoadTexts();
    run.ImportFile = QString::fromStdString(scratch.PathOf("three.csv"));
    // The coordinates 1, 2 and 3 are answered as inches, so "BM 50.8" picks out the second point.
    dialogue.onSend = [&](const QString& command) {
        if (!command.startsWith(QStringLiteral("BM 50.8"))) {
            return true;
        }
        // Pressing Cancel inside the send callback puts it at the moment when the command is
        // pending; the false that follows reports that command as not completed.
        ui.cancel();
        return false;
    };
    // A stop by the operator still counts as done, not as a failure. The message says 1 of 3,
    // since the cancelled second point is not counted, and the third never reaches the log.
    EXPECT_EQ(run.Run(true), kDone);
    EXPECT_EQ(dialogue.calls,
              (Calls{"HostInches", "AskUnits  /M", "Send BM 25.4000,25.4000,25.4000",
                     "Send BM 50.8000,50.8000,50.8000", "CancelCommand",
                     "Message 64 " + Text(ids::kImportCaption) + ": " +
                         FormatResString(ids::kImportStopped, {"1", "3"}).toStdString()}));
    EXPECT_EQ(ui.statusLines.back(), SentLine(0, 3));
    // The offer is withdrawn after a stop too, so the status window does not keep a callback into
    // a finished run.
    EXPECT_EQ(ui.offers, (std::vector<bool>{true, false}));
}

// The callback returns false as for a cancelled point, but the gone flag makes the difference: Run
// gives kGone, and neither a second send, a message nor a SaveInstruction follows.
TEST_F(ImportSends, AnEndedCommandStopsTheSendsAndRecordsNothing) {
    run.Interactive = true;
    run.ImportFile = QString::fromStdString(scratch.PathOf("part.csv"));
    dialogue.onSend = [&](const QString&) {
        dialogue.gone = true;  // the host ended the command while the point was pending
        return false;
    };
    EXPECT_EQ(run.Run(true), kGone);
    EXPECT_EQ(dialogue.calls,
              (Calls{"HostInches", "AskUnits  /M", "Send BM 38.1000,50.8000,-82.5500"}));
    // The pending point is not counted when the host ends the command, unlike a point that was
    // merely cancelled.
    EXPECT_TRUE(ui.progress.empty());
    EXPECT_EQ(ui.destroyed, 2);
    // The two points already read stay in the set; stopping the sends does not empty it.
    EXPECT_EQ(points.PointCount, 2);
}

// The numbers are in plain notation without exponent or grouping. At four decimals 0.00004 becomes
// 0.0000, 0.00005 becomes 0.0001 and -1234567.89996 becomes -1234567.9000. The array is named for
// INTERNAL only; the user's array adds nothing.
TEST_F(ImportAlone, PointCommandsHoldFourDecimalsForEitherArray) {
    EXPECT_EQ(run.PointCommand(1.5, 2, -3.25).toStdString(), "BM 1.5000,2.0000,-3.2500");
    run.InternalArray = true;
    EXPECT_EQ(run.PointCommand(0.00004, -1234567.89996, 0.00005).toStdString(),
              "BM INTERNAL,0.0000,-1234567.9000,0.0001");
}

}  // namespace
}  // namespace tervane
