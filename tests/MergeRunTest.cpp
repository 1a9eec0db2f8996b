// The Merge run without its window: command lines, and merges answered by a scripted
// dialogue.
#include <gtest/gtest.h>

#include <filesystem>

#include "FormatTable.h"
#include "MergeRun.h"
#include "RowName.h"
#include "RunFixture.h"
#include "StringRes.h"

namespace tervane {
namespace {

using Mode = MergeRun::Mode;
using Calls = std::vector<std::string>;
using test::kDone;
using test::kEnd;
using test::kParts;
using test::Text;
// The operator's chance to correct the entries. Unlike the Import outcome it names no particular
// box.
const Outcome kFix = test::Fix();

// Binds the Merge caption and instruction form, leaving the rejected line and the reason to the
// row.
std::string Refused(const std::string& line, const std::string& reason) {
    return test::RefusedBy(ids::kMergeCaption, "Merge", line, reason, ids::kMergeInstructionForm);
}

// One Merge command line with the expected mode, paths and units. Paths and units are compared for
// Playback rows alone, so the values in End and Operator rows have no effect.
struct CommandLineRow {
    std::string name;
    std::string commandLine;
    Mode mode;
    std::string a, b, c;
    // True without a /I switch means that the host's unit was kept, because nobody was asked about
    // that source.
    bool aInches, bInches;
    Calls calls;  // the host's units are inches; the operator answers millimetres
};

// Lets googletest show the row's name in a failure message; it must stay in the row type's
// namespace to be found.
void PrintTo(const CommandLineRow& row, std::ostream* os) {
    *os << row.name;
}

// Joins the run and its scripted dialogue with the parameter rows.
class CommandLines : public test::RunFixture<MergeRun>,
                     public testing::TestWithParam<CommandLineRow> {};

// Parses each line under the same two scripted answers and, for a playback, checks the three paths
// and the unit of each source.
TEST_P(CommandLines, DecideTheModeFilesAndUnits) {
    const CommandLineRow& row = GetParam();
    // Host and operator answer differently on purpose: without a switch, true shows the host's
    // unit and false shows that the question was put and answered.
    dialogue.hostInches = true;
    dialogue.answerInches = false;
    ExpectDecided(row.commandLine, row.mode, row.calls);
    // A refused line never gets as far as a merge, so its fields are not compared.
    if (row.mode == Mode::Playback) {
        EXPECT_EQ(run.FileA.toStdString(), row.a);
        EXPECT_EQ(run.FileB.toStdString(), row.b);
        EXPECT_EQ(run.FileC.toStdString(), row.c);
        EXPECT_EQ(run.FileAInches, row.aInches);
        EXPECT_EQ(run.FileBInches, row.bInches);
    }
}

// Two commas are needed and a third is tolerated, its extra part being ignored. Fewer than two, or
// four, are refused with kParts, and five raise error 9 before the host's units are even
// requested. A switch works with or without a blank before it. IGES sources need no question, and
// neither does a pair of identical sources. An unknown type also silences the question for the
// valid source, but the line still decides Playback; the type is refused later, in Run.
INSTANTIATE_TEST_SUITE_P(
    Rows, CommandLines,
    testing::Values(
        CommandLineRow{"Empty", "", Mode::Operator, "", "", "", true, true, {"HostInches"}},
        CommandLineRow{"BothSwitches",
                       "/s/A.csv /M,/s/b.dxf /i,/s/C.igs",
                       Mode::Playback,
                       "/s/A.csv",
                       "/s/b.dxf",
                       "/s/C.igs",
                       false,
                       true,
                       {"HostInches"}},
        CommandLineRow{"IgesSourceIsNotAskedFor",
                       "/s/a.csv /I,/s/b.igs,/s/c.igs",
                       Mode::Playback,
                       "/s/a.csv",
                       "/s/b.igs",
                       "/s/c.igs",
                       true,
                       true,
                       {"HostInches"}},
        CommandLineRow{"NoSwitchAsksForEachSource",
                       "/s/a.csv, /s/b.nc ,/s/c.csv",
                       Mode::Playback,
                       "/s/a.csv",
                       "/s/b.nc",
                       "/s/c.csv",
                       false,
                       false,
                       {"HostInches", "AskUnits /s/a.csv /I", "AskUnits /s/b.nc /I"}},
        CommandLineRow{"FourthPartUnused",
                       "/s/a.csv /M,/s/b.csv /M,/s/c.csv,x",
                       Mode::Playback,
                       "/s/a.csv",
                       "/s/b.csv",
                       "/s/c.csv",
                       false,
                       false,
                       {"HostInches"}},
        CommandLineRow{"SameSourcesAskNothing",
                       "/s/a.csv,/s/a.csv,/s/c.csv",
                       Mode::End,
                       "/s/a.csv",
                       "/s/a.csv",
                       "/s/c.csv",
                       true,
                       true,
                       {"HostInches", Refused("/s/a.csv,/s/a.csv,/s/c.csv",
                                              "sources A and B are the same file.")}},
        CommandLineRow{"UnknownTypeAsksNothing",
                       "/s/a.csv,/s/b.doc,/s/c.csv",
                       Mode::Playback,
                       "/s/a.csv",
                       "/s/b.doc",
                       "/s/c.csv",
                       true,
                       true,
                       {"HostInches"}},
        CommandLineRow{"OnePath",
                       "/s/a.csv",
                       Mode::End,
                       "",
                       "",
                       "",
                       false,
                       false,
                       {"HostInches", Refused("/s/a.csv", kParts)}},
        CommandLineRow{"OneComma",
                       "/s/a.csv,/s/b.csv",
                       Mode::End,
                       "",
                       "",
                       "",
                       false,
                       false,
                       {"HostInches", Refused("/s/a.csv,/s/b.csv", kParts)}},
        CommandLineRow{"NothingAfterTheLastComma",
                       "/s/a.csv,/s/b.csv,",
                       Mode::End,
                       "",
                       "",
                       "",
                       false,
                       false,
                       {"HostInches", Refused("/s/a.csv,/s/b.csv,", kParts)}},
        CommandLineRow{"FourCommas",
                       "a,b,c,d,e",
                       Mode::End,
                       "",
                       "",
                       "",
                       false,
                       false,
                       {"HostInches", Refused("a,b,c,d,e", kParts)}},
        CommandLineRow{"SwitchWithoutItsBlank",
                       "/s/a.csv/M,/s/b.dxf /i,/s/c.igs",
                       Mode::Playback,
                       "/s/a.csv",
                       "/s/b.dxf",
                       "/s/c.igs",
                       false,
                       true,
                       {"HostInches"}},
        CommandLineRow{
            "FiveCommasAreAnError",
            "a,b,c,d,e,f",
            Mode::End,
            "",
            "",
            "",
            false,
            false,
            {"Message 0 : 9 - Subscript out of range: the command line has more than five "
             "parts"}}),
    test::RowName());

// The files a merge reads: a.csv (1, 2, 3) and b.igs (4, 5, 6) in millimetres.
class Merges : public test::RunFixture<MergeRun>, public testing::Test {
protected:
    // Prepares the sources for each test. The destinations are left to the merge, so a file found
    // there was written by it.
    Merges() {
        scratch.WriteFile("a.csv", "1,2,3\r\n");
        // The second line has too few values and they are not numbers, so the read fails after one
        // good point.
        scratch.WriteFile("bad.csv", "1,2,3\r\nx,y\r\n");
        ScanPointSet igesPoints;
        // AddPoint returns the number of the new point, 1 in an empty set, which the next two
        // lines use directly. Coordinates are indexed from 0.
        igesPoints.ScanPoints(0, igesPoints.AddPoint()) = 4;
        igesPoints.ScanPoints(1, 1) = 5;
        igesPoints.ScanPoints(2, 1) = 6;
        // Keeps anything this write reports out of ui, whose errors the failure tests count.
        test::RecordingFileUi igesUi;
        WriteByExtension({.path = scratch.PathOf("b.igs")}, FileContext{igesPoints, igesUi});
    }
    // Only builds the path; the file need not exist, which the rows for missing sources and
    // unwritable destinations depend on.
    QString Path(const std::string& name) const {
        return QString::fromStdString(scratch.PathOf(name));
    }
    // Fills in the three paths without parsing a command line, so both source unit flags keep
    // their initial state unless the run asks.
    void Files(const std::string& a, const std::string& b, const std::string& c) {
        run.FileA = Path(a);
        run.FileB = Path(b);
        run.FileC = Path(c);
    }
    // The merged points, read back from `name`.
    std::vector<std::array<double, 3>> PointsOf(const std::string& name) {
        // A set and recorder of its own keep the read-back from changing the points and errors
        // that belong to the run under test.
        ScanPointSet back;
        test::RecordingFileUi backUi;
        // Zero means a successful read. A failure is reported but does not stop the helper, which
        // then returns whatever points arrived.
        EXPECT_EQ(ReadByExtension({.path = scratch.PathOf(name)}, FileContext{back, backUi}), 0);
        std::vector<std::array<double, 3>> result;
        // Points are numbered from 1, so the last one is PointCount itself.
        for (int32_t i = 1; i <= back.PointCount; ++i) {
            result.push_back({back.ScanPoints(0, i), back.ScanPoints(1, i), back.ScanPoints(2, i)});
        }
        return result;
    }
};

using Points = std::vector<std::array<double, 3>>;

// Merges sources of different units, then replays the recorded instruction to show that it holds
// enough to repeat the result without the operator.
TEST_F(Merges, OperatorInchesCsvAndMillimetreIgesIntoIgesAndItsPlayback) {
    run.Interactive = true;
    Files("a.csv", "b.igs", "c.igs");
    ASSERT_EQ(run.Check({run.FileA, run.FileB, run.FileC}), std::nullopt);
    EXPECT_EQ(run.Run(true), kDone);
    // The CSV values were answered as inches and are scaled by 25.4, so 1, 2, 3 become 25.4, 50.8,
    // 76.2. The IGES point is already in millimetres and stays 4, 5, 6. Source A comes first.
    EXPECT_EQ(PointsOf("c.igs"), (Points{{25.4, 50.8, 76.2}, {4, 5, 6}}));
    // Only the CSV source gets a switch. The IGES source and the destination are recorded as bare
    // paths.
    const std::string instruction = "AG Tervane.Merge " + scratch.PathOf("a.csv") + " /I," +
                                    scratch.PathOf("b.igs") + "," + scratch.PathOf("c.igs");
    EXPECT_EQ(dialogue.calls,
              (Calls{"HostInches", "AskUnits " + scratch.PathOf("a.csv") + " /M", "HostInches",
                     "HostInches", "SaveInstruction " + instruction}));
    EXPECT_TRUE(ui.errors.empty());

    // Its playback asks nothing, records nothing and writes the same file.
    std::filesystem::remove(scratch.PathOf("c.igs"));
    // Forgets the operator's calls so that the last comparison covers the playback alone.
    dialogue.calls.clear();
    // A new run holds none of the earlier answers, so the inches must come from the instruction.
    // It shares the point set with the first merge, whose points must not turn up again in the
    // result.
    MergeRun again{dialogue, FileContext{points, ui}};
    again.LoadTexts();
    // The first 17 characters, "AG Tervane.Merge " with its closing blank, are cut off, because
    // FromCommandLine expects just the arguments.
    ASSERT_EQ(again.FromCommandLine(QString::fromStdString(instruction).mid(17)), Mode::Playback);
    // Recording is requested again, but this run is not interactive, so no SaveInstruction
    // appears.
    EXPECT_EQ(again.Run(true), kDone);
    EXPECT_EQ(PointsOf("c.igs"), (Points{{25.4, 50.8, 76.2}, {4, 5, 6}}));
    EXPECT_EQ(dialogue.calls, (Calls{"HostInches", "HostInches", "HostInches", "HostInches"}));
}

// Both sources have to be read before the destination is opened for writing; otherwise a.csv would
// lose its own point. Without inches set, 1, 2, 3 stay unscaled.
TEST_F(Merges, TheDestinationMayNameASource) {
    Files("a.csv", "b.igs", "a.csv");
    EXPECT_EQ(run.Run(false), kDone);
    EXPECT_EQ(PointsOf("a.csv"), (Points{{1, 2, 3}, {4, 5, 6}}));
}

// One merge that must fail, with the outcome and the reports it may leave behind.
struct FailureRow {
    std::string name;
    bool interactive;
    std::string a, b, c;
    Outcome outcome;
    std::string message;  // "" for none of the run's own
    // The number of entries in ui.errors. A failed write adds one as well, not just a failed read.
    size_t readerErrors;
};

// Shows the row by name in test output.
void PrintTo(const FailureRow& row, std::ostream* os) {
    *os << row.name;
}

// Merges already derives from testing::Test, so the bare parameter interface is added;
// TestWithParam would bring in a second Test base and make it ambiguous.
class Failures : public Merges, public testing::WithParamInterface<FailureRow> {};

// Runs each failing merge with recording requested, so the absence of an instruction is a result
// of the failure and not of the argument.
TEST_P(Failures, ReturnToTheDialogOrEndAndRecordNothing) {
    const FailureRow& row = GetParam();
    run.Interactive = row.interactive;
    Files(row.a, row.b, row.c);
    EXPECT_EQ(run.Run(true), row.outcome);
    Calls messages;
    // Unit requests and questions may occur before the failure and are passed over; a recorded
    // instruction is an error, and messages are collected for comparison.
    for (const std::string& call : dialogue.calls) {
        EXPECT_FALSE(call.starts_with("SaveInstruction")) << call;
        if (call.starts_with("Message")) {
            messages.push_back(call);
        }
    }
    // An empty expected text means no message from the run itself, as when the reader or writer
    // has already reported the fault.
    EXPECT_EQ(messages, row.message.empty() ? Calls{} : Calls{row.message});
    EXPECT_EQ(ui.errors.size(), row.readerErrors);
}

// The formats named as the table lists them.
const std::string kBadType =
    "Message 16 Merge: Only these files can be merged: CSV, CADKey CADL, AutoCAD DXF, IGES, "
    "NC/NCC, PLY, STEP, XYZ text.";

// The same kind of fault gives kFix to an operator and kEnd in playback. Read and write faults
// leave one error in ui and no message. Unknown types do the reverse: one message and no errors,
// and the destination's type is checked as well as the sources', before anything is read.
INSTANTIATE_TEST_SUITE_P(Rows, Failures,
                         testing::Values(FailureRow{"MissingAReturnsToTheDialog", true, "none.csv",
                                                    "b.igs", "c.csv", kFix, "", 1},
                                         FailureRow{"DamagedBInPlaybackEnds", false, "a.csv",
                                                    "bad.csv", "c.csv", kEnd, "", 1},
                                         FailureRow{"FailedWriteReturnsToTheDialog", true, "a.csv",
                                                    "b.igs", "no/such/c.csv", kFix, "", 1},
                                         FailureRow{"FailedWriteInPlaybackEnds", false, "a.csv",
                                                    "b.igs", "no/such/c.csv", kEnd, "", 1},
                                         FailureRow{"UnknownSourceReadsNothing", true, "a.doc",
                                                    "b.igs", "c.csv", kFix, kBadType, 0},
                                         FailureRow{"UnknownDestinationReadsNothing", false,
                                                    "a.csv", "b.igs", "c.dat", kEnd, kBadType, 0}),
                         test::RowName());

// The merge itself succeeds, but "a,1.csv" would be split into two parts on playback, so the last
// call is a warning in place of SaveInstruction.
TEST_F(Merges, CommaInAPathIsNotRecorded) {
    scratch.WriteFile("a,1.csv", "1,2,3\r\n");
    run.Interactive = true;
    Files("a,1.csv", "b.igs", "c.csv");
    EXPECT_EQ(run.Run(true), kDone);
    EXPECT_EQ(dialogue.calls.back(), "Message 48 Merge: " + Text(ids::kNotRecordable));
}

// Check alone catches identical sources, before Run is called. The fault ends a playback, whereas
// an operator gets the chance to choose again.
TEST_F(Merges, SameSourcesInPlaybackEndWithoutReading) {
    Files("a.csv", "a.csv", "c.csv");
    EXPECT_EQ(run.Check({run.FileA, run.FileB, run.FileC}), kEnd);
    run.Interactive = true;
    EXPECT_EQ(run.Check({run.FileA, run.FileB, run.FileC}), kFix);
    EXPECT_EQ(run.Check({run.FileA, Path("A.csv"), run.FileC}), std::nullopt);  // case counts
}

// The probe must be the sole call: waiting for the operator neither asks for units nor shows a
// message, and with nothing scripted against the send the mode stays Operator.
TEST_F(Merges, OperatorModeSendsTheProbeCommand) {
    EXPECT_EQ(run.AwaitOperator(), Mode::Operator);
    EXPECT_EQ(dialogue.calls, (Calls{"Send PR"}));
}

}  // namespace
}  // namespace tervane
