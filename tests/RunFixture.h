// What the tests of the three command runs share: a run answered by a scripted dialogue, with
// its own point set, status recorder and folder in English, and the outcomes by name.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "CommandRun.h"
#include "PointSet.h"
#include "RecordingFileUi.h"
#include "ScratchDir.h"
#include "ScriptedDialogue.h"
#include "TextIds.h"
#include "Texts.h"

namespace tervane {

inline void PrintTo(const Outcome& outcome, std::ostream* os) {
    static const char* const kinds[] = {"Done", "Fix", "End", "Gone", "Wait"};
    *os << kinds[static_cast<int>(outcome.kind)];
    if (outcome.box != Outcome::kNoBox) {
        *os << " box " << outcome.box;
    }
}

namespace test {

inline const Outcome kDone{Outcome::Kind::Done};
inline const Outcome kEnd{Outcome::Kind::End};
inline const Outcome kGone{Outcome::Kind::Gone};
inline const Outcome kWait{Outcome::Kind::Wait};
inline Outcome Fix(int box = Outcome::kNoBox) {
    return {Outcome::Kind::Fix, box};
}

inline std::string Text(int32_t id) {
    return TextOf(id).toStdString();
}

// The message that refuses an instruction of `className` ("Merge"), as the dialogue records
// it: titled `caption`, naming the form `form`.
inline std::string RefusedBy(int32_t caption, const std::string& className, const std::string& line,
                             const std::string& reason, int32_t form) {
    return "Message 16 " + Text(caption) + ": The instruction \"AG Tervane." + className + " " +
           line + "\" cannot run: " + reason + " The form is: " + Text(form);
}
inline const std::string kParts = "its parts do not match the form.";

// `Run` with a dialogue, a point set, a status recorder `Ui` and a scratch folder; the status
// shows when `kShowStatus` is set, as in an operator's run.
template <class Run, class Ui = RecordingFileUi, bool kShowStatus = false>
class RunFixture {
protected:
    RunFixture() { run.LoadTexts(); }

    LanguageScope english;
    ScratchDir scratch;
    ScanPointSet points;
    Ui ui;
    ScriptedDialogue dialogue;
    Run run{dialogue, FileContext{points, ui, kShowStatus}};

    // Hands `commandLine` to the run and checks what every command decides alike from it: the
    // mode, that the operator drives exactly an empty line's run, which alone shows the status
    // window, and the questions asked of the dialogue meanwhile.
    void ExpectDecided(const std::string& commandLine, CommandMode mode,
                       const std::vector<std::string>& calls) {
        run.LoadTexts();
        EXPECT_EQ(run.FromCommandLine(QString::fromStdString(commandLine)), mode);
        EXPECT_EQ(run.Interactive, mode == CommandMode::Operator);
        EXPECT_EQ(run.ShowsStatus(), commandLine.empty());
        EXPECT_EQ(dialogue.calls, calls);
    }
};

}  // namespace test
}  // namespace tervane
