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
    QString DialogTitle;
    QString StatusCaption;

    // The run's captions and messages in the current language.
    void LoadTexts() override;

    // Decides the mode and, for playback, sets the files, their units and the probe radius.
    Mode FromCommandLine(const QString& commandLine) override;
    // Playback of a conversion given as values, not as an instruction's text, so that any
    // path converts: `fileInches` is the input's units where it records none. End when either
    // file has no format for it (the caller names the file).
    Mode FromValues(const QString& input, const QString& output, bool fileInches);
    // Operator mode, once the dialog shows: asks the host for the probe radius. Operator, or
    // End after an error has been shown, or Gone.
    Mode AwaitOperator() override;

    // The window's boxes, in the order Check takes them.
    static constexpr int kInputBox = 0;
    static constexpr int kOutputBox = 1;

    // Checks the input and output boxes' text and the files.
    std::optional<Outcome> Check(const QStringList& boxes) override;
    // Reads the input and writes the output.
    Outcome Run(bool insertInstruction) override;
    // Reads the input only, in the host's units: the receipt then tells what the file holds,
    // with the box of its points and no output.
    Outcome Inspect();

    // The instruction that repeats this conversion in playback.
    QString Instruction() const;

private:
    // Asks the host for the probe and keeps half its diameter.
    void AskProbeRadius();
    Mode TwoPartForm(const QStringList& parts);
    Mode FourPartForm(const QStringList& parts);
    Mode RefuseInstruction(const QString& reason);

    Outcome Convert(bool insertInstruction);
    // Shows `message` (none when null), then gives Fix(box).
    Outcome Failed(const QString& message, const QString& title, int box);
    void ReportHostError(const HostError& e) override;

    QString commandLine_;  // the instruction played back
    QString msgNoInput_, msgNoOutput_, msgSameFile_, msgBadOutput_, msgBadCommandLineOutput_;
};

}  // namespace tervane
