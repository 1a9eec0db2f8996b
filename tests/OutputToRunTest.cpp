// The Output To run without its window: command lines, checks and conversions answered by a
// scripted dialogue.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "OutputToRun.h"
#include "RowName.h"
#include "RunFixture.h"
#include "StringRes.h"
#include "WorkGate.h"

namespace tervane {
namespace {

namespace fs = std::filesystem;
using Mode = OutputToRun::Mode;
using test::kDone;
using test::kEnd;
using test::kGone;
using test::kParts;
using test::kWait;
using test::Text;
// The outcome that sends the operator back to the input box. The rows below expect it from Check,
// for an empty or unknown input, and also from Run, when the read fails.
const Outcome kFixInput = test::Fix(OutputToRun::kInputBox);
// The same for the output box: Check gives it for a file equal to the input or of a kind that
// can't be made from it, Run for a write that failed.
const Outcome kFixOutput = test::Fix(OutputToRun::kOutputBox);

// Builds the call text the dialogue should have recorded for a refused command line. The line goes
// in as the row spells it, so a row that changes its command line must change this argument too.
std::string Refused(const std::string& line, const std::string& reason) {
    return test::RefusedBy(ids::kOutputToCaption, "OutputTo", line, reason,
                           ids::kOutputToInstructionForm);
}

// Adds the input files and the path tokens to the shared fixture. It is not itself a
// testing::Test: each suite below adds that base, plain or parameterised, so one setup serves both
// kinds.
class RunFixture : public test::RunFixture<OutputToRun> {
protected:
    // Runs anew for each test and each row, since googletest builds a fresh fixture object every
    // time; a test therefore can't see files or answers left by another.
    RunFixture() {
        scratch.WriteFile("in.csv", "1,2,3\r\n");
        // Holds the same point as in.csv, 1, 2, 3, so a conversion of either file to CSV must give
        // the same text.
        scratch.WriteFile("in.nc", "G1 X1Y2Z3\r\n");
        // PLY files with and without a units comment: only the second is asked about.
        const std::string ply =
            "format ascii 1.0\nelement vertex 1\nproperty float x\n"
            "property float y\nproperty float z\nend_header\n1 2 3\n";
        // The units comment has to stand inside the header, after the first line "ply", which is
        // why that line is not part of the shared text.
        scratch.WriteFile("in-inch.ply", "ply\ncomment units inch\n" + ply);
        scratch.WriteFile("in-none.ply", "ply\n" + ply);
    }

    // Paths in the test's folder: "IN" and "OUT" in a row's text stand for it.
    std::string Local(std::string text) const {
        // Tokens are upper case and are replaced even inside a longer word, so a row may use the
        // letters IN or OUT in capitals only where a path is meant.
        for (const char* token : {"IN", "OUT"}) {
            for (auto at = text.find(token); at != std::string::npos; at = text.find(token)) {
                // Only the token goes and the rest of the name stays: "IN-none.ply" becomes the
                // path of "in" followed by "-none.ply", which is the second PLY file written by
                // the constructor.
                text.replace(at, std::string(token).size(),
                             scratch.PathOf(token[0] == 'I' ? "in" : "out"));
            }
        }
        return text;
    }
};

// One command line with the host's units going in, and all that the run should have decided from
// it coming out.
struct CommandLineRow {
    std::string name;
    std::string commandLine;
    // The host's units as the dialogue will report them. Some rows set them against the switch on
    // the line, to show that the switch wins.
    bool hostInches;
    Mode mode;
    std::string input, output;  // the files the run takes from the line
    // The expected units of the input file: from /I or /M when the line has one, otherwise from
    // the host.
    bool fileInches;
    // Stays 0 unless the output is a .dat file; then it is the 1.5 that the scripted probe
    // answers.
    double probeRadius;
    // What the dialogue should have recorded, in order. An empty list also checks something: that
    // nothing was asked and no message was shown.
    std::vector<std::string> calls;
};

// googletest finds this overload through the row's namespace and prints the name when a row fails;
// without it the report would show the raw bytes of the struct.
void PrintTo(const CommandLineRow& row, std::ostream* os) {
    *os << row.name;
}

class CommandLines : public RunFixture, public testing::TestWithParam<CommandLineRow> {};

TEST_P(CommandLines, DecideTheModeAndTheFiles) {
    const CommandLineRow& row = GetParam();
    // Must be set before the line is decided, because a line without a switch takes its units from
    // this answer.
    dialogue.hostInches = row.hostInches;
    ExpectDecided(row.commandLine, row.mode, row.calls);
    // The files are compared for refused lines as well. A line with the wrong number of parts
    // leaves both empty, but one refused for a file's ending keeps the paths it had already taken.
    EXPECT_EQ(run.InputFile.toStdString(), row.input);
    EXPECT_EQ(run.OutputFile.toStdString(), row.output);
    EXPECT_EQ(run.FileInches, row.fileInches);
    // Exact comparison is fine here: 0 and 1.5 both have exact binary values and no arithmetic is
    // expected on them.
    EXPECT_EQ(run.ProbeRadius, row.probeRadius);
}

// In "/a.csv /I,/b.igs" the switch ends up in FileInches, not in the input path, and the host's
// units are not asked for. Without a switch, "/a.igs,/b.csv" records HostInches and takes its
// answer. One path, three paths or nothing after the comma is refused before a file is stored.
// Four or five parts pass with a .dat output, while four with a .csv output are refused; seven
// parts go past the limit of six and end with error 9.
INSTANTIATE_TEST_SUITE_P(
    Rows, CommandLines,
    testing::Values(
        CommandLineRow{"Empty", "", false, Mode::Operator, "", "", false, 0, {}},
        CommandLineRow{"InchSwitch",
                       "/a.csv /I,/b.igs",
                       false,
                       Mode::Playback,
                       "/a.csv",
                       "/b.igs",
                       true,
                       0,
                       {}},
        CommandLineRow{"MillimetreSwitchLowerCase",
                       "/a.csv /m,/b.csv",
                       true,
                       Mode::Playback,
                       "/a.csv",
                       "/b.csv",
                       false,
                       0,
                       {}},
        CommandLineRow{"NoSwitchTakesHostUnits",
                       "/a.igs,/b.csv",
                       true,
                       Mode::Playback,
                       "/a.igs",
                       "/b.csv",
                       true,
                       0,
                       {"HostInches"}},
        CommandLineRow{"ProbeFileAsksTheProbe",
                       "/a.csv /M,/b.dat",
                       false,
                       Mode::Playback,
                       "/a.csv",
                       "/b.dat",
                       false,
                       1.5,
                       {"PR"}},
        CommandLineRow{"UnknownOutput",
                       "/a.csv /M,/b.doc",
                       false,
                       Mode::End,
                       "/a.csv",
                       "/b.doc",
                       false,
                       0,
                       {"Message 16 : " + Text(ids::kOutputToBadCommandLineOutput)}},
        CommandLineRow{"FourPartsProbeFile",
                       "/a.csv,/b.dat,x,y",
                       false,
                       Mode::Playback,
                       "/a.csv",
                       "/b.dat",
                       false,
                       1.5,
                       {"PR"}},
        CommandLineRow{"FivePartsProbeFile",
                       "/a.csv,/b.dat,x,y,z",
                       false,
                       Mode::Playback,
                       "/a.csv",
                       "/b.dat",
                       false,
                       1.5,
                       {"PR"}},
        CommandLineRow{"FourPartsOtherFileAsksNothing",
                       "/a.csv,/b.csv,x,y",
                       false,
                       Mode::End,
                       "/a.csv",
                       "/b.csv",
                       false,
                       0,
                       {Refused("/a.csv,/b.csv,x,y", Text(ids::kOutputToBadCommandLineOutput))}},
        CommandLineRow{
            "OnePath", "/a.csv", false, Mode::End, "", "", false, 0, {Refused("/a.csv", kParts)}},
        CommandLineRow{"TwoCommas",
                       "/a.csv,/b.csv,/c.csv",
                       false,
                       Mode::End,
                       "",
                       "",
                       false,
                       0,
                       {Refused("/a.csv,/b.csv,/c.csv", kParts)}},
        CommandLineRow{"NothingAfterComma",
                       "/a.csv,",
                       false,
                       Mode::End,
                       "",
                       "",
                       false,
                       0,
                       {Refused("/a.csv,", kParts)}},
        CommandLineRow{"SwitchWithoutItsBlank",
                       "/a.csv/I,/b.igs",
                       false,
                       Mode::Playback,
                       "/a.csv",
                       "/b.igs",
                       true,
                       0,
                       {}},
        CommandLineRow{"UnknownInputAsksNothing",
                       "/a.xls,/b.dat",
                       false,
                       Mode::End,
                       "/a.xls",
                       "/b.dat",
                       false,
                       0,
                       {Refused("/a.xls,/b.dat", "/a.xls is not a file this command reads.")}},
        CommandLineRow{"SevenParts",
                       "a,b,c,d,e,f,g",
                       false,
                       Mode::End,
                       "",
                       "",
                       false,
                       0,
                       {"Message 0 : 9 - Subscript out of range: the command line has more "
                        "than six parts"}}),
    test::RowName());

// For tests that need their own script for the dialogue instead of a row.
class RunAlone : public RunFixture, public testing::Test {};

// The line has no switch on purpose: it is the question for the host's units that meets the
// missing object. The failure must come back as a message and Mode::End, not as an exception out
// of FromCommandLine.
TEST_F(RunAlone, MissingCommonDataIsShownAndEnds) {
    dialogue.commonDataMissing = true;
    EXPECT_EQ(run.FromCommandLine(QStringLiteral("/a.csv,/b.csv")), Mode::End);
    EXPECT_EQ(
        dialogue.calls,
        (std::vector<std::string>{
            "HostInches", "Message 0 : 91 - The host's common data object is not available"}));
}

// The .dat output makes the run ask the probe, and /M keeps the units question out of the way.
// Gone differs from End: the run was cut off while waiting for an answer.
TEST_F(RunAlone, WindowGoneDuringTheProbeStopsTheRun) {
    dialogue.goneAfterProbe = true;
    EXPECT_EQ(run.FromCommandLine(QStringLiteral("/a.csv /M,/b.dat")), Mode::Gone);
    // The probe's answer must not be stored once the window has gone, so the radius keeps its
    // starting value.
    EXPECT_EQ(run.ProbeRadius, 0);
}

// One conversion from the boxes to the written file. IN and OUT in its texts are turned into real
// paths by Local when the test runs, because the folder is not known when the rows are built.
struct ConversionRow {
    std::string name;
    // True for an operator at the window, who is asked about units and sent back to a box after a
    // mistake; false for playback, where nobody is asked and the run ends instead.
    bool interactive;
    std::string inputBox, outputBox;  // the files follow the boxes
    // Asks for the instruction to be saved. It is saved only after a successful write: the row
    // with a failed write sets this and expects no SaveInstruction call.
    bool insert;
    std::optional<Outcome> check;  // nothing: the checks pass
    // Not looked at when check holds an outcome; those rows carry kDone just to fill the place.
    Outcome outcome;               // of the conversion, when the checks pass
    std::string written;           // out's content afterwards; "" for no file
    std::vector<std::string> calls;
    // Kept apart from calls because readers and writers report through ui, not through the
    // dialogue.
    std::vector<std::string> errors;  // the readers' and writers' reports
};

void PrintTo(const ConversionRow& row, std::ostream* os) {
    *os << row.name;
}

class Conversions : public RunFixture, public testing::TestWithParam<ConversionRow> {};

// Follows the order the window uses: fill in the files, check the boxes, and convert only if the
// check had no objection. Calls and reports are compared at the end, so they cover both steps.
TEST_P(Conversions, CheckConvertAndTellTheWindow) {
    const ConversionRow& row = GetParam();
    // Set before Check, whose answer depends on it: a missing file gives a box to fix for an
    // operator but kEnd in playback.
    run.Interactive = row.interactive;
    run.InputFile = QString::fromStdString(Local(row.inputBox));
    run.OutputFile = QString::fromStdString(Local(row.outputBox));
    // An empty box is passed as a null QString, the form in which a box without text reaches the
    // check.
    const auto check = run.Check({row.inputBox.empty() ? QString() : run.InputFile,
                                  row.outputBox.empty() ? QString() : run.OutputFile});
    EXPECT_EQ(check, row.check);
    // No value means that the checks passed. Running after a refusal would add calls that the row
    // does not list.
    if (!check) {
        EXPECT_EQ(run.Run(row.insert), row.outcome);
    }
    std::vector<std::string> calls;
    for (const std::string& c : row.calls) {
        calls.push_back(Local(c));
    }
    EXPECT_EQ(dialogue.calls, calls);
    std::vector<std::string> errors;
    for (const std::string& e : row.errors) {
        errors.push_back(Local(e));
    }
    EXPECT_EQ(ui.errors, errors);
    // Scans the folder instead of opening one expected name, so a file written under a different
    // ending is found too.
    for (const auto& entry : fs::directory_iterator(scratch.path)) {
        const std::string name = entry.path().filename().string();
        // Skips the input files, whose names start with "in".
        if (name.starts_with("out")) {
            EXPECT_EQ(test::ReadFile(entry.path().string()), row.written) << name;
        }
    }
    // An empty file would also compare equal to "", so rows that expect no output look again and
    // fail on the mere presence of a name starting with "out". This includes a folder made for
    // "OUT/none/x.csv".
    if (row.written.empty()) {
        for (const auto& entry : fs::directory_iterator(scratch.path)) {
            EXPECT_FALSE(entry.path().filename().string().starts_with("out"))
                << entry.path() << " written";
        }
    }
}

// The point 1, 2, 3 as the CSV writer lays it out when file and host are both in millimetres, so
// the values are unchanged.
const std::string kMillimetres = " 1, 2, 3\r\n";
// The same point read as inches and written in millimetres: 1 × 25.4, 2 × 25.4 and 3 × 25.4.
const std::string kFromInches = " 25.4, 50.8, 76.2\r\n";

// The first HostInches precedes the read; AskUnits follows for an operator whose file exists and
// doesn't state its units; the second HostInches appears only where the read succeeded. The
// question carries /M and is answered with inches, so 1, 2, 3 becomes 25.4, 50.8, 76.2 and the
// saved instruction says /I. The PLY file that states inches gives the same numbers with neither
// question nor switch. For an operator, a failed read leads to the input box and a failed write to
// the output box; in playback a failed write gives kDone.
INSTANTIATE_TEST_SUITE_P(
    Rows, Conversions,
    testing::Values(ConversionRow{"PlaybackConverts",
                                  false,
                                  "IN.csv",
                                  "OUT.csv",
                                  false,
                                  std::nullopt,
                                  kDone,
                                  kMillimetres,
                                  {"HostInches", "HostInches"},
                                  {}},
                    ConversionRow{"OperatorAnswersInchesAndKeepsTheInstruction",
                                  true,
                                  "IN.csv",
                                  "OUT.csv",
                                  true,
                                  std::nullopt,
                                  kDone,
                                  kFromInches,
                                  {"HostInches", "AskUnits IN.csv /M", "HostInches",
                                   "SaveInstruction AG Tervane.OutputTo IN.csv /I,OUT.csv"},
                                  {}},
                    ConversionRow{"OperatorCsvToDxfInInchesKeepsTheSwitch",
                                  true,
                                  "IN.csv",
                                  "OUT.dxf",
                                  true,
                                  std::nullopt,
                                  kDone,
                                  "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nPOINT\r\n  8\r\n"
                                  "LEVEL_1\r\n  6\r\nCONTINUOUS\r\n 62\r\n3\r\n 10\r\n"
                                  "25.4000000000\r\n 20\r\n50.8000000000\r\n 30\r\n"
                                  "76.2000000000\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n",
                                  {"HostInches", "AskUnits IN.csv /M", "HostInches",
                                   "SaveInstruction AG Tervane.OutputTo IN.csv /I,OUT.dxf"},
                                  {}},
                    ConversionRow{"PlyStatingItsUnitsIsNotAskedAboutNorSwitched",
                                  true,
                                  "IN-inch.ply",
                                  "OUT.csv",
                                  true,
                                  std::nullopt,
                                  kDone,
                                  kFromInches,
                                  {"HostInches", "HostInches",
                                   "SaveInstruction AG Tervane.OutputTo IN-inch.ply,OUT.csv"},
                                  {}},
                    ConversionRow{"PlyWithoutUnitsIsAskedAbout",
                                  true,
                                  "IN-none.ply",
                                  "OUT.csv",
                                  true,
                                  std::nullopt,
                                  kDone,
                                  kFromInches,
                                  {"HostInches", "AskUnits IN-none.ply /M", "HostInches",
                                   "SaveInstruction AG Tervane.OutputTo IN-none.ply /I,OUT.csv"},
                                  {}},
                    ConversionRow{"NcInputIsReadAsNcc",
                                  false,
                                  "IN.nc",
                                  "OUT.csv",
                                  false,
                                  std::nullopt,
                                  kDone,
                                  kMillimetres,
                                  {"HostInches", "HostInches"},
                                  {}},
                    ConversionRow{"OperatorWithoutInstruction",
                                  true,
                                  "IN.csv",
                                  "OUT.csv",
                                  false,
                                  std::nullopt,
                                  kDone,
                                  kFromInches,
                                  {"HostInches", "AskUnits IN.csv /M", "HostInches"},
                                  {}},
                    ConversionRow{"NoInput",
                                  true,
                                  "",
                                  "OUT.csv",
                                  false,
                                  kFixInput,
                                  kDone,
                                  "",
                                  {"Message 16 Output To: " + Text(ids::kOutputToNoInput)},
                                  {}},
                    ConversionRow{"NoOutputInPlaybackEnds",
                                  false,
                                  "IN.csv",
                                  "",
                                  false,
                                  kEnd,
                                  kDone,
                                  "",
                                  {"Message 16 Output To: " + Text(ids::kOutputToNoOutput)},
                                  {}},
                    ConversionRow{"SameFile",
                                  true,
                                  "IN.csv",
                                  "IN.csv",
                                  false,
                                  kFixOutput,
                                  kDone,
                                  "",
                                  {"Message 16 Output To: " + Text(ids::kOutputToSameFile)},
                                  {}},
                    ConversionRow{"UnknownInputWithoutMessage",
                                  true,
                                  "IN.doc",
                                  "OUT.csv",
                                  false,
                                  kFixInput,
                                  kDone,
                                  "",
                                  {},
                                  {}},
                    ConversionRow{"TargetOnlyFromTarget",
                                  true,
                                  "IN.csv",
                                  "OUT.trg",
                                  false,
                                  kFixOutput,
                                  kDone,
                                  "",
                                  {"Message 16 : " + Text(ids::kOutputToBadOutput)},
                                  {}},
                    ConversionRow{"WrittenOnlyInputFailsAsARead",
                                  true,
                                  "IN.dat",
                                  "OUT.csv",
                                  false,
                                  std::nullopt,
                                  kFixInput,
                                  "",
                                  {"HostInches"},
                                  {}},
                    ConversionRow{"MissingInputReturnsToTheInputBox",
                                  true,
                                  "IN-missing.csv",
                                  "OUT.csv",
                                  false,
                                  std::nullopt,
                                  kFixInput,
                                  "",
                                  // Nobody is asked about a file that is not there.
                                  {"HostInches"},
                                  {"ReadCSV: 2 - No such file or directory: IN-missing.csv"}},
                    ConversionRow{"FailedWriteReturnsToTheOutputBox",
                                  true,
                                  "IN.csv",
                                  "OUT/none/x.csv",
                                  true,
                                  std::nullopt,
                                  kFixOutput,
                                  "",
                                  {"HostInches", "AskUnits IN.csv /M", "HostInches"},
                                  {"WriteCSV: 2 - No such file or directory: OUT/none/x.csv"}},
                    ConversionRow{"FailedWriteInPlaybackEnds",
                                  false,
                                  "IN.csv",
                                  "OUT/none/x.cdl",
                                  false,
                                  std::nullopt,
                                  kDone,
                                  "",
                                  {"HostInches", "HostInches"},
                                  {"WriteCADL: 2 - No such file or directory: OUT/none/x.cdl"}}),
    test::RowName());

// The empty input box brings up a message, and the window goes while it is shown. Without that,
// the operator would get kFixInput as in the NoInput row; here there is no box left to return to.
TEST_F(RunAlone, WindowGoneDuringTheMessageStopsTheRun) {
    dialogue.goneAfterMessage = true;
    run.Interactive = true;
    EXPECT_EQ(run.Check({QString(), QStringLiteral("/b.csv")}), kGone);
}

// A host that leaves (or lets go of the agent) during a long read stops it at once: the read
// ends at the next point it serves the loop, not at the end of the file, and nothing is written.
TEST_F(RunAlone, CommandGoneDuringTheReadStopsIt) {
    // The file must be long enough that the stop falls well inside the read. With a few lines, the
    // read could finish before the tenth question and the test would show nothing.
    std::string lines;
    for (int i = 0; i < 100'000; ++i) {
        lines += "1,2,3\r\n";
    }
    const std::string in = scratch.WriteFile("long.csv", lines);
    const std::string out = scratch.PathOf("long.ply");
    // An ASSERT, because the run below depends on the files taken from this line. The /M switch
    // spares the question for units at this stage.
    ASSERT_EQ(run.FromCommandLine(QString::fromStdString(in + " /M," + out)), Mode::Playback);
    // Counted from the present value, so that questions already asked while deciding the line
    // don't use up the ten.
    dialogue.goneAfterAsked = dialogue.asked + 10;
    EXPECT_EQ(run.Run(false), kGone);
    // Bounds how long the run went on after the host had left: a read that ignored the answer
    // would go on serving the loop.
    EXPECT_LT(ui.served, 100);
    // Fewer points than lines shows that the read itself was cut short, not just the write after
    // it.
    EXPECT_LT(points.PointCount, 100'000);
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(RunAlone, WaitWhileAnotherRunIsActive) {
    {
        // Stands in for another run by holding the gate until the end of this block.
        const WorkGate::Hold other(RunGate());
        // Both files would be acceptable, so kWait can only come from the held gate.
        EXPECT_EQ(run.Check({QStringLiteral("/a.csv"), QStringLiteral("/b.csv")}), kWait);
    }
    // Waiting is silent: the operator gets no message or question because of the other run.
    EXPECT_TRUE(dialogue.calls.empty());
    // The block's hold has been released by now, so a gate still busy would mean that the Check
    // which answered kWait had kept a hold of its own.
    EXPECT_FALSE(RunGate().Busy());
}

}  // namespace
}  // namespace tervane
