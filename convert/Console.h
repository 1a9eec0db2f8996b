// The converter's console: messages on standard error in the current language, and a progress
// line that fits the terminal.
#pragma once

#include <QJsonArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>

#include "CommandDialogue.h"
#include "FileServices.h"

namespace tervane {

// Writes "tervane-convert: " and `text` as a line on standard error, a name's bytes as given.
void Say(const QString& text);
// Say, as a warning about `subject` ("a.csv -> a.ply").
void Warn(const QString& subject, const QString& text);

// `text` as a line on standard output.
void Print(const QString& text);

// Writes the receipts as a JSON array to `path` ("-": standard output): kExitOk when written,
// else the reason is on standard error and it gives kExitFailed.
int WriteReceipts(const QString& path, const QJsonArray& receipts);

// `text` cut in its middle to at most `width` characters, the end (a file's name) kept longer
// than the start.
QString MiddleShortened(const QString& text, int width);
// The columns of the terminal on standard error; $COLUMNS or 80 where it tells none.
int TerminalColumns();

// The run's reports on standard error, and a progress line where that is a terminal, naming
// the file being read or written.
class ConsoleUi : public FileUi {
public:
    ConsoleUi(bool bar, const QString& input, const QString& output)
        : bar_(bar), input_(input), output_(output) {}
    std::string Text(int id) override;
    void ShowStatus(const std::string& line) override;
    void SetStatusCaption(const std::string&) override {}
    void SetProgress(int percent) override;
    void Serve() override {}
    void DestroyStatus() override { EndLine(); }
    void HideStatus() override { EndLine(); }
    void ShowError(const std::string& operation, const std::string& message) override;
    std::optional<std::string> SystemText(int errnoValue) override;
    std::optional<std::string> LocalText(int id) override;
    // Ends the progress line, so that what follows starts on a line of its own.
    void EndLine();

    // Every error reported, as its line says it.
    QStringList errors;

private:
    bool bar_;
    bool shown_ = false;
    QString input_, output_, label_;
};

// The run's questions answered from the command line; its messages on standard error.
class ConsoleDialogue : public CommandDialogue {
public:
    // `subject` names the conversion in each message ("a.csv -> a.ply").
    ConsoleDialogue(bool outputInches, double probeDiameter, ConsoleUi& ui, const QString& subject)
        : outputInches_(outputInches), probeDiameter_(probeDiameter), ui_(ui), subject_(subject) {}
    bool HostInches() override { return outputInches_; }
    double ProbeDiameter() override { return probeDiameter_; }
    void AskUnits(bool&, const QString&) override {}  // the run has them from the options
    void Message(const QString& text, int, const QString& title) override;
    bool SendCommand(const QString&) override { return false; }
    void CancelCommand() override {}
    void SaveInstruction(const QString&) override {}
    bool Gone() override { return false; }

private:
    bool outputInches_;
    double probeDiameter_;
    ConsoleUi& ui_;
    QString subject_;
};

}  // namespace tervane
