/*
 * Builds the import dialog and keeps its controls and the run object in step. The constructor lays
 * out the controls, hands the run and the file box to the base class and queues the hidden
 * button's click, after which the base class loads the texts and picks operator mode or playback.
 * The file name reaches the run when the box loses the focus, after browsing and again before the
 * check, while the array choice reaches it through one radio button's toggle. An event filter
 * steers the Tab key and turns a double-click on the box into browsing.
 */
#include "frmImport.h"

#include <QCheckBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "FileDialogs.h"
#include "FileServices.h"
#include "FormSetup.h"
#include "ScanFormats.h"
#include "StringRes.h"
#include "TextIds.h"

namespace tervane {

frmImport::frmImport(const Services& services)
    : CommandWindow(QStringLiteral("frmImport"), services), run_(*this, Files()) {
    setWindowTitle(QStringLiteral("[Import Scan Data]"));
    // At 96 dots per inch a pixel is 15 twips, so this design is 342 by 199 pixels.
    SetDesignedSize(5130, 2985);

    fraImportFile =
        PlaceInTwips(new QGroupBox(QStringLiteral("[Import File]"), this), 240, 240, 3375, 855);
    txtImportFile = PlaceInTwips(new QLineEdit(fraImportFile), 120, 360, 3135, 285);
    txtImportFile->setToolTip(QStringLiteral("[Double-Click to Select]"));
    fraSumArray = PlaceInTwips(new QGroupBox(QStringLiteral("[Summation Array]"), this), 240, 1200,
                               3375, 855);
    optInternal = PlaceInTwips(new QRadioButton(QStringLiteral("[Internal]"), fraSumArray), 120,
                               360, 1500, 315);
    optUsers = PlaceInTwips(new QRadioButton(QStringLiteral("[Users]"), fraSumArray), 1740, 360,
                            1500, 315);
    // Agrees with the run, whose InternalArray starts false; the toggle handler is connected
    // further down and plays no part here.
    optUsers->setChecked(true);
    chkInsertPartProg = PlaceInTwips(
        new QCheckBox(QStringLiteral("[Insert into part program]"), this), 240, 2280, 4695, 375);
    cmdOk = PlaceInTwips(new QPushButton(QStringLiteral("[OK]"), this), 3840, 240, 1095, 375);
    cmdOk->setEnabled(false);
    cmdOk->setDefault(true);
    cmdCancel =
        PlaceInTwips(new QPushButton(QStringLiteral("[Cancel]"), this), 3840, 720, 1095, 375);
    cmdHelp = PlaceInTwips(new QPushButton(QStringLiteral("[Help]"), this), 3840, 1200, 1095, 375);
    cmdPost = PlaceInTwips(new QPushButton(QStringLiteral("Post"), this), 3840, 1680, 1095, 375);
    cmdPost->setVisible(false);

    // A wider window gives the paths room; the buttons stay at its right edge.
    Widen({fraImportFile, txtImportFile, chkInsertPartProg});
    KeepRight({cmdOk, cmdCancel, cmdHelp, cmdPost});
    // The file box must stay first in the list: ImportRun::Check looks it up as kFileBox, which is
    // 0.
    SetRunParts({&run_, {txtImportFile}, true});
    // One connection covers both options: they share a parent and exclude each other, so choosing
    // Users unchecks Internal and sends false.
    connect(optInternal, &QRadioButton::toggled, this,
            [this](bool checked) { run_.InternalArray = checked; });
    txtImportFile->installEventFilter(this);
    optInternal->installEventFilter(this);
    optUsers->installEventFilter(this);

    // Load.
    SetFormFonts(this);
    PutOutOfSight();
    PostClick(cmdPost);
}

frmImport::~frmImport() = default;

void frmImport::LoadTexts() {
    run_.LoadTexts();
    setWindowTitle(GetResString(ids::kImportCaption));
    fraImportFile->setTitle(GetResString(ids::kImportFileFrame));
    txtImportFile->setToolTip(GetResString(ids::kFileBoxTip));
    fraSumArray->setTitle(GetResString(ids::kImportArrayFrame));
    optInternal->setText(GetResString(ids::kImportInternalArray));
    optUsers->setText(GetResString(ids::kImportUserArray));
    chkInsertPartProg->setText(GetResString(ids::kInsertIntoPartProgram));
    cmdOk->setText(GetResString(ids::kButtonOk));
    cmdCancel->setText(GetResString(ids::kButtonCancel));
    cmdHelp->setText(GetResString(ids::kButtonHelp));
}

bool frmImport::eventFilter(QObject* watched, QEvent* event) {
    if (watched == optInternal || watched == optUsers) {
        // Tab enters the array choice at the option chosen, and leaves it from there.
        auto* option = static_cast<QRadioButton*>(watched);
        QRadioButton* other = option == optInternal ? optUsers : optInternal;
        if (event->type() == QEvent::FocusOut) {
            // Qt sends the old widget's FocusOut before the new one's FocusIn, so the next option
            // entered can tell which was left last.
            leftOption_ = option;
        } else if (event->type() == QEvent::FocusIn && !option->isChecked()) {
            // A mouse click or an arrow key must be able to land on the option not chosen, so only
            // Tab and Backtab are redirected.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) {
                const bool fromChoice = leftOption_ == other;
                // Queued because the focus change is still under way here. The origin is worked
                // out beforehand, as later focus events alter leftOption_.
                QMetaObject::invokeMethod(
                    this,
                    [this, other, reason, fromChoice] {
                        // With Internal chosen, Tab from it reaches Users and is passed on to the
                        // next control. With Users chosen, a first Tab from the file box reaches
                        // Internal and is sent to Users.
                        if (fromChoice) {
                            focusNextPrevChild(reason == Qt::TabFocusReason);
                        } else {
                            other->setFocus(reason);
                        }
                    },
                    Qt::QueuedConnection);
            }
        }
    }
    if (watched == txtImportFile) {
        if (event->type() == QEvent::FocusOut && WithinWindow(event)) {
            txtImportFile_LostFocus();
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            Browse();
            // Consumed, or the line edit would also select the word under the mouse.
            return true;
        }
    }
    return CommandWindow::eventFilter(watched, event);
}

// An emptied box leaves the run's earlier name in place, but OK goes by the box's text and is
// disabled.
void frmImport::txtImportFile_LostFocus() {
    if (!txtImportFile->text().isEmpty()) {
        run_.ImportFile = txtImportFile->text();
    }
    UpdateOkButton();
}

void frmImport::Browse() {
    FileDialogRequest request;
    request.filter = WithAllFiles(ScanFormatFilter(), false);
    request.flags = kFileMustExist | kHideReadOnly;
    if (const std::optional<QString> chosen = BrowseInto(txtImportFile, request)) {
        run_.ImportFile = *chosen;
        // OK has to be enabled first, since a disabled button cannot take the focus.
        cmdOk->setEnabled(true);
        cmdOk->setFocus();
    }
}

// Returns without waiting, as an import has nothing to ask before the operator clicks OK.
CommandMode frmImport::ShowDialog() {
    show();
    return CommandMode::Operator;
}

void frmImport::FillBoxes() {
    txtImportFile->setText(run_.ImportFile);
    (run_.InternalArray ? optInternal : optUsers)->setChecked(true);
}

// Needed although losing the focus does the same: Enter can press the default button while the
// focus is still in the box. The array needs no such step.
void frmImport::TakeBoxes() {
    if (!txtImportFile->text().isEmpty()) {
        run_.ImportFile = txtImportFile->text();
    }
}

void frmImport::UpdateOkButton() {
    cmdOk->setEnabled(!txtImportFile->text().isEmpty());
}

}  // namespace tervane
