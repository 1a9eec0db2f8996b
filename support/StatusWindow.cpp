#include "StatusWindow.h"

#include <QHash>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <cerrno>

#include "FormSetup.h"
#include "MessageBox.h"
#include "MessageLoop.h"
#include "StringRes.h"
#include "TextIds.h"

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

    cmdCancel = new QPushButton(GetResString(ids::kButtonCancel), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    SetTwipsGeometry(cmdCancel, 4620, 165, 1095, 375);
    cmdCancel->setAutoDefault(false);
    cmdCancel->hide();
    connect(cmdCancel, &QPushButton::clicked, this, [this] {
        cmdCancel->setEnabled(false);  // once: the work stops at its next step
        if (cancel_) {
            cancel_();
        }
    });

    SetFormFonts(this);
    CentreOnScreen(this);
}

void frmStatus::OfferCancel(std::function<void()> cancel) {
    cancel_ = std::move(cancel);
    const bool offered = static_cast<bool>(cancel_);
    // The button stands right of the bar; the window widens to hold it.
    setFixedSize(TwipsToPixels(offered ? 5835 : 4620, this), TwipsToPixels(705, this));
    cmdCancel->setEnabled(offered);
    cmdCancel->setVisible(offered);
    FitTexts(this);
}

void frmStatus::reject() {
    if (cmdCancel->isVisible() && cmdCancel->isEnabled()) {
        cmdCancel->click();
    }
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

void QtFileUi::OfferStatusCancel(std::function<void()> cancel) {
    if (cancel || ExistingStatusForm()) {
        StatusForm()->OfferCancel(std::move(cancel));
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

std::optional<std::string> QtFileUi::SystemText(int errnoValue) {
    static const QHash<int, int> texts = {
        {ENOENT, ids::kSystemNoSuchFile},        {EACCES, ids::kSystemPermissionDenied},
        {EPERM, ids::kSystemNotPermitted},       {EISDIR, ids::kSystemIsAFolder},
        {ENOTDIR, ids::kSystemNotAFolder},       {ENOSPC, ids::kSystemDiskFull},
        {EDQUOT, ids::kSystemQuotaExceeded},     {EROFS, ids::kSystemReadOnly},
        {ENAMETOOLONG, ids::kSystemNameTooLong}, {EIO, ids::kSystemInputOutput},
        {ELOOP, ids::kSystemLinkLoop},           {ENOMEM, ids::kSystemOutOfMemory},
    };
    const int id = texts.value(errnoValue);
    if (id == 0) {
        return std::nullopt;
    }
    return GetResString(id).toStdString();
}

void QtFileUi::ShowError(const std::string& operation, const std::string& message) {
    ShowMessage(QString::fromStdString(message), kCritical, QString::fromStdString(operation));
}

}  // namespace tervane
