/*
 * Runs a modeless search dialog whose text, options and last match live in the shared FindState,
 * so they outlast the dialog itself. Start creates or rebinds the single dialog; edits go straight
 * into the state, and Search reads them from there, hands the work to the bound viewer and stores
 * the offset it gets back. Because a search can show a modal message, the viewer may vanish or the
 * dialog may be closed before Search returns, so deletion is deferred and the viewer pointer is
 * tested again.
 */
#include "frmFind.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "FindState.h"
#include "FormSetup.h"
#include "HelpIds.h"
#include "HelpKeys.h"
#include "MessageBox.h"
#include "ModalWindows.h"
#include "StringRes.h"
#include "TextDocument.h"
#include "TextIds.h"
#include "TextView.h"
#include "frmFileViewer.h"

namespace tervane {
namespace {

// The QPointer empties itself when the dialog is destroyed, so no code has to clear it and the
// next Start builds a new dialog.
QPointer<frmFind>& Instance() {
    static QPointer<frmFind> instance;
    return instance;
}

}  // namespace

frmFind* frmFind::Current() {
    return Instance();
}

frmFind* frmFind::Start(frmFileViewer* viewer) {
    FindState& state = TheFindState();
    frmFind* dialog = Instance();
    if (!dialog) {
        dialog = new frmFind();
        Instance() = dialog;
        // The first search of a dialog starts at the very first character.
        state.lastFound = -1;
    } else if (dialog->Viewer != viewer) {
        // An offset into the former viewer's text means nothing in this one. Rebinding to the same
        // viewer keeps the offset, so searching goes on from there.
        state.lastFound = -1;
    }
    dialog->Viewer = viewer;
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return dialog;
}

frmFind::frmFind() {
    setObjectName(QStringLiteral("frmFind"));
    setWindowTitle(GetResString(ids::kFindCaption));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // Wide enough for the German texts, the longest the libraries hold.
    setFixedSize(TwipsToPixels(5895, this), TwipsToPixels(1500, this));

    lblFindWhat = PlaceInTwips(new QLabel(GetResString(ids::kFindWhat), this), 120, 180, 1335, 255);
    txtFindWhat = PlaceInTwips(new QLineEdit(this), 1500, 120, 2655, 315);
    txtFindWhat->setToolTip(GetResString(ids::kFileBoxTip));
    lblFindWhat->setBuddy(txtFindWhat);  // its mnemonic goes to the box
    chkFindOption[0] =
        PlaceInTwips(new QCheckBox(GetResString(ids::kFindWholeWord), this), 120, 600, 3800, 315);
    chkFindOption[1] =
        PlaceInTwips(new QCheckBox(GetResString(ids::kFindMatchCase), this), 120, 960, 3800, 315);
    cmdFindNext = PlaceInTwips(new QPushButton(GetResString(ids::kFindNextButton), this), 4320, 120,
                               1455, 375);
    cmdCancel =
        PlaceInTwips(new QPushButton(GetResString(ids::kButtonCancel), this), 4320, 600, 1455, 375);
    // Enter in the box searches by itself (and is taken there); Enter on Find Next, which has
    // the focus after that, presses it again.
    cmdFindNext->setAutoDefault(true);
    // Push buttons in a QDialog are auto-default unless told otherwise; left so, Cancel would act
    // on Enter while it has the focus.
    cmdCancel->setAutoDefault(false);

    // The dialog shows what the searches will use.
    const FindState& state = TheFindState();
    txtFindWhat->setText(state.text);
    chkFindOption[0]->setChecked(state.wholeWord);
    chkFindOption[1]->setChecked(state.matchCase);

    connect(txtFindWhat, &QLineEdit::textChanged, this,
            [](const QString& text) { TheFindState().text = text; });
    connect(chkFindOption[0], &QCheckBox::toggled, this,
            [](bool on) { TheFindState().wholeWord = on; });
    connect(chkFindOption[1], &QCheckBox::toggled, this,
            [](bool on) { TheFindState().matchCase = on; });
    connect(cmdFindNext, &QPushButton::clicked, this, &frmFind::Search);
    // Unbinding first makes any later Search return at once.
    connect(cmdCancel, &QPushButton::clicked, this, [this] {
        Viewer = nullptr;
        close();
    });
    txtFindWhat->installEventFilter(this);
    AddHelpKey(this, [] { return int32_t{help::kViewer}; });

    SetFormFonts(this);
    FitTexts(this);
    CentreOnScreen(this);
}

void frmFind::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    // A spontaneous hide comes from the window system, such as minimizing, and must not delete the
    // dialog.
    if (!event->spontaneous()) {
        deleteGuard_.Request();
    }
}

bool frmFind::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txtFindWhat && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Search holds its own scope, but that ends on return; this outer one keeps the dialog
            // and its button alive for the focus change below.
            const DeferredDelete::Scope scope(deleteGuard_);
            Search();
            if (TheFindState().lastLine > 0) {
                cmdFindNext->setFocus();
            }
            // Swallows the key; passed on, it would reach QDialog, which would press the default
            // button and search again.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmFind::Search() {
    if (!Viewer) {
        return;  // the viewer has closed: nothing to search
    }
    const DeferredDelete::Scope scope(deleteGuard_);
    FindState& state = TheFindState();
    // The viewer's boxes: the viewer's end closes them.
    const ModalOwnerScope owner(Viewer);
    if (state.text.isEmpty()) {
        ShowMessage(GetResString(ids::kFindEmpty), kInformation, windowTitle());
        // The viewer may have closed while the message was up.
        if (Viewer) {
            txtFindWhat->setFocus();
        }
        return;
    }
    // A match at 40 makes the next search start at 41; a failed one stores -1, so the next starts
    // at 0.
    state.lastFound = Viewer->FindAround(state.text, state.lastFound + 1, state.Options());
    if (state.lastFound >= 0 && Viewer) {
        state.lastLine = Viewer->RichTextBox1->Document()->LineOf(state.lastFound);
    }
}

}  // namespace tervane
