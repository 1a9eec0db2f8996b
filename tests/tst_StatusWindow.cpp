#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

#include <fstream>

#include "Csv.h"
#include "MessageBox.h"
#include "PointSet.h"
#include "StatusWindow.h"
#include "StringRes.h"
#include "TextIds.h"

using namespace tervane;

// The status window and error report as a read and a write show them in a running program.
class tst_StatusWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void windowLaidOutAndCentred();
    void readShowsStatusThenDestroysWindow();
    void failedReadHidesWindowAndReportsError();
    void hiddenStatusShowsNoWindow();
    void statusLineComesFromTheLibraries();
    void longStatusLineKeepsTheFileName();
    void receiptWrapsLongPathsWithinTheScreen();
    void systemErrorsSpeakTheLanguage();
    void cancelOfferedBesideTheBarAnswersClickAndEscape();

private:
    // The stream is a temporary, so it is flushed and closed at the end of its statement, before
    // the path is returned for reading. Binary mode keeps line ends such as "\r\n" exactly as the
    // test wrote them.
    QString WriteFile(const QString& name, const std::string& content) {
        const QString path = dir.filePath(name);
        std::ofstream(path.toStdString(), std::ios::binary) << content;
        return path;
    }

    // Built anew for each call, so a test that wants another showStatus must set it before calling
    // this.
    FileContext Files() { return FileContext{points, fileUi, showStatus}; }

    QTemporaryDir dir;
    ScanPointSet points;
    QtFileUi fileUi;
    bool showStatus = true;
    struct Shown {
        QString text, title;
        int style;
    };
    QList<Shown> messages;
    // Status window state seen while the read ran, from inside the message loop it serves.
    bool sawVisibleWindow = false;
    QString seenStatus, seenWhole, seenCaption;
};

void tst_StatusWindow::initTestCase() {
    ResetStrings();
    int32_t english = 1033;
    SetLanguage(english);
    // Records the message and answers kOk at once, so a reported error does not hold up the test.
    // The presenter receives text, style, title, but Shown is filled in the order text, title,
    // style.
    SetMessagePresenter([this](const QString& text, int style, const QString& title) {
        messages.append({text, title, style});
        return int{kOk};
    });
}

void tst_StatusWindow::init() {
    messages.clear();
    showStatus = true;
}

void tst_StatusWindow::cleanup() {
    // Must come before the check, since a test may leave the status window behind, as the failed
    // read does. Any top-level widget still present after this is a leak from the test.
    DestroyStatusForm();
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

void tst_StatusWindow::windowLaidOutAndCentred() {
    frmStatus* form = StatusForm();
    // These bracketed texts are what a new window holds before ShowStatus or a caption replaces
    // them.
    QCOMPARE(form->windowTitle(), QStringLiteral("[File Conversion Status]"));
    QCOMPARE(form->lblStatus->text(), QStringLiteral("[Reading Input File]"));
    QCOMPARE(form->ProgressBar1->minimum(), 0);
    QCOMPARE(form->ProgressBar1->maximum(), 100);
    QVERIFY(!(form->windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(form->lblStatus->geometry().bottom() < form->ProgressBar1->geometry().top());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Centres are whole pixels, and halving an odd size rounds, so one pixel of difference is
    // accepted on each axis.
    QVERIFY(qAbs(form->geometry().center().x() - screen.center().x()) <= 1);
    QVERIFY(qAbs(form->geometry().center().y() - screen.center().y()) <= 1);
    QCOMPARE(StatusForm(), form);  // one window at a time
}

void tst_StatusWindow::readShowsStatusThenDestroysWindow() {
    std::string content;
    for (int i = 0; i < 5000; ++i) {
        content += std::to_string(i) + ",1,2\r\n";
    }
    const QString path = WriteFile(QStringLiteral("a.csv"), content);
    // The read serves the message loop, so a timer sees the window while the read runs.
    QTimer probe;
    connect(&probe, &QTimer::timeout, [&] {
        if (frmStatus* form = ExistingStatusForm()) {
            if (form->isVisible()) {
                sawVisibleWindow = true;
                seenStatus = form->lblStatus->text();
                seenWhole = form->lblStatus->toolTip();
                seenCaption = form->windowTitle();
            }
        }
    });
    probe.start(0);
    StatusForm()->setWindowTitle(QStringLiteral("Converting"));
    QCOMPARE(ReadCSV({.path = path.toStdString()}, Files()), int16_t{0});
    probe.stop();
    QVERIFY(sawVisibleWindow);
    // The line as the reader put it, its middle left out where the label is too narrow: the
    // file's name stays, and the whole line is the label's tip.
    const QString line =
        QStringLiteral("Reading ") + QString::fromStdString(ShortenPath(path.toStdString(), 43));
    if (seenWhole.isEmpty()) {
        QCOMPARE(seenStatus, line);
    } else {
        QCOMPARE(seenWhole, line);
        QVERIFY2(seenStatus.endsWith(QStringLiteral("a.csv")) && seenStatus.contains(QChar(0x2026)),
                 qPrintable(seenStatus));
    }
    QCOMPARE(seenCaption, QStringLiteral("Converting"));
    QCOMPARE(points.PointCount, 5000);
    QVERIFY(ExistingStatusForm() == nullptr);
    QVERIFY(messages.isEmpty());

    // The next use makes a fresh window with an empty progress bar.
    QCOMPARE(StatusForm()->ProgressBar1->value(), 0);
}

void tst_StatusWindow::failedReadHidesWindowAndReportsError() {
    const QString path = WriteFile(QStringLiteral("bad.csv"), "1,2,x\n");
    QCOMPARE(ReadCSV({.path = path.toStdString(), .caption = std::string("Converting")}, Files()),
             int16_t{-1});
    QVERIFY(ExistingStatusForm() != nullptr);
    QVERIFY(!ExistingStatusForm()->isVisible());
    QCOMPARE(ExistingStatusForm()->windowTitle(), QStringLiteral("Converting"));
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].title, QStringLiteral("ReadCSV"));
    QCOMPARE(messages[0].style, int{kCritical});
    QCOMPARE(messages[0].text,
             QStringLiteral("1001 - Not a number: \"x\" (line 1) in %1").arg(path));
}

void tst_StatusWindow::hiddenStatusShowsNoWindow() {
    showStatus = false;
    QCOMPARE(WriteCSV({.path = dir.filePath(QStringLiteral("o.csv")).toStdString()}, Files()),
             int16_t{0});
    // The write succeeds silently and the read fails on a missing file, so the single message
    // counted below belongs to the read. Turning the status off does not turn error reports off.
    QCOMPARE(ReadCSV({.path = dir.filePath(QStringLiteral("none.csv")).toStdString()}, Files()),
             int16_t{-1});
    QVERIFY(!ExistingStatusForm() || !ExistingStatusForm()->isVisible());
    QCOMPARE(messages.size(), 1);
}

void tst_StatusWindow::statusLineComesFromTheLibraries() {
    int32_t language = -1;
    SetLanguage(language);
    const QString path = WriteFile(QStringLiteral("p.csv"), "1,2,3\n");
    QString seen;
    QTimer probe;
    connect(&probe, &QTimer::timeout, [&] {
        if (frmStatus* form = ExistingStatusForm()) {
            seen = form->lblStatus->text();
        }
    });
    probe.start(0);
    fileUi.ShowStatus(StatusLine(fileUi, ids::kStatusWriting, path.toStdString()));
    // A zero-interval timer fires only when events are processed, so without this call the probe
    // would never run and seen would stay empty.
    QCoreApplication::processEvents();
    probe.stop();
    // English is restored before the check because a failing QVERIFY2 returns from the function at
    // once, which would leave the later tests in the pseudo-language.
    language = 1033;
    SetLanguage(language);
    QVERIFY2(seen.startsWith(QStringLiteral("[Wrítíng ~~~] ")), qPrintable(seen));
}

// A line wider than the window loses its middle: the name of the file read stays in sight, and
// the whole line is the tip.
void tst_StatusWindow::longStatusLineKeepsTheFileName() {
    const QString line = QStringLiteral("Reading /") +
                         QStringLiteral("a-long-folder-name/").repeated(8) +
                         QStringLiteral("part-123.csv");
    fileUi.ShowStatus(line.toStdString());
    frmStatus* form = ExistingStatusForm();
    QVERIFY(form);
    const QString shown = form->lblStatus->text();
    QVERIFY2(shown.startsWith(QStringLiteral("Reading")) &&
                 shown.endsWith(QStringLiteral("part-123.csv")) && shown.contains(QChar(0x2026)),
             qPrintable(shown));
    QVERIFY(form->lblStatus->fontMetrics().horizontalAdvance(shown) <= form->lblStatus->width());
    QCOMPARE(form->lblStatus->toolTip(), line);
    fileUi.DestroyStatus();
}

void tst_StatusWindow::receiptWrapsLongPathsWithinTheScreen() {
    const QString path = QStringLiteral("/") + QStringLiteral("scans-of-2026/").repeated(13) +
                         QStringLiteral("part-123.csv");
    QVERIFY(path.size() > 190);
    const QString text = QStringLiteral("Read 12 points from ") + path +
                         QStringLiteral(" (mm, as chosen).\nWrote 12 points.");
    frmStatus* form = StatusForm();
    form->ShowReceipt(text, true);
    const QString shown = form->lblStatus->text();
    // Cut after a folder's "/" or a blank, and nothing lost: the lines read as the text once
    // joined.
    QVERIFY2(shown.count(u'\n') > 1, qPrintable(shown));
    QString joined = shown;
    joined.replace(QStringLiteral("\n    "), QString());
    QCOMPARE(joined, text);
    const QStringList lines = shown.split(u'\n');
    for (qsizetype k = 0; k + 1 < lines.size(); ++k) {
        if (lines[k + 1].startsWith(QStringLiteral("    "))) {
            QVERIFY2(lines[k].endsWith(u'/') || lines[k].endsWith(u' '), qPrintable(lines[k]));
        }
    }
    const QFontMetrics metrics = form->lblStatus->fontMetrics();
    for (QString line : lines) {
        while (line.endsWith(u' ')) {
            line.chop(1);  // a blank at the end of a line takes no room
        }
        QVERIFY2(metrics.horizontalAdvance(line) <= form->lblStatus->width(), qPrintable(line));
    }
    const QRect screen = form->screen()->availableGeometry();
    QVERIFY2(form->width() <= std::min(screen.width(), 1000),
             qPrintable(QString::number(form->width())));
    QVERIFY(screen.contains(form->frameGeometry()));
    QVERIFY(form->rect().contains(form->cmdOK->geometry()));
    // A short receipt keeps its lines as they are.
    form->ShowReceipt(QStringLiteral("Read 1 points."), false);
    QCOMPARE(form->lblStatus->text(), QStringLiteral("Read 1 points."));
}

// A system error reads in the operator's language; one the libraries do not name keeps the
// system's English text.
void tst_StatusWindow::systemErrorsSpeakTheLanguage() {
    const QString missing = dir.filePath(QStringLiteral("none.csv"));
    int32_t language = 1031;
    SetLanguage(language);
    QCOMPARE(ReadCSV({.path = missing.toStdString()}, Files()), int16_t{-1});
    QCOMPARE(messages.size(), 1);
    // Only the wording follows the language: the number 2 and the path are the same in German here
    // and in English below.
    QCOMPARE(messages[0].text,
             QStringLiteral("2 - Datei oder Verzeichnis nicht gefunden: %1").arg(missing));
    language = 1033;
    SetLanguage(language);
    QCOMPARE(ReadCSV({.path = missing.toStdString()}, Files()), int16_t{-1});
    QCOMPARE(messages[1].text, QStringLiteral("2 - No such file or directory: %1").arg(missing));
}

// Cancel stands right of the bar while offered; a click or Escape calls the offer once; Escape
// without an offer leaves the window up.
void tst_StatusWindow::cancelOfferedBesideTheBarAnswersClickAndEscape() {
    fileUi.ShowStatus("1 of 3 points sent");
    frmStatus* form = StatusForm();
    // Taken before any cancel is offered, to prove at the end that withdrawing the offer gives the
    // window back its original width.
    const int plain = form->width();
    QTest::keyClick(form, Qt::Key_Escape);
    QVERIFY(form->isVisible());
    QVERIFY(form->cmdCancel->isHidden());

    int cancels = 0;
    // The first pass clicks the button and the second presses Escape. Each pass makes a new offer
    // and then presses Escape once more, so four actions must give a count of 2, one for each
    // offer.
    for (const bool byKey : {false, true}) {
        fileUi.OfferStatusCancel([&] { ++cancels; });
        QVERIFY(form->cmdCancel->isVisible());
        QCOMPARE(form->cmdCancel->text(), GetResString(ids::kButtonCancel));
        QVERIFY(form->cmdCancel->geometry().left() > form->ProgressBar1->geometry().right());
        QVERIFY(form->rect().contains(form->cmdCancel->geometry()));
        if (byKey) {
            QTest::keyClick(form, Qt::Key_Escape);
        } else {
            QTest::mouseClick(form->cmdCancel, Qt::LeftButton);
        }
        QTest::keyClick(form, Qt::Key_Escape);  // a second press: the work already stops
        QVERIFY(form->isVisible());
    }
    QCOMPARE(cancels, 2);
    // An empty function withdraws the offer, which hides the button again.
    fileUi.OfferStatusCancel({});
    QVERIFY(form->cmdCancel->isHidden());
    QCOMPARE(form->width(), plain);
}

QTEST_MAIN(tst_StatusWindow)
#include "tst_StatusWindow.moc"
