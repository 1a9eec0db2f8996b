// The base of the conversion commands' windows: the members every command form has, and the
// answers to its run's questions through the agent.
#pragma once

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "CommandDialogue.h"
#include "CommandForm.h"
#include "CommandRun.h"
#include "FileDialogs.h"
#include "HostInterfaces.h"

class QAbstractButton;
class QCheckBox;
class QPushButton;
class QEvent;
class QLineEdit;
class QResizeEvent;

namespace tervane {

class Agent;

class CommandWindow : public CommandForm, public CommandDialogue {
    Q_OBJECT
public:
    // `formName` is the source of the errors the window raises ("frmOutputTo").
    CommandWindow(const QString& formName, const Services& services);

    // Keeps the agent, its common-data object and the command line.
    void Start(tervane::Agent* agent, const QString& commandLine) override;
    // The point set and the status window a run of this window reads and writes with.
    FileContext Files() const;

    bool HostInches() override;
    double ProbeDiameter() override;
    void AskUnits(bool& fileInches, const QString& fileName) override;
    void Message(const QString& text, int style, const QString& title) override;
    bool SendCommand(const QString& command) override;
    void CancelCommand() override;
    void SaveInstruction(const QString& instruction) override;
    void Note(const QString& text) override;
    bool Gone() override;

    // The controls every command window has; each window makes and places them.
    QCheckBox* chkInsertPartProg = nullptr;
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdHelp = nullptr;
    QPushButton* cmdPost = nullptr;  // hidden: its queued click starts the command's work

protected:
    void OnUnload() override;
    // Puts the window in the middle of the screen.
    void Centre();
    // The window's designed size, in twips: its first and smallest size. It may grow; then
    // the widgets `Widen` names grow with it and those `KeepRight` names move with its right
    // edge.
    void SetDesignedSize(int widthTwips, int heightTwips);
    void Widen(std::initializer_list<QWidget*> widgets);
    void KeepRight(std::initializer_list<QWidget*> widgets);
    void resizeEvent(QResizeEvent* event) override;
    // Places the widgets `Widen` and `KeepRight` name for a window `width` pixels wide.
    void PlaceForWidth(int width);
    // Widens the design where the loaded texts need more room than it gives them.
    void FitDesignToTexts();
    // Left of the screen's edge, out of sight until the operator gets the dialog.
    void PutOutOfSight();
    // Shows the file dialog of `request` preset with `box`'s name; the file chosen fills the
    // box and is returned. Nothing when the operator cancelled or the window went meanwhile.
    std::optional<QString> BrowseInto(QLineEdit* box, FileDialogRequest request);
    // `text` as an absolute path: a name without a folder is taken in the host's folder, so
    // that the run and the instruction name the file the operator means wherever they run.
    // The file dialog opens in the folder last browsed, else the host's.
    QString AbsolutePath(const QString& text) const;
    // Cancel unloads the window; Help and F1 open its help topic.
    void ConnectCancelAndHelp(QAbstractButton* cancel, QAbstractButton* help);
    // The click queued at Start, once the dialog has settled: the texts, the command line's
    // mode; for an operator the dialog (ShowDialog), for playback the files in the boxes and a
    // click of OK queued; End ends the command.
    void cmdPost_Click();
    // The window's texts and its run's in the current language.
    virtual void LoadTexts() = 0;
    // Operator mode: shows the dialog and waits for what the run asks before the operator may
    // start; gives the mode after that.
    virtual CommandMode ShowDialog() = 0;
    // Playback: the boxes take the files of the instruction.
    virtual void FillBoxes() = 0;
    // What the clicks work with, once the window has made its controls: the run, the boxes in
    // the order its check takes them, and whether the dialog shows again once an operator's
    // run has finished. Connects Post, OK, Cancel, Help and F1.
    struct RunParts {
        CommandRun* run;
        QList<QLineEdit*> boxes;
        bool showWhenDone;
    };
    void SetRunParts(RunParts parts);
    // The OK click of every command window: the boxes taken, the run's check, the dialog
    // hidden while the run goes, then what the outcome asks.
    void cmdOk_Click();
    // Before the check of an operator's run: puts the boxes' text into the run.
    virtual void TakeBoxes() = 0;
    // Enables OK when the boxes allow a run.
    virtual void UpdateOkButton() = 0;
    // Makes the text of each box absolute, before an operator's run.
    void MakeAbsolute(const QList<QLineEdit*>& boxes);
    // A focus event within the window, not one made by switching windows or opening a popup:
    // what a box's LostFocus means.
    static bool WithinWindow(const QEvent* event);

private:
    // Does what a check's or a run's outcome asks of the window.
    void Follow(const Outcome& outcome);
    std::shared_ptr<ICommonData> RequireCommonData() const;
    tervane::Agent* RequireAgent() const;

    RunParts parts_{};
    int designedWidth_ = 0;
    std::vector<std::pair<QWidget*, QRect>> widened_, keptRight_;
    QString formName_;
    QString lastFolder_;  // the folder of the last file chosen in a file dialog
};

}  // namespace tervane
