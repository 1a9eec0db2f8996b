// The Import command without its window: the command-line handling, the read, and one host
// command per point into the host's internal or user summation array.
#pragma once

#include <QString>

#include <optional>

#include "CommandRun.h"

namespace tervane {

class ImportRun : public CommandRun {
public:
    ImportRun(CommandDialogue& dialogue, FileContext files);

    QString ImportFile;
    bool FileInches = false;     // the file's units when it has none of its own
    bool InternalArray = false;  // true: the host's internal summation array; false: the user's
    QString DialogTitle;

    // The run's captions and messages in the current language.
    void LoadTexts() override;

    // Decides the mode and, for playback, sets the file, its units and the array.
    Mode FromCommandLine(const QString& commandLine) override;

    static constexpr int kFileBox = 0;

    // Nothing when the run may start now; an operator's empty file box goes back to it.
    std::optional<Outcome> Check(const QStringList& boxes) override;
    // Reads the file and sends every point to the host.
    Outcome Run(bool insertInstruction) override;

    // The host command that adds one point to the array chosen.
    QString PointCommand(double x, double y, double z) const;
    // The instruction that repeats this import in playback.
    QString Instruction() const;

private:
    Mode TwoPartForm(const QStringList& parts);
    Mode RefuseInstruction(const QString& reason);

    Outcome Import(bool insertInstruction);
    // Sends every point to the host; returns how many went before the operator stopped it.
    int32_t SendPoints();
    QString HostErrorText(const HostError& e) const override;
    void ReportHostError(const HostError& e) override;

    QString commandLine_;  // the instruction played back
    QString statusCaption_, msgBadType_;
};

}  // namespace tervane
