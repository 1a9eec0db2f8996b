#include "frmOutputTo.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>

#include "FormSetup.h"
#include "Help.h"
#include "RunGate.h"
#include "StringRes.h"
#include "TextIds.h"

namespace tervane {
namespace {

struct FormatEntry {
    const char* text;
    const char* extension;
};
const FormatEntry kFormatList[] = {
    {"CSV (*.csv)", "csv"},
    {"CADKey CADL (*.cdl)", "cdl"},
    {"AutoCAD DFX (*.dxf)", "dxf"},
    {"IGES (*.igs)", "igs"},
    {"NC (*.nc)", "nc"},
    {"NCC (*.ncc)", "ncc"},
    {"IQ-ASCII (*.dat)", "dat"},
};

template <class W>
W* Place(W* widget, int left, int top, int width, int height) {
    widget->setGeometry(TwipsToPixels(left, widget), TwipsToPixels(top, widget),
                        TwipsToPixels(width, widget), TwipsToPixels(height, widget));
    return widget;
}

}  // namespace

frmOutputTo::frmOutputTo()
    : CommandWindow(QStringLiteral("frmOutputTo")), run_(*this, DefaultFileContext()) {
    setWindowTitle(QStringLiteral("[Output To]"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(TwipsToPixels(5130, this), TwipsToPixels(3735, this));

    lblInput = Place(new QLabel(QStringLiteral("[Input File:]"), this), 240, 120, 1755, 255);
    txtInput = Place(new QLineEdit(this), 240, 420, 3195, 315);
    txtInput->setToolTip(QStringLiteral("[Double-Click to Select]"));
    lblOutput = Place(new QLabel(QStringLiteral("[Output File:]"), this), 240, 900, 1755, 255);
    txtOutput = Place(new QLineEdit(this), 240, 1200, 3195, 315);
    txtOutput->setToolTip(QStringLiteral("[Double-Click to Select]"));
    lblFormat = Place(new QLabel(QStringLiteral("[Select Format:]"), this), 240, 1680, 1755, 255);
    lstFormat = Place(new QListWidget(this), 240, 1980, 3195, 1230);
    chkInsertPartProg = Place(new QCheckBox(QStringLiteral("[Insert into part program]"), this),
                              240, 3240, 4095, 375);
    cmdBrowse = Place(new QPushButton(QStringLiteral("[Browse...]"), this), 3720, 180, 1095, 375);
    cmdBrowse->setEnabled(false);
    cmdOk = Place(new QPushButton(QStringLiteral("[Ok]"), this), 3720, 660, 1095, 375);
    cmdOk->setEnabled(false);
    cmdOk->setDefault(true);
    cmdCancel = Place(new QPushButton(QStringLiteral("[Cancel]"), this), 3720, 1200, 1095, 375);
    cmdHelp = Place(new QPushButton(QStringLiteral("[Help]"), this), 3720, 1680, 1095, 375);
    cmdPost = Place(new QPushButton(QStringLiteral("Post"), this), 3720, 2160, 1095, 375);
    cmdPost->setVisible(false);

    connect(cmdPost, &QPushButton::clicked, this, &frmOutputTo::cmdPost_Click);
    connect(cmdOk, &QPushButton::clicked, this, &frmOutputTo::cmdOk_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmOutputTo::Unload);
    connect(cmdHelp, &QPushButton::clicked, this, [this] { ShowHelp(this, HelpContextID); });
    connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this,
            [this] { ShowHelp(this, HelpContextID); });
    // The file members follow their boxes whenever those hold text.
    connect(txtInput, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!text.isEmpty()) {
            run_.InputFile = text;
        }
    });
    connect(txtOutput, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!text.isEmpty()) {
            run_.OutputFile = text;
        }
    });
    txtInput->installEventFilter(this);
    txtOutput->installEventFilter(this);

    // Load.
    SetFormFonts(this);
    PutOutOfSight();
    PostClick(cmdPost);
    FillFormatList();
}

frmOutputTo::~frmOutputTo() = default;

void frmOutputTo::FillFormatList() {
    lstFormat->clear();
    for (const FormatEntry& entry : kFormatList) {
        lstFormat->addItem(QString::fromLatin1(entry.text));
    }
}

void frmOutputTo::LoadTexts() {
    run_.LoadTexts();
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
}

bool frmOutputTo::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut && (watched == txtInput || watched == txtOutput)) {
        UpdateOkButton();
    }
    return CommandForm::eventFilter(watched, event);
}

void frmOutputTo::UpdateOkButton() {
    cmdOk->setEnabled(!txtInput->text().isEmpty() && !txtOutput->text().isEmpty());
}

void frmOutputTo::cmdPost_Click() {
    HandlerScope scope(this);
    if (IsUnloaded()) {
        return;
    }
    if (CommandLine.isEmpty()) {
        Centre();
    }
    LoadTexts();
    setWindowTitle(run_.DialogTitle);
    OutputToRun::Mode mode = run_.FromCommandLine(CommandLine);
    if (mode == OutputToRun::Mode::Operator) {
        BrowseTarget = BrowseBox::Input;
        show();
        mode = run_.AwaitOperator();
    }
    switch (mode) {
        case OutputToRun::Mode::Operator:
            break;
        case OutputToRun::Mode::Playback:
            txtInput->setText(run_.InputFile);
            txtOutput->setText(run_.OutputFile);
            PostClick(cmdOk);
            break;
        case OutputToRun::Mode::End:
            EndCommand();
            break;
        case OutputToRun::Mode::Gone:
            break;
    }
}

void frmOutputTo::cmdOk_Click() {
    HandlerScope scope(this);
    if (IsUnloaded()) {
        return;
    }
    if (const auto failed = run_.Check(txtInput->text(), txtOutput->text())) {
        return Follow(*failed);
    }
    hide();
    Follow(run_.Convert(chkInsertPartProg->isChecked()));
}

void frmOutputTo::Follow(OutputToRun::Outcome outcome) {
    switch (outcome) {
        case OutputToRun::Outcome::FixInput:
            show();
            txtInput->setFocus();
            break;
        case OutputToRun::Outcome::FixOutput:
            show();
            txtOutput->setFocus();
            break;
        case OutputToRun::Outcome::Done:
        case OutputToRun::Outcome::End:
            EndCommand();
            break;
        case OutputToRun::Outcome::Wait:
            RunGate::WhenFree(this, [this] { PostClick(cmdOk); });
            break;
        case OutputToRun::Outcome::Gone:
            break;
    }
}

}  // namespace tervane
