/*
 * Builds the Output To window around an OutputToRun and keeps the two file boxes, the format list
 * and the buttons in step with it. Text put into a box reaches the run's file members through
 * textChanged, while eventFilter turns focus, mouse and key events of the boxes and the list into
 * completing, browsing or choosing a format. The output name can be derived from the input's, and
 * outputFollows_ remembers whether it still is. ShowDialog holds OK back through probePending_
 * until the host's probe question has been dealt with.
 */
#include "frmOutputTo.h"

#include <QCheckBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "FileDialogs.h"
#include "FileServices.h"
#include "FormSetup.h"
#include "ScanFormats.h"
#include "StringRes.h"
#include "TextIds.h"

namespace tervane {
namespace {

// Where the extension and the help text of a format list entry are kept.
constexpr int kExtensionRole = Qt::UserRole;
constexpr int kHelpTextRole = Qt::UserRole + 1;

// Where the file name of `path` starts: after its last folder separator.
qsizetype NameStart(const QString& path) {
    // Without a slash lastIndexOf gives -1, so the name starts at 0; "/a/b.csv" gives 3.
    return path.lastIndexOf(u'/') + 1;
}

}  // namespace

// The base is constructed before run_, so Files() can be called here, and the run gets this window
// as the dialogue it asks through.
frmOutputTo::frmOutputTo(const Services& services)
    : CommandWindow(QStringLiteral("frmOutputTo"), services), run_(*this, Files()) {
    // The bracketed texts stand only until LoadTexts puts in those of the current language.
    setWindowTitle(QStringLiteral("[Output To]"));
    SetDesignedSize(5130, 3735);

    lblInput = PlaceInTwips(new QLabel(QStringLiteral("[Input File:]"), this), 240, 120, 1755, 255);
    txtInput = PlaceInTwips(new QLineEdit(this), 240, 420, 3195, 315);
    txtInput->setToolTip(QStringLiteral("[Double-Click to Select]"));
    lblOutput =
        PlaceInTwips(new QLabel(QStringLiteral("[Output File:]"), this), 240, 900, 1755, 255);
    txtOutput = PlaceInTwips(new QLineEdit(this), 240, 1200, 3195, 315);
    txtOutput->setToolTip(QStringLiteral("[Double-Click to Select]"));
    lblFormat =
        PlaceInTwips(new QLabel(QStringLiteral("[Select Format:]"), this), 240, 1680, 1755, 255);
    lstFormat = PlaceInTwips(new QListWidget(this), 240, 1980, 3195, 1230);
    // Each label's mnemonic goes to its box.
    lblInput->setBuddy(txtInput);
    lblOutput->setBuddy(txtOutput);
    lblFormat->setBuddy(lstFormat);
    chkInsertPartProg = PlaceInTwips(
        new QCheckBox(QStringLiteral("[Insert into part program]"), this), 240, 3240, 4095, 375);
    cmdBrowse =
        PlaceInTwips(new QPushButton(QStringLiteral("[Browse...]"), this), 3720, 180, 1095, 375);
    // Off until a file box takes the focus; eventFilter switches it from then on.
    cmdBrowse->setEnabled(false);
    cmdOk = PlaceInTwips(new QPushButton(QStringLiteral("[Ok]"), this), 3720, 660, 1095, 375);
    cmdOk->setEnabled(false);
    // As the default button OK also answers Enter, which is why eventFilter catches that key in
    // the format list.
    cmdOk->setDefault(true);
    cmdCancel =
        PlaceInTwips(new QPushButton(QStringLiteral("[Cancel]"), this), 3720, 1200, 1095, 375);
    cmdHelp = PlaceInTwips(new QPushButton(QStringLiteral("[Help]"), this), 3720, 1680, 1095, 375);
    cmdPost = PlaceInTwips(new QPushButton(QStringLiteral("Post"), this), 3720, 2160, 1095, 375);
    cmdPost->setVisible(false);

    // A wider window gives the paths room; the buttons stay at its right edge.
    Widen({txtInput, txtOutput, lstFormat, chkInsertPartProg});
    KeepRight({cmdBrowse, cmdOk, cmdCancel, cmdHelp, cmdPost});
    // The boxes go in the order of kInputBox and kOutputBox, since Check finds each text by its
    // index.
    SetRunParts({&run_, {txtInput, txtOutput}, false});
    // The file members follow their boxes whenever those hold text.
    connect(txtInput, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!text.isEmpty()) {
            run_.InputFile = text;
        }
        // When this renames the output, setText raises textChanged but not textEdited: the run
        // gets the new name and outputFollows_ stays true.
        FollowInput();
    });
    // A name the operator types, or chooses, is the operator's: it no longer follows the input.
    connect(txtOutput, &QLineEdit::textEdited, this, [this] { outputFollows_ = false; });
    connect(txtOutput, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!text.isEmpty()) {
            run_.OutputFile = text;
        }
    });
    // Focus, mouse and key events go to the child controls, not to the window, so it has to watch
    // them there.
    txtInput->installEventFilter(this);
    txtOutput->installEventFilter(this);
    lstFormat->installEventFilter(this);
    connect(lstFormat, &QListWidget::itemDoubleClicked, this, [this] {
        ApplyFormat();
        UpdateOkButton();
    });
    connect(cmdBrowse, &QPushButton::clicked, this, &frmOutputTo::cmdBrowse_Click);

    // Load.
    SetFormFonts(this);
    PutOutOfSight();
    PostClick(cmdPost);
    // LoadTexts gives each row its tooltip, so the rows must exist before it runs.
    FillFormatList();
}

frmOutputTo::~frmOutputTo() = default;

void frmOutputTo::FillFormatList() {
    lstFormat->clear();
    for (const OutputChoice& choice : OutputChoices()) {
        // Constructing the item with the list as parent appends it and makes the list its owner.
        // The extension and help id travel with the row, so later lookups need no second table.
        auto* item = new QListWidgetItem(choice.text, lstFormat);
        item->setData(kExtensionRole, choice.extension);
        item->setData(kHelpTextRole, choice.helpText);
    }
}

void frmOutputTo::LoadTexts() {
    run_.LoadTexts();
    setWindowTitle(run_.DialogTitle);
    cmdBrowse->setText(GetResString(ids::kOutputToBrowse));
    cmdBrowse->setToolTip(GetResString(ids::kOutputToBrowseTip));
    cmdOk->setText(GetResString(ids::kButtonOk));
    cmdCancel->setText(GetResString(ids::kButtonCancel));
    cmdHelp->setText(GetResString(ids::kButtonHelp));
    lblInput->setText(GetResString(ids::kOutputToInputLabel));
    txtInput->setToolTip(GetResString(ids::kFileBoxTip));
    lblOutput->setText(GetResString(ids::kOutputToOutputLabel));
    txtOutput->setToolTip(GetResString(ids::kFileBoxTip));
    lblFormat->setText(GetResString(ids::kOutputToFormatLabel));
    lstFormat->setToolTip(GetResString(ids::kOutputToFormatTip));
    chkInsertPartProg->setText(GetResString(ids::kInsertIntoPartProgram));
    for (int row = 0; row < lstFormat->count(); ++row) {
        QListWidgetItem* item = lstFormat->item(row);
        item->setToolTip(GetResString(item->data(kHelpTextRole).toInt()));
    }
}

QString frmOutputTo::FormatExtension(int index) const {
    // item() gives null for a row outside the list, such as the -1 that ApplyFormat passes when
    // nothing is selected; the extension is then empty.
    const QListWidgetItem* item = lstFormat->item(index);
    return item ? item->data(kExtensionRole).toString() : QString();
}

bool frmOutputTo::eventFilter(QObject* watched, QEvent* event) {
    const bool box = watched == txtInput || watched == txtOutput;
    switch (event->type()) {
        case QEvent::FocusIn:
            if (box || watched == lstFormat) {
                // On for a file box, off for the format list. Other controls are not watched, so
                // moving the focus to Browse itself leaves it enabled.
                cmdBrowse->setEnabled(box);
            }
            break;
        case QEvent::FocusOut:
            // Leaving for another window is not the end of an entry, so the name is completed only
            // when the focus stays in this one.
            if (box && WithinWindow(event)) {
                watched == txtInput ? txtInput_LostFocus() : txtOutput_LostFocus();
            }
            break;
        case QEvent::MouseButtonPress:
            if (box) {
                // Remembers the box for a later click on Browse, by which time the focus has moved
                // to the button.
                BrowseTarget = watched == txtInput ? BrowseBox::Input : BrowseBox::Output;
            }
            break;
        case QEvent::MouseButtonDblClick:
            if (box) {
                watched == txtInput ? BrowseInput() : BrowseOutput();
                // Consumed here, or the line edit would also select the word under the pointer.
                return true;
            }
            break;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (watched == lstFormat && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
                // Enter picks the format; it does not start the run.
                ApplyFormat();
                return true;
            }
            break;
        }
        default:
            break;
    }
    return CommandForm::eventFilter(watched, event);
}

// Completes an input name that has no extension. Only the name after the last slash is searched,
// so "scan.v2/part" becomes "scan.v2/part.csv" although its folder holds a dot.
void frmOutputTo::txtInput_LostFocus() {
    QString text = txtInput->text();
    if (!text.isEmpty()) {
        if (!text.mid(NameStart(text)).contains(u'.')) {
            text += QStringLiteral(".csv");
            // Runs the textChanged handler at once, so an output name that follows the input has
            // its new stem before OK is updated.
            txtInput->setText(text);
        }
        run_.InputFile = text;
    }
    UpdateOkButton();
}

void frmOutputTo::txtOutput_LostFocus() {
    if (!txtOutput->text().isEmpty()) {
        run_.OutputFile = txtOutput->text();
    }
    UpdateOkButton();
}

// Asks only whether both boxes hold text and the probe question is over; whether the names are
// usable is left to the run's Check.
void frmOutputTo::UpdateOkButton() {
    cmdOk->setEnabled(!probePending_ && !txtInput->text().isEmpty() &&
                      !txtOutput->text().isEmpty());
}

// Gives the output the chosen format's extension. An existing output name wins and loses only its
// last extension: "part.old.csv" with "dxf" becomes "part.old.dxf", and "a.b/part" becomes
// "a.b/part.dxf". With an empty output box the input's stem is used and the name follows the input
// from then on; with both empty nothing happens.
void frmOutputTo::ApplyFormat() {
    // The selected entry: a list given the focus has a current row that nobody chose.
    const QList<QListWidgetItem*> selected = lstFormat->selectedItems();
    const QString extension =
        FormatExtension(selected.isEmpty() ? -1 : lstFormat->row(selected.front()));
    const QString output = txtOutput->text();
    const QString input = txtInput->text();
    QString base;
    // Only a dot of the file name ends its stem: folders may hold dots too.
    if (!output.isEmpty()) {
        const qsizetype dot = output.lastIndexOf(u'.');
        base = dot >= NameStart(output) ? output.left(dot + 1) : output + u'.';
    } else if (!input.isEmpty()) {
        base = InputStem(input);
        outputFollows_ = true;
    } else {
        return;
    }
    txtOutput->setText(base + extension);
}

// Cuts at the first dot of the name, not the last: "/a.b/part.v2.csv" gives "/a.b/part.". The dot
// is kept so that callers only append an extension.
QString frmOutputTo::InputStem(const QString& input) {
    const qsizetype dot = input.indexOf(u'.', NameStart(input));
    return dot >= 0 ? input.left(dot + 1) : QString();
}

// Keeps the output's extension and takes all else from the input, folder included: with output
// "part.dxf", changing the input to "/new/disc.csv" gives "/new/disc.dxf". An output box the
// operator has emptied stays empty.
void frmOutputTo::FollowInput() {
    const QString output = txtOutput->text();
    const QString stem = InputStem(txtInput->text());
    // An input without a dot yet (being typed) has no stem to follow.
    if (!outputFollows_ || output.isEmpty() || stem.isEmpty()) {
        return;
    }
    const qsizetype dot = output.lastIndexOf(u'.');
    const QString extension = dot >= NameStart(output) ? output.mid(dot + 1) : QString();
    if (const QString followed = stem + extension; followed != output) {
        txtOutput->setText(followed);
    }
}

void frmOutputTo::cmdBrowse_Click() {
    switch (BrowseTarget) {
        case BrowseBox::Input:
            BrowseInput();
            break;
        case BrowseBox::Output:
            BrowseOutput();
            break;
        case BrowseBox::None:
            break;
    }
}

void frmOutputTo::BrowseInput() {
    FileDialogRequest request;
    request.filter = ScanFormatFilter();
    request.flags = kFileMustExist | kHideReadOnly;
    BrowseInto(txtInput, request);
}

void frmOutputTo::BrowseOutput() {
    FileDialogRequest request;
    request.save = true;
    request.filter = OutputFilter();
    // Entries count from 1 and 0 means no match, so an unknown extension leaves the request's own
    // default entry.
    if (const int index = FilterIndexOfPath(request.filter, txtOutput->text()); index > 0) {
        request.filterIndex = index;
    }
    request.flags = kOverwritePrompt | kHideReadOnly;
    if (BrowseInto(txtOutput, request)) {
        // textEdited reports only what is typed into the box, so a name chosen in the dialog has
        // to end the following here.
        outputFollows_ = false;
    }
}

// Shows the window, then has the run ask the host for the probe radius, and returns the mode that
// gives. Browse starts out aimed at the input box, before either box has been clicked.
CommandMode frmOutputTo::ShowDialog() {
    BrowseTarget = BrowseBox::Input;
    // OK waits for the host's probe: a run before it would write a probe radius of 0.
    probePending_ = true;
    show();
    const CommandMode mode = run_.AwaitOperator();
    probePending_ = false;
    // The window may have been unloaded while the host was being asked; its controls are then left
    // alone and only the mode goes back.
    if (!IsUnloaded()) {
        UpdateOkButton();
    }
    return mode;
}

void frmOutputTo::FillBoxes() {
    txtInput->setText(run_.InputFile);
    txtOutput->setText(run_.OutputFile);
}

void frmOutputTo::TakeBoxes() {
    // The file members follow their boxes already.
}

}  // namespace tervane
