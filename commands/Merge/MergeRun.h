// The Merge command without its window: the command-line handling, and reading two scan files
// into one point set that is written to a third.
#pragma once

#include <QString>

#include <optional>

#include "CommandRun.h"
#include "FileFormat.h"

namespace tervane {

class MergeRun : public CommandRun {
public:
    MergeRun(CommandDialogue& dialogue, FileContext files);

    QString FileA, FileB, FileC;
    bool FileAInches = false;  // the sources' units when they have none of their own
    bool FileBInches = false;
    QString DialogTitle;
    QString StatusCaption;

    // The run's captions and messages in the current language.
    void LoadTexts() override;

    // Decides the mode and, for playback, sets the files and the sources' units, asking for
    // those of a source whose switch is missing and whose format records none.
    Mode FromCommandLine(const QString& commandLine) override;
    // Operator mode, once the dialog shows: sends the host its "PR" command. Operator, or End
    // after an error has been shown, or Gone.
    Mode AwaitOperator() override;

    // True when the three boxes may be merged: all hold text and A differs from B.
    static bool BoxesReady(const QString& a, const QString& b, const QString& c);

    // Checks the three boxes' text (A, B, C).
    std::optional<Outcome> Check(const QStringList& boxes) override;
    // Reads A from empty, appends B, writes C.
    Outcome Run(bool insertInstruction) override;

    // The instruction that repeats this merge in playback.
    QString Instruction() const;

private:
    // Sets a played-back source's path, and its units when its command-line part ends in a
    // switch; gives the switch's letter, or 0. A part that ends in something like a switch that
    // is none gives that text in `unknownSwitch`.
    static char TakeSwitch(const QString& part, QString& file, bool& inches,
                           QString& unknownSwitch);
    Mode RefuseInstruction(const QString& reason);

    QString commandLine_;  // the instruction played back
    // Asks for the units of a source of a known format without a switch that records none.
    void AskMissingUnits(char unitsSwitch, const QString& file, bool& inches);
    // Reads one source in the host's units, after the points read before when `append` is
    // set; asks the operator for its units first when it records none. False when the read
    // failed.
    bool ReadSource(const QString& file, bool& inches, const FileFormat& format, bool append);
    Outcome Merge(bool insertInstruction);

    QString msgBadType_;
};

}  // namespace tervane
