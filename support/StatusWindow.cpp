#include "StatusWindow.h"

#include <QLabel>
#include <QProgressBar>

#include "FormSetup.h"
#include "MessageBox.h"
#include "MessageLoop.h"
#include "StringRes.h"

namespace tervane {
namespace {

QPointer<frmStatus>& Instance() {
    static QPointer<frmStatus> form;
    return form;
}

}  // namespace

frmStatus::frmStatus(QWidget* parent)
    : QDialog(parent,
              // A fixed dialog border without close, minimise or maximise buttons, kept out of
              // the task bar.
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                  Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("frmStatus"));
    setWindowTitle(QStringLiteral("[File Conversion Status]"));
    // Client area of a 4710 x 1110 twip window less its frame and title bar.
    setFixedSize(TwipsToPixels(4620, this), TwipsToPixels(705, this));

    lblStatus = new QLabel(QStringLiteral("[Reading Input File]"), this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    SetTwipsGeometry(lblStatus, 120, 60, 4380, 255);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    SetTwipsGeometry(ProgressBar1, 120, 375, 4380, 255);

    SetFormFonts(this);
    CentreOnScreen(this);
}

frmStatus* StatusForm() {
    QPointer<frmStatus>& form = Instance();
    if (!form) {
        form = new frmStatus();
        form->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    return form;
}

frmStatus* ExistingStatusForm() {
    return Instance();
}

void DestroyStatusForm() {
    QPointer<frmStatus>& form = Instance();
    delete form.data();
    form = nullptr;
}

std::string QtFileUi::Text(int id) {
    return GetResString(id).toStdString();
}

void QtFileUi::ShowStatus(const std::string& line) {
    frmStatus* form = StatusForm();
    form->show();
    form->lblStatus->setText(QString::fromStdString(line));
}

void QtFileUi::SetStatusCaption(const std::string& caption) {
    StatusForm()->setWindowTitle(QString::fromStdString(caption));
}

void QtFileUi::SetProgress(int percent) {
    if (frmStatus* form = ExistingStatusForm()) {
        form->ProgressBar1->setValue(percent);
    }
}

void QtFileUi::Serve() {
    ServeMessageLoop();
}

void QtFileUi::DestroyStatus() {
    DestroyStatusForm();
}

void QtFileUi::HideStatus() {
    if (frmStatus* form = ExistingStatusForm()) {
        form->hide();
    }
}

void QtFileUi::ShowError(const std::string& operation, const std::string& message) {
    ShowMessage(QString::fromStdString(message), kCritical, QString::fromStdString(operation));
}

}  // namespace tervane
