// What the runs of the commands share: the dialogue they ask, the point set and user interface
// they read and write with, what a command line asks for, what the window does after a run,
// and the one place where a command that went during a question is caught.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

#include "CommandDialogue.h"
#include "FileFormat.h"
#include "FileServices.h"
#include "HostInterfaces.h"
#include "PathBytes.h"
#include "Receipt.h"

namespace tervane {

// What a command line asks for.
enum class CommandMode {
    Operator,  // the dialog waits for the operator
    Playback,  // the files are set: run without the operator
    End,       // nothing to do: end the command
    Gone,      // the window was unloaded, or the command ended, meanwhile
};

// What the window does after a check or a run.
struct Outcome {
    enum class Kind {
        Done,  // finished: end the command
        Fix,   // back to the dialog, the operator corrects `box`
        End,   // end the command
        Gone,  // the window was unloaded or the command ended meanwhile: nothing more
        Wait,  // another command's run is active: try again once it has ended
    };
    static constexpr int kNoBox = -1;

    Kind kind = Kind::Done;
    int box = kNoBox;  // for Fix: the place of the box in the window's list, or kNoBox

    friend bool operator==(const Outcome&, const Outcome&) = default;
};

// Thrown after any question to the dialogue once the command is gone; the run's entry points
// turn it into Gone.
struct CommandGone {};

// The file interface a run hands its reads and writes: the one it was given, whose Serve
// also ends the read or write at its next point once the command has gone (the host left the
// bus, released the agent or terminated it), rather than when the whole file is done.
class GoneCheckingUi : public FileUi {
public:
    GoneCheckingUi(FileUi& ui, CommandDialogue& dialogue) : ui_(ui), dialogue_(dialogue) {}
    std::string Text(int id) override { return ui_.Text(id); }
    void ShowStatus(const std::string& line) override { ui_.ShowStatus(line); }
    void SetStatusCaption(const std::string& caption) override { ui_.SetStatusCaption(caption); }
    void SetProgress(int percent) override { ui_.SetProgress(percent); }
    void OfferStatusCancel(std::function<void()> cancel) override {
        ui_.OfferStatusCancel(std::move(cancel));
    }
    void ShowReceipt(const std::string& text, bool warning) override {
        ui_.ShowReceipt(text, warning);
    }
    void Serve() override;
    void DestroyStatus() override { ui_.DestroyStatus(); }
    void HideStatus() override { ui_.HideStatus(); }
    void ShowError(const std::string& operation, const std::string& message) override {
        ui_.ShowError(operation, message);
    }
    std::optional<std::string> SystemText(int errnoValue) override {
        return ui_.SystemText(errnoValue);
    }
    std::optional<std::string> LocalText(int id) override { return ui_.LocalText(id); }

private:
    FileUi& ui_;
    CommandDialogue& dialogue_;
};

class CommandRun {
public:
    using Mode = CommandMode;

    virtual ~CommandRun() = default;
    CommandRun(const CommandRun&) = delete;  // its file interface refers to its own parts
    CommandRun& operator=(const CommandRun&) = delete;

    bool Interactive = false;  // the operator drives the run

    // True when the run shows the status window: the operator drives it.
    bool ShowsStatus() const { return files_.showStatus; }
    // Shows the status, whatever the command line says: a console that shows progress.
    void ShowStatus(bool show) { files_.showStatus = show; }
    // The folder the run takes relative paths in: its host's, which is not this process's own
    // when the host is on the bus. "" for this process's working folder.
    void SetFolder(const QString& folder) { files_.folder = PathBytes(folder); }

    // The run's captions and messages in the current language.
    virtual void LoadTexts() = 0;
    // Decides the mode and, for playback, takes the files and what else the command line
    // says.
    virtual Mode FromCommandLine(const QString& commandLine) = 0;
    // Operator mode, once the dialog shows: what the run asks of the host before the operator
    // may start. Operator, or End after an error has been shown, or Gone.
    virtual Mode AwaitOperator() { return Mode::Operator; }
    // Checks the text of the window's boxes, in the window's order, before a run: nothing
    // when the run may go on.
    virtual std::optional<Outcome> Check(const QStringList& boxes) = 0;
    // Reads, writes or sends; after an operator run, hands the instruction to the host when
    // `insertInstruction` is set.
    virtual Outcome Run(bool insertInstruction) = 0;

    // What the last run that wrote or sent its points did; nothing before one.
    const std::optional<Receipt>& LastReceipt() const { return receipt_; }

protected:
    CommandRun(CommandDialogue& dialogue, FileContext files)
        : dialogue_(dialogue),
          gone_(files.ui, dialogue),
          files_{files.points, gone_, files.showStatus, files.folder} {}

    // The dialogue's questions; each throws CommandGone when the command went meanwhile.
    bool HostInches();
    double ProbeDiameter();
    void AskUnits(bool& fileInches, const QString& fileName);
    void Message(const QString& text, int style, const QString& title);
    bool SendCommand(const QString& command);
    void SaveInstruction(const QString& instruction);
    // Reads or writes a file by its extension, serving the window meanwhile: false when it
    // failed (and was reported); throws CommandGone as the questions do.
    bool Read(const ReadRequest& request);
    // True when `path` can be opened for reading; else the reader's report is shown.
    bool CanOpen(const QString& path);
    // True when the file `path` of `format` records its units: nobody is asked for them, and
    // no instruction names them.
    bool StatesUnits(const FileFormat& format, const QString& path) const;
    bool Write(WriteRequest request);
    void ThrowIfGone() const;

    // A run's receipt: begun before its first read; each read adds its source, a write or
    // NoteSent the points delivered. Delivering shows it to the operator (when `show`) in the
    // status window titled `caption`, gives it to the host's log, and writes it as JSON where
    // the setting ReceiptFile names a file.
    void BeginReceipt(const QString& command);
    void NoteSent(int32_t sent, const QString& array, bool inches, WrittenNumbers form);
    // A read that writes nothing: the receipt spans the points read, in `inches`.
    void NoteRead(bool inches);
    void DeliverReceipt(const QString& caption, bool show = true);

    // Runs a step that decides the mode: a host error is shown and ends the command.
    template <class Step>
    Mode Decide(Step&& step) {
        return Guard(Mode::Gone, [&] {
            try {
                return step();
            } catch (const HostError& e) {
                return Fail(HostErrorText(e));
            }
        });
    }
    // Runs a check or a run: a host error is reported and ends the command.
    template <class Step>
    Outcome Carry(Step&& step) {
        return Guard(Outcome{Outcome::Kind::Gone}, [&] {
            try {
                return step();
            } catch (const HostError& e) {
                ThrowIfGone();
                ReportHostError(e);
                return Outcome{Outcome::Kind::End};
            }
        });
    }
    template <class Result, class Step>
    static Result Guard(Result gone, Step&& step) {
        try {
            return step();
        } catch (const CommandGone&) {
            return gone;
        }
    }

    // Shows `text` with the message box's default style and title, then ends the command.
    Mode Fail(const QString& text);
    // Refuses an instruction the command cannot carry out: a critical message quotes it ("AG
    // Tervane." `className`, a blank, `commandLine`), says what is wrong (`reason`) and the
    // form it takes (text `formId`), then the command ends.
    Mode Refuse(const QString& className, const QString& commandLine, const QString& reason,
                int32_t formId, const QString& title);
    // A failed check or run: back to `box` for the operator, or the end of a playback.
    Outcome Fix(int box = Outcome::kNoBox) const;
    // Hands `instruction` to the host when every path is recordable; else says why not.
    void Record(const QString& instruction, const QStringList& paths, const QString& title);

    // How a host error reads in a message, and how a run reports one.
    virtual QString HostErrorText(const HostError& e) const { return e.Text(); }
    virtual void ReportHostError(const HostError& e);

    CommandDialogue& dialogue_;
    GoneCheckingUi gone_;
    FileContext files_;

private:
    std::optional<Receipt> receipt_;
};

}  // namespace tervane
