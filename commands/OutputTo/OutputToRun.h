// The Output To command without its window: the command-line handling and the conversion.
// It asks its questions through a CommandDialogue and tells its window what to do next.
#pragma once

#include <QString>

#include <optional>

#include "CommandRun.h"
#include "HostInterfaces.h"

namespace tervane {

class OutputToRun : public CommandRun {
public:
    OutputToRun(CommandDialogue& dialogue, FileContext files);

    QString InputFile;
    QString OutputFile;
    bool FileInches = false;  // the input file's units when it has none of its own
    double ProbeRadius = 0;
    bool Interactive = false;  // the operator drives the run
    QString DialogTitle;
    QString StatusCaption;

    // The run's captions and messages in the current language.
    void LoadTexts();

    // Decides the mode and, for playback, sets the files, their units and the probe radius.
    Mode FromCommandLine(const QString& commandLine);
    // Operator mode, once the dialog shows: asks the host for the probe radius. Operator, or
    // End after an error has been shown, or Gone.
    Mode AwaitOperator();

    // What the window does after a run.
    enum class Outcome {
        Done,       // converted: end the command
        FixInput,   // the operator corrects the input box
        FixOutput,  // the operator corrects the output box
        End,        // end the command
        Gone,       // the window was unloaded meanwhile: nothing more
        Wait,       // another command's run is active: try again once it has ended
    };
    // Checks the boxes' text and the files: nothing when the run may go on.
    std::optional<Outcome> Check(const QString& inputBox, const QString& outputBox);
    // Reads the input and writes the output; after an operator run, hands the instruction to
    // the host when `insertInstruction` is set.
    Outcome Convert(bool insertInstruction);

    // The instruction that repeats this conversion in playback.
    QString Instruction() const;

private:
    // Asks the host for the probe and keeps half its diameter. False when the window went.
    bool AskProbeRadius();
    Mode TwoPartForm(const QStringList& parts);
    Mode FourPartForm(const QStringList& parts);
    Mode RefuseInstruction(const QString& reason);

    QString commandLine_;  // the instruction played back
    Outcome Failed(const QString& message, const QString& title, Outcome operatorOutcome);
    Outcome Unless(Outcome outcome) { return dialogue_.Gone() ? Outcome::Gone : outcome; }

    QString msgNoInput_, msgNoOutput_, msgSameFile_, msgBadOutput_, msgBadCommandLineOutput_,
        msgNotRecordable_;
};

}  // namespace tervane
