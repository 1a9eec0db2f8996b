// What a command's run asks of the world around it: the host, the operator and its window.
// The command windows answer through the agent; tests answer with a script.
#pragma once

#include <QString>

namespace tervane {

class CommandDialogue {
public:
    virtual ~CommandDialogue() = default;
    // The host's current units (true: inches). Throws HostError.
    virtual bool HostInches() = 0;
    // Sends the host command "PR" and gives the probe diameter the host reports after it.
    // Throws HostError.
    virtual double ProbeDiameter() = 0;
    // Lets the operator choose the units of `fileName`; `fileInches` holds the preselected
    // choice and afterwards the answer.
    virtual void AskUnits(bool& fileInches, const QString& fileName) = 0;
    // Shows a message (MessageStyle); an empty title is the message box's own.
    virtual void Message(const QString& text, int style, const QString& title) = 0;
    // Posts a host command and waits until the host has finished it. False when it did not
    // complete: cancelled or aborted, or the command ended meanwhile (then Gone() is true).
    virtual bool SendCommand(const QString& command) = 0;
    // Cancels the host command a send waits for, as the host's own cancel does: the host is told
    // to abort it and the send returns false. Nothing when no send waits.
    virtual void CancelCommand() = 0;
    // Hands an instruction to the part program the host records. Throws HostError.
    virtual void SaveInstruction(const QString& instruction) = 0;
    // Gives the host lines for its log (a run's receipt); nothing where no host keeps one.
    // Throws HostError.
    virtual void Note(const QString& text) { (void)text; }
    // True once the command's window has been unloaded, or its command ended, by a call that
    // arrived while the run waited (for the host, a read, a modal box): the run then stops at
    // once.
    virtual bool Gone() = 0;
};

}  // namespace tervane
