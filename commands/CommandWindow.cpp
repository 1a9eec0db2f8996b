/*
 * Takes a command window from its queued start to its end and answers its run's questions through
 * the agent. SetRunParts connects the buttons and must come before the first click. cmdPost_Click
 * asks the run for its mode, and then either the operator presses OK or a playback queues that
 * click itself. cmdOk_Click checks and runs, and Follow turns the outcome into showing, retrying
 * or ending. Dialogs and host commands can let the window be unloaded while they wait, so handlers
 * look at IsUnloaded or a Gone result before they touch it again.
 */
#include "CommandWindow.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QVariant>

#include <algorithm>

#include "Agent.h"
#include "FormSetup.h"
#include "HelpKeys.h"
#include "MessageBox.h"
#include "PointSet.h"
#include "UnitsQuestion.h"
#include "WorkGate.h"

namespace tervane {

CommandWindow::CommandWindow(const QString& formName, const Services& services)
    : CommandForm(services), formName_(formName) {
    setObjectName(formName);
    // A fixed dialog with a title and a close box only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
}

FileContext CommandWindow::Files() const {
    return FileContext{Scan(), FormServices().Ui()};
}

void CommandWindow::Start(tervane::Agent* agent, const QString& commandLine) {
    KeepAgent(agent, commandLine);
}

void CommandWindow::OnUnload() {
    EndCommand();
}

void CommandWindow::Centre() {
    CentreOnScreen(this);
}

void CommandWindow::SetDesignedSize(int widthTwips, int heightTwips) {
    const QSize designed(TwipsToPixels(widthTwips, this), TwipsToPixels(heightTwips, this));
    // Set before the size changes, because a resize event places the widgets by their distance
    // from this width.
    designedWidth_ = designed.width();
    setMinimumSize(designed);
    resize(designed);
}

// The geometry is recorded as it stands at this call, so the widgets must already have their
// designed places.
void CommandWindow::Widen(std::initializer_list<QWidget*> widgets) {
    for (QWidget* widget : widgets) {
        widened_.emplace_back(widget, widget->geometry());
    }
}

void CommandWindow::KeepRight(std::initializer_list<QWidget*> widgets) {
    for (QWidget* widget : widgets) {
        keptRight_.emplace_back(widget, widget->geometry());
    }
}

void CommandWindow::FitDesignToTexts() {
    // Fitted at the designed size, which then becomes what the texts need.
    PlaceForWidth(designedWidth_);
    resize(designedWidth_, height());
    // The wider design becomes the new base: 400 pixels and 30 more for the texts give 430, and
    // the places recorded below belong to that width. A window later 450 wide then grows its
    // widgets by 20, not 50.
    designedWidth_ += FitTexts(this);
    for (auto& [widget, designed] : widened_) {
        designed = widget->geometry();
    }
    for (auto& [widget, designed] : keptRight_) {
        designed = widget->geometry();
    }
}

// Places are worked out from the recorded geometry, not the current one, so repeated resizing does
// not add up. With a design of 400, a width of 460 gives 60 and a width of 380 gives 0.
void CommandWindow::PlaceForWidth(int width) {
    const int grown = std::max(0, width - designedWidth_);
    for (const auto& [widget, designed] : widened_) {
        widget->setGeometry(designed.adjusted(0, 0, grown, 0));
    }
    for (const auto& [widget, designed] : keptRight_) {
        widget->move(designed.topLeft() + QPoint(grown, 0));
    }
}

void CommandWindow::resizeEvent(QResizeEvent* event) {
    CommandForm::resizeEvent(event);
    PlaceForWidth(width());
}

void CommandWindow::PutOutOfSight() {
    move(-width(), y());
}

std::optional<QString> CommandWindow::BrowseInto(QLineEdit* box, FileDialogRequest request) {
    HandlerScope scope(this);
    // The box's text and the folder replace whatever the caller put in these two fields.
    request.fileName = box->text();
    request.folder = lastFolder_.isEmpty() ? HostFolder() : lastFolder_;
    const std::optional<QString> chosen = FormServices().Files().Show(this, request);
    // IsUnloaded is asked first, since the window can go while the dialog is open and the box must
    // then be left alone.
    if (IsUnloaded() || !chosen || chosen->isEmpty()) {
        return std::nullopt;  // cancelled: the box keeps its text
    }
    box->setText(*chosen);
    lastFolder_ = QFileInfo(*chosen).absolutePath();
    return chosen;
}

QString CommandWindow::AbsolutePath(const QString& text) const {
    // A path typed with blanks around it stays as typed, so that the report names it as such.
    if (text.trimmed().isEmpty() || QDir::isAbsolutePath(text.trimmed())) {
        return text;
    }
    // With the host folder C:/Parts, "a.csv" becomes "C:/Parts/a.csv". Blanks are ignored in the
    // tests above but kept in the result.
    return QDir(HostFolder()).absoluteFilePath(text);
}

void CommandWindow::MakeAbsolute(const QList<QLineEdit*>& boxes) {
    for (QLineEdit* box : boxes) {
        const QString absolute = AbsolutePath(box->text());
        // Setting even the same text would move the cursor and clear the box's undo history.
        if (absolute != box->text()) {
            box->setText(absolute);
        }
    }
}

void CommandWindow::ConnectCancelAndHelp(QAbstractButton* cancel, QAbstractButton* help) {
    connect(cancel, &QAbstractButton::clicked, this, &CommandWindow::Unload);
    connect(help, &QAbstractButton::clicked, this, [this] { OpenHelp(this, HelpContextID); });
    AddHelpKey(this, [this] { return HelpContextID; });
}

void CommandWindow::cmdPost_Click() {
    HandlerScope scope(this);
    if (IsUnloaded()) {
        return;
    }
    // The texts must be loaded before the fit, which measures them.
    LoadTexts();
    FitDesignToTexts();
    if (CommandLine.isEmpty()) {
        Centre();
    }
    CommandMode mode = parts_.run->FromCommandLine(CommandLine);
    if (mode == CommandMode::Operator) {
        // ShowDialog's answer replaces the mode, so an error shown while the dialog prepares can
        // still end the command below.
        mode = ShowDialog();
    }
    switch (mode) {
        case CommandMode::Playback:
            // The boxes come first because cmdOk_Click reads the files to check from them. The
            // click is queued, so this handler finishes before the run starts.
            FillBoxes();
            PostClick(cmdOk);
            break;
        case CommandMode::End:
            EndCommand();
            break;
        case CommandMode::Operator:
        case CommandMode::Gone:
            break;
    }
}

// Meant for one call per window: a second would connect the buttons again and each click would act
// twice. The run must outlive the clicks, which use it without a test for null.
void CommandWindow::SetRunParts(RunParts parts) {
    parts_ = std::move(parts);
    // OK follows the boxes at every change: a format that fills the output box, a browse.
    for (QLineEdit* box : parts_.boxes) {
        // textChanged also reports text set by code, which textEdited would not.
        connect(box, &QLineEdit::textChanged, this, [this] { UpdateOkButton(); });
    }
    connect(cmdOk, &QAbstractButton::clicked, this, &CommandWindow::cmdOk_Click);
    connect(cmdPost, &QAbstractButton::clicked, this, &CommandWindow::cmdPost_Click);
    ConnectCancelAndHelp(cmdCancel, cmdHelp);
}

void CommandWindow::cmdOk_Click() {
    HandlerScope scope(this);
    if (IsUnloaded()) {
        return;
    }
    CommandRun& run = *parts_.run;
    // A played instruction's relative paths name files in the host's folder. The process's
    // working folder stays as it is: other commands run meanwhile.
    run.SetFolder(Agent ? Agent->HostFolder() : QString());
    if (run.Interactive) {
        // The boxes as they stand, made absolute for the run and the instruction alike: Enter
        // may press OK before a box has lost the focus.
        MakeAbsolute(parts_.boxes);
        TakeBoxes();
    }
    QStringList texts;
    // The order of the list is what gives Outcome::box its meaning: box 1 is the second text here
    // and the second box in Follow.
    for (const QLineEdit* box : parts_.boxes) {
        texts << box->text();
    }
    // A failed check returns before the window is hidden, so an operator keeps the dialog in view.
    if (const std::optional<Outcome> failed = run.Check(texts)) {
        return Follow(*failed);
    }
    hide();
    Follow(run.Run(chkInsertPartProg->isChecked()));
}

void CommandWindow::Follow(const Outcome& outcome) {
    switch (outcome.kind) {
        case Outcome::Kind::Fix:
            // A run that failed had the window hidden; after a failed check this changes nothing.
            show();
            UpdateOkButton();
            if (outcome.box != Outcome::kNoBox) {
                // Only the box to correct shows a selection.
                for (QLineEdit* box : parts_.boxes) {
                    box->deselect();
                }
                // The index must lie within the list, as value() gives null for one outside it.
                parts_.boxes.value(outcome.box)->setFocus();
            }
            break;
        case Outcome::Kind::Done:
            if (parts_.showWhenDone && parts_.run->Interactive) {
                show();
            }
            EndCommand();
            break;
        case Outcome::Kind::End:
            EndCommand();
            break;
        case Outcome::Kind::Wait: {
            QAbstractButton* ok = cmdOk;
            // The retry is a new OK click, so the boxes are taken and checked again once the gate
            // is free.
            RunGate().WhenFree(this, [ok] { PostClick(ok); });
            break;
        }
        case Outcome::Kind::Gone:
            break;
    }
}

// The event must be a focus event, since the cast does not check it.
bool CommandWindow::WithinWindow(const QEvent* event) {
    const Qt::FocusReason reason = static_cast<const QFocusEvent*>(event)->reason();
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

// Throws rather than returning null, so callers can use the result directly and the run reports
// the error. The shared pointer keeps the object alive for the length of the call.
std::shared_ptr<ICommonData> CommandWindow::RequireCommonData() const {
    if (!CommonData) {
        throw HostError{kErrObjectNotSet, formName_,
                        QStringLiteral("The host's common data object is not available")};
    }
    return CommonData;
}

tervane::Agent* CommandWindow::RequireAgent() const {
    if (!Agent) {
        throw HostError{kErrObjectNotSet, formName_, QStringLiteral("The agent is gone")};
    }
    return Agent;
}

bool CommandWindow::HostInches() {
    return RequireCommonData()->Inches();
}

double CommandWindow::ProbeDiameter() {
    RequireAgent()->InternalSendCommand(QStringLiteral("PR"));
    // The value is read after the send has returned, since the host reports it in answer to that
    // command. If the window went meanwhile, 0 is returned without touching the common data, and
    // the run's own check discards it.
    return IsUnloaded() ? 0 : RequireCommonData()->s7();
}

void CommandWindow::AskUnits(bool& fileInches, const QString& fileName) {
    FormServices().Units().Invoke(fileInches, fileName, this);
}

void CommandWindow::Message(const QString& text, int style, const QString& title) {
    ShowMessage(text, style, title);
}

bool CommandWindow::SendCommand(const QString& command) {
    return RequireAgent()->InternalSendCommand(command);
}

void CommandWindow::CancelCommand() {
    // Unlike a send, a cancel without an agent is no error: there is nothing left to stop.
    if (Agent) {
        Agent->InternalCancelCommand();
    }
}

bool CommandWindow::Gone() {
    // The order matters: the agent is asked whether the command has ended only after it is known
    // to exist.
    return IsUnloaded() || !Agent || Agent->CommandEnded();
}

void CommandWindow::Note(const QString& text) {
    RequireAgent()->NoteToHost(text);
}

void CommandWindow::SaveInstruction(const QString& instruction) {
    // The first value is made a 16-bit integer explicitly; a plain 2 would be stored as an int.
    RequireAgent()->InternalLoadAccumulator(
        QVariantList{QVariant::fromValue<qint16>(2), instruction});
}

}  // namespace tervane
