#include "StatusWindow.h"

#include <QGuiApplication>
#include <QHash>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <cerrno>

#include "FormSetup.h"
#include "MessageBox.h"
#include "MessageLoop.h"
#include "StringRes.h"
#include "TextIds.h"

namespace tervane {
namespace {

// The QPointer becomes null by itself when the form is deleted, so a later call makes a new one
// instead of using a dead one.
QPointer<frmStatus>& Instance() {
    static QPointer<frmStatus> form;
    return form;
}

// `line` cut into lines no wider than `width`, each after its last "/" or blank that fits, else
// at the last character that fits; the lines after the first are indented, so that they read as
// the rest of one line.
QStringList WrapLine(const QString& line, const QFontMetrics& metrics, int width) {
    static const QString kIndent = QStringLiteral("    ");
    QStringList lines;
    QString rest = line;
    QString lead;
    while (metrics.horizontalAdvance(lead + rest) > width && rest.size() > 1) {
        qsizetype fits = 1;
        while (fits < rest.size() &&
               metrics.horizontalAdvance(lead + rest.left(fits + 1)) <= width) {
            ++fits;
        }
        qsizetype cut = fits;
        for (qsizetype k = fits; k > 1; --k) {
            if (rest[k - 1] == u'/' || rest[k - 1] == u' ') {
                cut = k;
                break;
            }
        }
        lines << lead + rest.left(cut);
        rest = rest.mid(cut);
        lead = kIndent;
    }
    lines << lead + rest;
    return lines;
}

QString WrapText(const QString& text, const QFontMetrics& metrics, int width) {
    QStringList lines;
    for (const QString& line : text.split(u'\n')) {
        lines << WrapLine(line, metrics, width);
    }
    return lines.join(u'\n');
}

}  // namespace

// Creates the controls of both the progress and the receipt layout; those not needed for progress
// stay hidden until OfferCancel or ShowReceipt brings them up.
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

    cmdOK = new QPushButton(GetResString(ids::kButtonOk), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->hide();
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);

    imgWarning = new QLabel(this);
    imgWarning->setObjectName(QStringLiteral("imgWarning"));
    imgWarning->hide();

    SetFormFonts(this);
    CentreOnScreen(this);
}

void frmStatus::ShowReceipt(const QString& text, bool warning) {
    receipt_ = true;
    OfferCancel({});
    ProgressBar1->hide();
    const int margin = TwipsToPixels(120, this);
    int left = margin;
    if (warning) {
        const int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
        imgWarning->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(side));
        imgWarning->setGeometry(margin, margin, side, side);
        imgWarning->show();
        left += side + margin;
    }
    // Long paths wrap, so that the window stays within the screen and no wider than a
    // readable line.
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const int screenWidth = screen ? screen->availableGeometry().width() : 1024;
    const int widest =
        std::min(TwipsToPixels(9000, this), screenWidth - 2 * margin) - left - margin;
    lblStatus->setWordWrap(false);
    lblStatus->setText(WrapText(text, lblStatus->fontMetrics(), std::max(widest, 1)));
    lblStatus->setToolTip(QString());  // the status line's, were it cut
    const QSize label = lblStatus->sizeHint();
    lblStatus->setGeometry(left, margin, label.width(), label.height());
    const QSize button(TwipsToPixels(1095, this), TwipsToPixels(375, this));
    const int width = std::max(left + label.width() + margin, TwipsToPixels(4620, this));
    const int top = margin +
                    std::max(label.height(), imgWarning->isVisible() ? imgWarning->height() : 0) +
                    margin;
    cmdOK->setGeometry(width - margin - button.width(), top, button.width(), button.height());
    cmdOK->setDefault(true);
    cmdOK->show();
    setFixedSize(width, top + button.height() + margin);
    CentreOnScreen(this);
    cmdOK->setFocus();
}

// An empty function withdraws the offer. The bar ends at 120 + 4380 = 4500 twips, and a margin of
// 120 makes 4620; the button adds 1095 and another 120, which makes 5835.
void frmStatus::OfferCancel(std::function<void()> cancel) {
    cancel_ = std::move(cancel);
    const bool offered = static_cast<bool>(cancel_);
    // The button stands right of the bar; the window widens to hold it.
    setFixedSize(TwipsToPixels(offered ? 5835 : 4620, this), TwipsToPixels(705, this));
    cmdCancel->setEnabled(offered);
    cmdCancel->setVisible(offered);
    FitTexts(this);
}

// Escape arrives here. A receipt closes; during the work the key only presses the cancel button,
// and does nothing when that is not offered or was pressed already, so the window stays until its
// owner removes it.
void frmStatus::reject() {
    if (receipt_) {
        QDialog::reject();
    } else if (cmdCancel->isVisible() && cmdCancel->isEnabled()) {
        cmdCancel->click();
    }
}

frmStatus* StatusForm() {
    QPointer<frmStatus>& form = Instance();
    if (!form) {
        form = new frmStatus();
        // Closing only hides the form; DestroyStatusForm deletes it.
        form->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    return form;
}

// Null when there is no window, so callers must test the result.
frmStatus* ExistingStatusForm() {
    return Instance();
}

// May be called without a window, since deleting null does nothing.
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
    // A line wider than the label loses its middle, not its end: the file's name shows.
    const QString text = QString::fromStdString(line);
    QLabel* label = form->lblStatus;
    const QString shown = label->fontMetrics().elidedText(text, Qt::ElideMiddle, label->width());
    label->setText(shown);
    label->setToolTip(shown == text ? QString() : text);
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
    // Withdrawing an offer must not create a window just for that.
    if (cancel || ExistingStatusForm()) {
        StatusForm()->OfferCancel(std::move(cancel));
    }
}

void QtFileUi::ShowReceipt(const std::string& text, bool warning) {
    frmStatus* form = StatusForm();
    // Shown afresh: a window that shows already would not become modal.
    form->hide();
    form->ShowReceipt(QString::fromStdString(text), warning);
    // Host calls and window messages go on meanwhile, as under a message box.
    form->exec();
    DestroyStatusForm();
}

void QtFileUi::Serve() {
    ServeMessageLoop();
}

void QtFileUi::DestroyStatus() {
    DestroyStatusForm();
}

void QtFileUi::HideStatus() {
    // The form keeps its texts and its cancel offer for the next ShowStatus.
    if (frmStatus* form = ExistingStatusForm()) {
        form->hide();
    }
}

std::optional<std::string> QtFileUi::SystemText(int errnoValue) {
    return SystemErrorUtf8(errnoValue);
}

std::optional<std::string> QtFileUi::LocalText(int id) {
    return LibraryTextUtf8(id);
}

void QtFileUi::ShowError(const std::string& operation, const std::string& message) {
    ShowMessage(QString::fromStdString(message), kCritical, QString::fromStdString(operation));
}

}  // namespace tervane
