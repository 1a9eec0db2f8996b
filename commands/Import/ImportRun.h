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
    bool Interactive = false;    // the operator drives the run
    bool InternalArray = false;  // true: the host's internal summation array; false: the user's
    QString DialogTitle;

    // The run's captions and messages in the current language.
    void LoadTexts();

    // Decides the mode and, for playback, sets the file, its units and the array.
    Mode FromCommandLine(const QString& commandLine);

    enum class Outcome {
        Done,     // imported: the dialog shows again and the command ends
        FixFile,  // the operator corrects the file box
        End,      // end the command
        Gone,     // the window was unloaded or the command ended meanwhile: nothing more
        Wait,     // another command's run is active: try again once it has ended
    };
    // Nothing when the run may start now.
    std::optional<Outcome> Check() const;
    // Reads the file and sends every point to the host; after an operator run, hands the
    // instruction to the host when `insertInstruction` is set.
    Outcome Import(bool insertInstruction);

    // The host command that adds one point to the array chosen.
    QString PointCommand(double x, double y, double z) const;
    // The instruction that repeats this import in playback.
    QString Instruction() const;

private:
    Mode TwoPartForm(const QStringList& parts);
    Mode RefuseInstruction(const QString& reason);

    QString commandLine_;  // the instruction played back
    Outcome SendPoints();

    QString statusCaption_, statusLine_, msgBadType_, msgNotRecordable_;
};

}  // namespace tervane
