/*
 * Builds the merge window and keeps its three file boxes in step with run_, which holds the file
 * names and does the merging. The constructor sets placeholder texts that LoadTexts later
 * replaces, then hands the run and its boxes to the base window. From then on eventFilter passes
 * focus changes to Box_LostFocus and double-clicks to Browse, and either of them can store a name
 * in run_ and re-evaluate OK. FillBoxes and TakeBoxes copy all three names at once, out of run_
 * and back into it.
 */
#include "frmAppend.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <string>

#include "FileDialogs.h"
#include "FileServices.h"
#include "FormSetup.h"
#include "ScanFormats.h"
#include "StringRes.h"
#include "TextIds.h"

namespace tervane {
namespace {

// The label ends at 60 + 375 = 435 twips, 45 short of the box at 480, and right alignment puts the
// caption next to that box. `frame` becomes the parent, so it owns the label and `top` counts from
// its upper edge.
QLabel* FileLabel(const char* caption, QWidget* frame, int top) {
    auto* label = PlaceInTwips(new QLabel(QString::fromLatin1(caption), frame), 60, top, 375, 255);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

}  // namespace

frmAppend::frmAppend(const Services& services)
    : CommandWindow(QStringLiteral("frmAppend"), services), run_(*this, Files()) {
    setWindowTitle(QStringLiteral("[Merge Files]"));
    SetDesignedSize(5130, 3195);

    fraInputFile =
        PlaceInTwips(new QGroupBox(QStringLiteral("[Source Files]"), this), 240, 240, 3375, 1215);
    lblFile[0] = FileLabel("[A:]", fraInputFile, 420);
    txtFileA = PlaceInTwips(new QLineEdit(fraInputFile), 480, 360, 2655, 285);
    lblFile[1] = FileLabel("[B:]", fraInputFile, 780);
    txtFileB = PlaceInTwips(new QLineEdit(fraInputFile), 480, 720, 2655, 285);
    fraResultFile = PlaceInTwips(new QGroupBox(QStringLiteral("[Destination File]"), this), 240,
                                 1680, 3375, 855);
    lblFile[2] = FileLabel("[C:]", fraResultFile, 420);
    txtFileC = PlaceInTwips(new QLineEdit(fraResultFile), 480, 360, 2655, 285);
    // Each label's mnemonic goes to its box.
    lblFile[0]->setBuddy(txtFileA);
    lblFile[1]->setBuddy(txtFileB);
    lblFile[2]->setBuddy(txtFileC);
    // The buttons and chkInsertPartProg are inherited members, not declared in this class. They
    // have to exist before the tab order and layout calls below use them.
    cmdOk = PlaceInTwips(new QPushButton(QStringLiteral("[Ok]"), this), 3840, 240, 1095, 375);
    cmdOk->setEnabled(false);
    cmdOk->setDefault(true);
    cmdCancel =
        PlaceInTwips(new QPushButton(QStringLiteral("[Cancel]"), this), 3840, 720, 1095, 375);
    cmdHelp = PlaceInTwips(new QPushButton(QStringLiteral("[Help]"), this), 3840, 1200, 1095, 375);
    cmdPost = PlaceInTwips(new QPushButton(QStringLiteral("Post"), this), 3840, 2040, 1095, 375);
    cmdPost->setVisible(false);
    chkInsertPartProg = PlaceInTwips(
        new QCheckBox(QStringLiteral("[Insert into part program]"), this), 240, 2640, 4695, 375);

    // The filter goes in once all three boxes exist, because eventFilter compares the watched
    // object with each of them.
    for (QLineEdit* box : {txtFileA, txtFileB, txtFileC}) {
        box->setToolTip(QStringLiteral("[Double-Click to Select]"));
        box->installEventFilter(this);
    }
    // The boxes, the part-program box, then the buttons.
    setTabOrder(txtFileA, txtFileB);
    setTabOrder(txtFileB, txtFileC);
    setTabOrder(txtFileC, chkInsertPartProg);
    setTabOrder(chkInsertPartProg, cmdOk);
    setTabOrder(cmdOk, cmdCancel);
    setTabOrder(cmdCancel, cmdHelp);
    // A wider window gives the paths room; the buttons stay at its right edge.
    Widen({fraInputFile, fraResultFile, txtFileA, txtFileB, txtFileC, chkInsertPartProg});
    KeepRight({cmdOk, cmdCancel, cmdHelp, cmdPost});
    SetRunParts({&run_, {txtFileA, txtFileB, txtFileC}, true});

    // Load.
    SetFormFonts(this);
    PutOutOfSight();
    PostClick(cmdPost);
}

frmAppend::~frmAppend() = default;

void frmAppend::LoadTexts() {
    // The run loads first: the window title on the next line is read from it.
    run_.LoadTexts();
    setWindowTitle(run_.DialogTitle);
    fraInputFile->setTitle(GetResString(ids::kMergeSourceFrame));
    fraResultFile->setTitle(GetResString(ids::kMergeDestinationFrame));
    cmdOk->setText(GetResString(ids::kButtonOk));
    cmdCancel->setText(GetResString(ids::kButtonCancel));
    cmdHelp->setText(GetResString(ids::kButtonHelp));
    chkInsertPartProg->setText(GetResString(ids::kInsertIntoPartProgram));
    for (QLineEdit* box : {txtFileA, txtFileB, txtFileC}) {
        box->setToolTip(GetResString(ids::kFileBoxTip));
    }
    // Same order as lblFile: index 0 is A, 1 is B, 2 is C.
    const int labels[] = {ids::kMergeLabelA, ids::kMergeLabelB, ids::kMergeLabelC};
    for (int i = 0; i < 3; ++i) {
        lblFile[i]->setText(GetResString(labels[i]));
    }
}

// Gives a reference, so callers assign straight into run_. Whatever is neither A nor B maps to
// FileC, so pass only one of the three boxes.
QString& frmAppend::MemberOf(QLineEdit* box) {
    return box == txtFileA ? run_.FileA : box == txtFileB ? run_.FileB : run_.FileC;
}

bool frmAppend::eventFilter(QObject* watched, QEvent* event) {
    for (QLineEdit* box : {txtFileA, txtFileB, txtFileC}) {
        if (watched != box) {
            continue;
        }
        // Focus events are only observed: they still go on to the base class and the box below.
        if (event->type() == QEvent::FocusOut && WithinWindow(event)) {
            Box_LostFocus(box);
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            // Returning true ends the double-click here, so the box does not also select a word.
            Browse(box);
            return true;
        }
    }
    return CommandWindow::eventFilter(watched, event);
}

// An emptied box keeps the previous name in run_, but OK goes by the box texts and is disabled.
// TakeBoxes differs: it copies empty texts too.
void frmAppend::Box_LostFocus(QLineEdit* box) {
    if (!box->text().isEmpty()) {
        MemberOf(box) = box->text();
    }
    UpdateOkButton();
}

void frmAppend::UpdateOkButton() {
    cmdOk->setEnabled(MergeRun::BoxesReady(txtFileA->text(), txtFileB->text(), txtFileC->text()));
}

// A source must already exist, while the destination may be new and asks before replacing a file.
void frmAppend::Browse(QLineEdit* box) {
    FileDialogRequest request;
    request.filter = WithAllFiles(ScanFormatFilter(), false);
    if (box == txtFileC) {
        request.save = true;
        request.flags = kOverwritePrompt | kHideReadOnly;
        // Filter entries count from 1, so a path that matches no entry falls back to the first.
        filterIndex_ = std::max(1, FilterIndexOfPath(request.filter, box->text()));
    } else {
        request.flags = kFileMustExist | kHideReadOnly;
    }
    request.filterIndex = filterIndex_;
    // A cancelled dialog leaves the box and its member as they were.
    if (const std::optional<QString> chosen = BrowseInto(box, request)) {
        MemberOf(box) = *chosen;
        UpdateOkButton();
    }
}

CommandMode frmAppend::ShowDialog() {
    // Qt remembers a focus request made before show() and applies it when the window becomes
    // active.
    txtFileA->setFocus();
    show();
    return run_.AwaitOperator();
}

void frmAppend::FillBoxes() {
    txtFileA->setText(run_.FileA);
    txtFileB->setText(run_.FileB);
    txtFileC->setText(run_.FileC);
}

void frmAppend::TakeBoxes() {
    run_.FileA = txtFileA->text();
    run_.FileB = txtFileB->text();
    run_.FileC = txtFileC->text();
}

}  // namespace tervane
