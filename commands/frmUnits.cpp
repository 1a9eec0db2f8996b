/*
 * Asks the operator whether a file is in inches or millimetres, or answers for an unattended host
 * by reporting the preset. The window lays itself out in twips, then widens if a translated text
 * needs more room. UnitsDialog::Invoke makes one for each question, runs it modally and copies its
 * choice into the caller's flag. If the asking command is unloaded, the window is closed or never
 * shown.
 */
#include "frmUnits.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

#include <cstdio>

#include "CommandForm.h"
#include "FormSetup.h"
#include "HelpKeys.h"
#include "ModalWindows.h"
#include "StringRes.h"
#include "TextIds.h"

namespace tervane {

frmUnits::frmUnits(bool inches, const QString& fileName) : inches_(inches) {
    setObjectName(QStringLiteral("frmUnits"));
    // Bracketed texts are placeholders until the resource strings are set below.
    setWindowTitle(QStringLiteral("[Units]"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);

    constexpr int kFrameLeft = 120, kFrameTop = 120, kFrameWidth = 4815, kFrameHeight = 1335;
    constexpr int kButtonWidth = 1215, kButtonHeight = 375, kGap = 120;
    fraUnits = new QGroupBox(this);
    SetTwipsGeometry(fraUnits, kFrameLeft, kFrameTop, kFrameWidth, kFrameHeight);
    lblQuestion = new QLabel(QStringLiteral("[Question]"), fraUnits);
    SetTwipsGeometry(lblQuestion, 240, 360, 4335, 255);
    optUnits[0] = new QRadioButton(QStringLiteral("[Inch]"), fraUnits);
    SetTwipsGeometry(optUnits[0], 240, 720, 1815, 375);
    optUnits[1] = new QRadioButton(QStringLiteral("[Metric]"), fraUnits);
    SetTwipsGeometry(optUnits[1], 2520, 720, 1815, 375);
    cmdOK = new QPushButton(QStringLiteral("[OK]"), this);
    cmdOK->setDefault(true);
    cmdHelp = new QPushButton(QStringLiteral("[&Help]"), this);

    setWindowTitle(GetResString(ids::kUnitsCaption));
    lblQuestion->setText(GetResString(ids::kUnitsQuestion));
    optUnits[0]->setText(GetResString(ids::kUnitsInchOption));
    optUnits[1]->setText(GetResString(ids::kUnitsMillimetreOption));
    cmdOK->setText(GetResString(ids::kButtonOk));
    cmdHelp->setText(GetResString(ids::kButtonHelp));

    // Load: the fonts, then the buttons under the frame's right edge and the window around
    // them. Qt sizes the inside of the window; its border comes on top, as it should.
    SetFormFonts(this);
    const int buttonTop = kFrameTop + kFrameHeight + kGap;
    // Worked from the right: Help starts at 120 + 4815 - 1215 = 3720 and OK at 3720 - 120 - 1215 =
    // 2385, both at 1575 from the top. The inside of the window comes to 5055 by 2070 twips.
    const int helpLeft = kFrameLeft + kFrameWidth - kButtonWidth;
    SetTwipsGeometry(cmdHelp, helpLeft, buttonTop, kButtonWidth, kButtonHeight);
    SetTwipsGeometry(cmdOK, helpLeft - kGap - kButtonWidth, buttonTop, kButtonWidth, kButtonHeight);
    setFixedSize(TwipsToPixels(2 * kFrameLeft + kFrameWidth, this),
                 TwipsToPixels(buttonTop + kButtonHeight + kGap, this));
    // A language's longer question widens the frame; the buttons stay under its right edge.
    if (FitTexts(this) > 0) {
        // QRect::right() is the last pixel inside the frame, so one more gives the true edge.
        const int frameRight = fraUnits->geometry().right() + 1;
        cmdHelp->move(frameRight - cmdHelp->width(), cmdHelp->y());
        cmdOK->move(cmdHelp->x() - TwipsToPixels(kGap, this) - cmdOK->width(), cmdOK->y());
        setFixedWidth(frameRight + TwipsToPixels(kFrameLeft, this));
    }
    CentreOnScreen(this);

    // A path is shown as it is: an "&" in it is no keyboard mnemonic.
    fraUnits->setTitle(QString(fileName).replace(u'&', QStringLiteral("&&")));

    optUnits[inches ? 0 : 1]->setChecked(true);
    // Watching the inch button is enough: the two exclude each other, so choosing metric switches
    // it off and sets inches_ to false.
    connect(optUnits[0], &QRadioButton::toggled, this, [this](bool on) { inches_ = on; });
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdHelp, &QPushButton::clicked, this, [this] { OpenHelp(this, HelpContextID); });
    AddHelpKey(this, [this] { return HelpContextID; });
}

void frmUnits::keyPressEvent(QKeyEvent* event) {
    // QDialog would reject on Escape; swallowing the key keeps the question open.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void UnitsDialog::Invoke(bool& fileInches, const QString& fileName, QWidget* owner) {
    auto* dialog = new frmUnits(fileInches, fileName);
    if (auto* form = qobject_cast<CommandForm*>(owner)) {
        // The host ended the command: the question is moot, and the run stops after it.
        QObject::connect(form, &CommandForm::unloaded, dialog, &QDialog::accept);
        // A form unloaded before the connection was made will not signal again, so the window is
        // dropped here and fileInches keeps its preset.
        if (form->IsUnloaded()) {
            delete dialog;
            return;
        }
    }
    ExecModal(dialog, [&](frmUnits& shown) { fileInches = shown.Inches(); });
}

// Prints caption, file and choice separated by colons, or just caption and choice when there is no
// file name. The "&" that marks a keyboard mnemonic is taken out of the option's text, and
// fileInches is only read.
void UnattendedUnits::Invoke(bool& fileInches, const QString& fileName, QWidget*) {
    std::fprintf(
        stderr, "%s: %s%s%s\n", qPrintable(GetResString(ids::kUnitsCaption)), qPrintable(fileName),
        fileName.isEmpty() ? "" : ": ",
        qPrintable(GetResString(fileInches ? ids::kUnitsInchOption : ids::kUnitsMillimetreOption)
                       .remove(u'&')));
}

}  // namespace tervane
