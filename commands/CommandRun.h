// What the runs of the commands share: the dialogue they ask, the point set and user interface
// they read and write with, and what a command line asks for.
#pragma once

#include <QString>

#include "CommandDialogue.h"
#include "FileServices.h"

#include <cstdint>

namespace tervane {

// What a command line asks for.
enum class CommandMode {
    Operator,  // the dialog waits for the operator
    Playback,  // the files are set: run without the operator
    End,       // nothing to do: end the command
    Gone,      // the window was unloaded, or the command ended, meanwhile
};

class CommandRun {
public:
    using Mode = CommandMode;

    // True when the run shows the status window: the operator drives it.
    bool ShowsStatus() const { return files_.showStatus; }

protected:
    CommandRun(CommandDialogue& dialogue, FileContext files) : dialogue_(dialogue), files_(files) {}

    // Shows `text` with the message box's default style and title, then ends the command;
    // Gone when the window went before or during the message.
    Mode Fail(const QString& text);
    // Refuses an instruction the command cannot carry out: a critical message quotes it ("AG
    // Tervane." `className`, a blank, `commandLine`), says what is wrong (`reason`) and the
    // form it takes (text `formId`), then the command ends; Gone as for Fail.
    Mode Refuse(const QString& className, const QString& commandLine, const QString& reason,
                int32_t formId, const QString& title);

    CommandDialogue& dialogue_;
    FileContext files_;
};

}  // namespace tervane
