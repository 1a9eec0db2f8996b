// The file viewer, its find dialog and the Explore command with their agents and a fake host:
// opening, the caret's position, Find Next, the find dialog's shared state, printing to PDF,
// and the file browser started through a recording stand-in.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <optional>

#include "AgentFactory.h"
#include "FakeHost.h"
#include "FileDialogs.h"
#include "FindState.h"
#include "FormSetup.h"
#include "FormatTable.h"
#include "HelpIds.h"
#include "MessageBox.h"
#include "PointsView.h"
#include "PrintDialogs.h"
#include "ScriptedFileDialogs.h"
#include "Services.h"
#include "TextDocument.h"
#include "TextIds.h"
#include "TextPrinting.h"
#include "TextView.h"
#include "Texts.h"
#include "ViewerForms.h"
#include "frmExplore.h"
#include "frmFileViewer.h"
#include "frmFind.h"

using namespace tervane;
using test::FakeHost;

namespace {

// Expected captions and messages are looked up by text id, so a test compares the window with the
// text library's wording instead of a copy kept here.
QString Text(int32_t id) {
    return test::TextOf(id);
}

// The print dialog answered by a test: printing to a PDF file, with the range it chooses.
class PdfPrintDialogs : public PrintDialogs {
public:
    // Never opens a window. What the viewer offers is recorded first, then the printer is pointed
    // at `file`, and an empty `file` makes the result false, which stands for Cancel.
    // `selectionOnly` becomes true only when there is a selection and the test chose it, as a real
    // dialog could not return a selection it had not offered.
    bool Show(QWidget*, QPrinter& printer, bool selectionAvailable, bool& selectionOnly) override {
        offeredSelection = selectionAvailable;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        selectionOnly = selectionAvailable && chooseSelection;
        return !file.isEmpty();
    }
    QString file;  // empty: cancelled
    bool chooseSelection = true;
    // Written by Show, read by the tests afterwards: whether the viewer said there was a selection
    // to print.
    bool offeredSelection = false;
};

// The bounds of the pixels of `colour` within `area` of `image`; empty when there are none.
QRect BoundsOf(const QImage& image, const QRect& area, QRgb colour) {
    // Uniting a null rectangle with a pixel gives that pixel alone, so the first match sets the
    // bounds and later ones stretch them. The colour must match exactly apart from alpha, which
    // both masks drop; a blended edge pixel does not count. `area` has to lie within the image,
    // and its bottom and right are inclusive, as QRect defines them.
    QRect bounds;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if ((image.pixel(x, y) & 0xffffff) == (colour & 0xffffff)) {
                bounds |= QRect(x, y, 1, 1);
            }
        }
    }
    return bounds;
}

// The hue of the pixel at `at`, which the points view colours by height: blue low, green in the
// middle, red high.
QString HueAt(const QImage& image, QPoint at) {
    // The limits are strict and leave gaps between the hues: (255,0,0) is "red", while (200,0,0)
    // fits none and comes back as "#c80000". Returning the colour's name for everything else lets
    // a failed check print what was really drawn there.
    const QColor c = image.pixelColor(at);
    if (c.red() > 200 && c.green() < 60 && c.blue() < 60) {
        return QStringLiteral("red");
    }
    if (c.green() > 150 && c.red() < 60 && c.blue() < 60) {
        return QStringLiteral("green");
    }
    if (c.blue() > 200 && c.red() < 60 && c.green() < 60) {
        return QStringLiteral("blue");
    }
    return c.name();
}

// The text pdftotext finds in `pdf`, or a note that it could not run.
QString PdfText(const QString& pdf) {
    // The last argument "-" sends the text to standard output, where it is read back. A program
    // that cannot start, runs longer than 30 seconds or ends with an error yields a note in place
    // of the text; a check that a word is present then fails and prints the reason.
    QProcess process;
    process.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        return QStringLiteral("pdftotext failed: ") + process.readAllStandardError();
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

}  // namespace

class tst_Viewer : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void opensEmptyWhateverTheCommandLine();
    void openShowsTheFileReadOnly();
    void openFailuresKeepWhatIsShown_data();
    void openFailuresKeepWhatIsShown();
    void positionOfTheSelectionStart_data();
    void positionOfTheSelectionStart();
    void findNextSearchesFromAfterTheSelectionStart();
    void findDialogStepsThroughMatchesFromTheFirstCharacter();
    void findDialogKeys_data();
    void findDialogKeys();
    void findDialogShowsTheKeptStateAndOptions();
    void findDialogEnterMovesFocusOnlyForLaterLines();
    void findDialogRebindsAndClosesWithItsViewer();
    void printsTheWholeTextOrTheSelection();
    void aLongPrintAsksFirstAndStopsOnCancel();
    void smallWindowKeepsTheTextHeight();
    void controlCharactersShowApartInTheirColumns();
    void keysMoveTheCaret_data();
    void keysMoveTheCaret();
    void pointsViewDrawsWhereTheCoordinatesSay();
    void pointsViewKeepsTheAxesClearOfThePoints();
    void pointsViewThinsManyPointsAndKeepsTheFilesUnits();
    void exitEndsTheCommand();
    void helpMenuOpensBothTopics();

    void exploreStartsTheBrowserOnTheTemporaryFolder_data();
    void exploreStartsTheBrowserOnTheTemporaryFolder();
    void exploreSaysWhenTheBrowserCannotOpenTheFolder();

private:
    QString StartExplore(const QString& folder, const std::string& script);
    frmFileViewer* StartViewer(const QString& commandLine = QString());
    // Binary mode keeps "\r\n" and NUL bytes exactly as given, which matters because the tests
    // count byte offsets. The unnamed stream is destroyed at the end of its statement, so the file
    // is closed and complete before the path is returned.
    QString WriteFile(const QString& name, const std::string& content) const {
        const QString path = dir.filePath(name);
        std::ofstream(path.toStdString(), std::ios::binary) << content;
        return path;
    }
    // The messages shown, as "style title: text".
    QStringList messages;
    // One folder for the whole run, not emptied between tests. Names such as "f.csv" are simply
    // written anew, but a test that waits for a file to appear must remove an earlier one first.
    QTemporaryDir dir;
    std::shared_ptr<FakeHost> host;
    // Turns null by itself when the agent is destroyed, which is how cleanup can tell that the
    // agent really went away.
    QPointer<Agent> agent;
    test::ScriptedFileDialogs fileDialogs;
    PdfPrintDialogs printDialogs;
    int answer = kOk;  // what the operator answers a message with
    // Optional so that init can build the services afresh for each test and cleanup can end them
    // at a chosen point, after the agent that uses them.
    std::optional<ScopedServices> services;
};

// Gives each test a fresh host, empty records and unscripted dialogs. The dialog members are
// assigned to, not replaced, because the services hold their addresses. The find state is shared
// by every viewer and dialog in the process and has to be reset too, or one test's search text and
// last position would reach the next.
void tst_Viewer::init() {
    host = std::make_shared<FakeHost>();
    messages.clear();
    answer = kOk;
    fileDialogs = test::ScriptedFileDialogs();
    printDialogs = PdfPrintDialogs();
    Services s;
    s.forms = ViewerForms();
    // The title and text go in through one two-argument call, which fills both places in a single
    // pass: a "%20" or "%1" inside a message stays as it is. `answer` is read when the message is
    // shown, so a test can change it between two actions.
    s.messages = [this](const QString& text, int style, const QString& title) {
        messages << QStringLiteral("%1 %2: %3").arg(style).arg(title, text);
        return answer;
    };
    s.fileDialogs = &fileDialogs;
    s.printDialogs = &printDialogs;
    // Looks the host up at each call, so a test's later changes to the host's common data are
    // seen.
    s.commonData = [this] { return host->common; };
    services.emplace(std::move(s));
    TheFindState() = FindState();
}

// The order matters: the find dialog may outlive the test's own steps and searches a viewer, so it
// goes before the agent that owns the viewer, and the services go after both. The environment
// variables set by StartExplore are cleared so that they do not steer the next test. The last
// check catches a window that a test left behind.
void tst_Viewer::cleanup() {
    if (frmFind* find = frmFind::Current()) {
        delete find;
    }
    test::EndAgent(agent);
    QVERIFY(agent.isNull());
    services.reset();
    qunsetenv("TERVANE_REGISTRY");
    qunsetenv("TERVANE_FILE_BROWSER");
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

// Creates the agent, initializes it and hands back its form. The cast rests on the class name
// given to CreateAgent just above, so the two must change together. Unlike StartExplore, it
// arranges no completion with the host: a viewer stays open until its Exit.
frmFileViewer* tst_Viewer::StartViewer(const QString& commandLine) {
    agent = CreateAgent(QStringLiteral("Tervane.FileViewer"));
    agent->Initialize(host, commandLine);
    auto* viewer = static_cast<frmFileViewer*>(agent->Form());
    // The menus take their texts from the queued click.
    QCoreApplication::sendPostedEvents();
    return viewer;
}

// The command line names a file, yet the viewer must start with nothing loaded and its plain
// title.
void tst_Viewer::opensEmptyWhateverTheCommandLine() {
    frmFileViewer* viewer = StartViewer(QStringLiteral("/data/part.csv,anything"));
    QVERIFY(viewer->isVisible());
    QCOMPARE(viewer->windowTitle(), QStringLiteral("FileView"));
    QCOMPARE(viewer->RichTextBox1->Document()->Loaded(), 0);
    QCOMPARE(viewer->mnuFile->title(), Text(ids::kViewerFileMenu));
    QCOMPARE(viewer->mnuSFind->text(), Text(ids::kViewerFind));
    QCOMPARE(viewer->mnuSFind->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
    QCOMPARE(viewer->mnuSFindNext->shortcut(), QKeySequence(Qt::Key_F3));
    QCOMPARE(viewer->mnuHTervane->text(), Text(ids::kViewerHelpOverview));
    QCOMPARE(viewer->PositionText(), QStringLiteral("Ln 1, Col 1"));
    // Starting must not report the command as finished; exitEndsTheCommand holds the other half,
    // that Exit reports it once.
    QVERIFY(host->calls.filter(QStringLiteral("AgentComplete")).isEmpty());
}

void tst_Viewer::openShowsTheFileReadOnly() {
    const QString path = WriteFile(QStringLiteral("SCAN1.CSV"), "1,2,3\r\n4,5,6\r\n");
    host->workingDirectory = dir.path();
    frmFileViewer* viewer = StartViewer();
    // A leftover position from an earlier search, planted so that the check for -1 after opening
    // proves that opening clears it.
    TheFindState().lastFound = 40;
    fileDialogs.answers = {path};
    viewer->mnuFOpen_Click();
    QCOMPARE(viewer->windowTitle(), QStringLiteral("FileView - SCAN1.CSV (Read Only)"));
    QCOMPARE(fileDialogs.requests.size(), 1);
    QCOMPARE(fileDialogs.requests[0].flags, 4100);
    // A name typed into the dialog is taken in the host's folder.
    QCOMPARE(fileDialogs.requests[0].folder, host->workingDirectory);
    // Every format of the table.
    // Any text file first: the viewer shows them all.
    QCOMPARE(fileDialogs.requests[0].filter,
             QStringLiteral("All files (*)|*|") + QString::fromStdString(FormatFilter()));
    const TextDocument* doc = viewer->RichTextBox1->Document();
    // Loading can still be going on when the file is opened, so the bytes are compared only once
    // the document says it is complete.
    doc->WaitComplete();
    QCOMPARE(doc->Bytes(), std::string_view("1,2,3\r\n4,5,6\r\n"));
    QCOMPARE(TheFindState().lastFound, -1);  // a position in another file means nothing here
    QVERIFY(QFontInfo(viewer->RichTextBox1->font()).fixedPitch());
    QCOMPARE(viewer->RichTextBox1->font().pointSize(), 11);
}

void tst_Viewer::openFailuresKeepWhatIsShown_data() {
    QTest::addColumn<QString>("chosen");
    // An empty name is turned into "no answer" by the test, which is what the scripted dialog
    // gives for Cancel. The other rows are names within the test's folder, "." being the folder
    // itself.
    QTest::newRow("cancelled") << QString();
    QTest::newRow("missing") << QStringLiteral("missing.csv");
    QTest::newRow("a folder") << QStringLiteral(".");
    // Opening a FIFO for reading normally blocks until something writes to it, and nothing does
    // here; a viewer that opened it like an ordinary file would hang instead of refusing it.
    QTest::newRow("a FIFO") << QStringLiteral("fifo");
    QTest::newRow("no read permission") << QStringLiteral("secret.csv");
}

void tst_Viewer::openFailuresKeepWhatIsShown() {
    QFETCH(QString, chosen);
    // Permission bits do not stop root from reading, so with that user the row could not produce
    // the failure it is about.
    if (chosen == QLatin1String("secret.csv") && ::geteuid() == 0) {
        QSKIP("whoever runs as root reads every file");
    }
    const QString shown = WriteFile(QStringLiteral("shown.csv"), "7,8,9\r\n");
    ::mkfifo(dir.filePath(QStringLiteral("fifo")).toLocal8Bit().constData(), 0600);
    const QString secret = WriteFile(QStringLiteral("secret.csv"), "x\n");
    ::chmod(secret.toLocal8Bit().constData(), 0);
    frmFileViewer* viewer = StartViewer();
    QVERIFY(viewer->OpenFile(shown));
    // Kept to compare the address later: the very same document must still be shown, not an equal
    // one loaded again after the failed attempt.
    const TextDocument* before = viewer->RichTextBox1->Document();
    fileDialogs.answers = {chosen.isEmpty() ? std::optional<QString>() : dir.filePath(chosen)};
    viewer->mnuFOpen_Click();
    QCOMPARE(viewer->windowTitle(), QStringLiteral("FileView - shown.csv (Read Only)"));
    QCOMPARE(viewer->RichTextBox1->Document(), before);
    // None of these failures shows a message; the viewer just goes on with the file it had.
    QVERIFY(messages.isEmpty());
}

void tst_Viewer::positionOfTheSelectionStart_data() {
    // Both offsets are bytes, not characters: "abc" is 0 to 2, its line end 3 and 4, "d" 5, the
    // tab 6, "é" 7 and 8, "€" 9 to 11, "f" 12, the last line end 13 and 14.
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("position");
    // "abc\r\nd\té€f\r\n" : the tab and the two-byte and three-byte letters are one each.
    QTest::newRow("start of the text") << 0 << 0 << "Ln 1, Col 1";
    QTest::newRow("end of the first line") << 3 << 3 << "Ln 1, Col 4";
    QTest::newRow("fourth character of the second line") << 8 << 8 << "Ln 2, Col 4";
    QTest::newRow("after the multi-byte letters") << 13 << 13 << "Ln 2, Col 6";
    // The selection is made backwards, from 13 to 1. Its start is the lower offset, whichever end
    // the caret is on, so the position is that of byte 1.
    QTest::newRow("a selection counts from its start") << 13 << 1 << "Ln 1, Col 2";
    QTest::newRow("the empty last line") << 16 << 16 << "Ln 3, Col 1";
}

void tst_Viewer::positionOfTheSelectionStart() {
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, position);
    frmFileViewer* viewer = StartViewer();
    // The literal is split before "f" because a hex escape takes every hex digit that follows it:
    // written in one piece, "\xAC" and "f" would be read as a single number.
    QVERIFY(viewer->OpenFile(WriteFile(QStringLiteral("p.txt"),
                                       "abc\r\nd\t\xC3\xA9\xE2\x82\xAC"
                                       "f\r\n")));
    viewer->RichTextBox1->Document()->WaitComplete();
    viewer->RichTextBox1->Select(start, end);
    QCOMPARE(viewer->PositionText(), position);
    // The label in the window must follow the selection by itself; nothing in the test asks it to
    // refresh.
    QCOMPARE(viewer->LineColumn->text(), position);
}

void tst_Viewer::findNextSearchesFromAfterTheSelectionStart() {
    frmFileViewer* viewer = StartViewer();
    QVERIFY(viewer->OpenFile(WriteFile(QStringLiteral("f.csv"), "Point 1\nno\npoint 2\n")));
    // A reference to the state the viewer itself uses: setting the text here is what typing it in
    // the dialog would do, and the results are read from the same object.
    FindState& state = TheFindState();
    state.text = QStringLiteral("POINT");
    state.matchCase = true;        // the dialog's options do not apply to Find Next
    viewer->mnuSFindNext_Click();  // from character 1: the match at 0 is passed over
    QCOMPARE(state.lastFound, 11);
    QCOMPARE(state.lastLine, 2);
    QCOMPARE(viewer->RichTextBox1->SelectionStart(), 11);
    QCOMPARE(viewer->RichTextBox1->SelectionEnd(), 16);
    QVERIFY(messages.isEmpty());
    // After the last match the search goes on from the start, and says so.
    viewer->mnuSFindNext_Click();
    QCOMPARE(state.lastFound, 0);
    QCOMPARE(state.lastLine, 0);
    // Messages are recorded with their style number first, so this prefix checks the icon and
    // caption along with the text.
    const QString title = "64 " + Text(ids::kFindCaption) + ": ";
    QCOMPARE(messages, QStringList{title + Text(ids::kFindWrapped)});
    state.text = QStringLiteral("nowhere");
    viewer->mnuSFindNext_Click();
    QCOMPARE(state.lastFound, -1);
    QCOMPARE(messages.last(), title + Text(ids::kFindNotFound));
    QCOMPARE(viewer->RichTextBox1->SelectionStart(), 0);  // the last match stays selected
}

void tst_Viewer::findDialogStepsThroughMatchesFromTheFirstCharacter() {
    frmFileViewer* viewer = StartViewer();
    QVERIFY(viewer->OpenFile(WriteFile(QStringLiteral("f.csv"), "ab\nxab\nab")));
    // Start shows the dialog bound to this viewer and returns it; the dialog belongs to no agent
    // variable here, and cleanup deletes it if it is still open.
    frmFind* find = frmFind::Start(viewer);
    QVERIFY(find->isVisible());
    QCOMPARE(find->windowTitle(), Text(ids::kFindCaption));
    QCOMPARE(find->lblFindWhat->text(), Text(ids::kFindWhat));
    QCOMPARE(find->cmdFindNext->text(), Text(ids::kFindNextButton));
    find->txtFindWhat->setText(QStringLiteral("ab"));
    QList<int64_t> found;
    for (int i = 0; i < 5; ++i) {
        // Emitting the signal runs the search without needing an active window or the focus, which
        // findDialogKeys covers separately. In "ab\nxab\nab" the matches stand at 0, 4 and 7, so
        // the fourth search wraps to 0 and the fifth goes on to 4.
        emit find->cmdFindNext->clicked();
        found << TheFindState().lastFound;
    }
    // The first match is the very first character; after the last, the start, said once.
    QCOMPARE(found, (QList<int64_t>{0, 4, 7, 0, 4}));
    QCOMPARE(messages,
             QStringList{"64 " + Text(ids::kFindCaption) + ": " + Text(ids::kFindWrapped)});
}

// The Find dialog's keys: Enter in the box searches and hands the focus to Find Next, where
// each Enter finds the next match; an empty box asks for a text.
void tst_Viewer::findDialogKeys_data() {
    // Qt Test fills the table before init runs, so a row can hold texts and numbers but nothing
    // that needs the host or a viewer. `enters` is the number of key presses, `found` the last
    // position after each, and `shown` the messages of the whole row.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("enters");
    QTest::addColumn<QList<int64_t>>("found");
    QTest::addColumn<QStringList>("shown");
    const QString title = "64 " + Text(ids::kFindCaption) + ": ";
    QTest::newRow("Enter, Enter, Enter") << "ab" << 3 << QList<int64_t>{0, 4, 7} << QStringList();
    QTest::newRow("past the end") << "ab" << 4 << QList<int64_t>{0, 4, 7, 0}
                                  << QStringList{title + Text(ids::kFindWrapped)};
    // A failed search leaves the focus in the box, so the second Enter searches again and the
    // message comes twice.
    QTest::newRow("nowhere") << "zz" << 2 << QList<int64_t>{-1, -1}
                             << QStringList{title + Text(ids::kFindNotFound),
                                            title + Text(ids::kFindNotFound)};
    QTest::newRow("an empty box") << "" << 1 << QList<int64_t>{-1}
                                  << QStringList{title + Text(ids::kFindEmpty)};
}

void tst_Viewer::findDialogKeys() {
    QFETCH(QString, text);
    QFETCH(int, enters);
    QFETCH(QList<int64_t>, found);
    QFETCH(QStringList, shown);
    frmFileViewer* viewer = StartViewer();
    QVERIFY(viewer->OpenFile(WriteFile(QStringLiteral("f.csv"), "ab\nxab\nab")));
    frmFind* find = frmFind::Start(viewer);
    // Only an active window has a focus widget, and the keys below are sent to whichever widget
    // has the focus; without the wait the first key could go nowhere.
    QApplication::setActiveWindow(find);
    QVERIFY(QTest::qWaitForWindowActive(find));
    find->txtFindWhat->setText(text);
    find->txtFindWhat->setFocus();
    QList<int64_t> seen;
    for (int i = 0; i < enters; ++i) {
        // Sent to the focus widget on purpose, not to the box: once a search has moved the focus
        // to Find Next, the next Enter presses the button. A match on the very first line leaves
        // the focus in the box, so with "ab" the second Enter still goes there, finds 4 on the
        // next line and moves it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        seen << TheFindState().lastFound;
    }
    QCOMPARE(seen, found);
    QCOMPARE(messages, shown);
    // The casts give both branches the type focusWidget returns; a button pointer and a line edit
    // pointer have no common type for the conditional otherwise.
    QCOMPARE(QApplication::focusWidget(), found.last() >= 0
                                              ? static_cast<QWidget*>(find->cmdFindNext)
                                              : static_cast<QWidget*>(find->txtFindWhat));
}

void tst_Viewer::findDialogShowsTheKeptStateAndOptions() {
    frmFileViewer* viewer = StartViewer();
    QVERIFY(viewer->OpenFile(WriteFile(QStringLiteral("f.csv"), "Points point point2")));
    frmFind* find = frmFind::Start(viewer);
    find->txtFindWhat->setText(QStringLiteral("point"));
    find->chkFindOption[0]->setChecked(true);  // whole word
    find->chkFindOption[1]->setChecked(true);  // match case
    find->cmdCancel->click();
    // Cancel does not remove the dialog on the spot. Waiting until there is no current one makes
    // sure the next Start builds a new dialog, so that what it shows can only come from the kept
    // state.
    QVERIFY(QTest::qWaitFor([] { return frmFind::Current() == nullptr; }));

    find = frmFind::Start(viewer);
    QCOMPARE(find->txtFindWhat->text(), QStringLiteral("point"));
    QVERIFY(find->chkFindOption[0]->isChecked());
    QVERIFY(find->chkFindOption[1]->isChecked());
    // Whole word counts 2 and match case 4, together 6; with match case off again the value falls
    // to 2.
    QCOMPARE(TheFindState().Options(), 6);
    emit find->cmdFindNext->clicked();
    QCOMPARE(TheFindState().lastFound, 7);  // not "Points", not "point2"
    find->chkFindOption[1]->setChecked(false);
    QCOMPARE(TheFindState().Options(), 2);
    QVERIFY(!TheFindState().matchCase);
}

void tst_Viewer::findDialogEnterMovesFocusOnlyForLaterLines() {
    frmFileViewer* viewer = StartViewer();
    QVERIFY(viewer->OpenFile(WriteFile(QStringLiteral("f.csv"), "first\nsecond\n")));
    frmFind* find = frmFind::Start(viewer);
    find->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(find));
    find->txtFindWhat->setFocus();
    QTest::keyClicks(find->txtFindWhat, QStringLiteral("first"));
    QTest::keyClick(find->txtFindWhat, Qt::Key_Return);
    QCOMPARE(TheFindState().lastFound, 0);
    QCOMPARE(QApplication::focusWidget(), find->txtFindWhat);
    find->txtFindWhat->setText(QStringLiteral("second"));
    QTest::keyClick(find->txtFindWhat, Qt::Key_Return);
    QCOMPARE(TheFindState().lastFound, 6);
    QCOMPARE(QApplication::focusWidget(), find->cmdFindNext);
    QVERIFY(messages.isEmpty());  // Enter searched once, and pressed no button
}

void tst_Viewer::findDialogRebindsAndClosesWithItsViewer() {
    frmFileViewer* first = StartViewer();
    QVERIFY(first->OpenFile(WriteFile(QStringLiteral("a.csv"), "x match\n")));
    frmFind* find = frmFind::Start(first);
    find->txtFindWhat->setText(QStringLiteral("match"));
    emit find->cmdFindNext->clicked();
    QCOMPARE(TheFindState().lastFound, 2);

    // A second viewer: the same dialog, searching it from its start.
    QPointer<Agent> firstAgent = agent;
    agent = CreateAgent(QStringLiteral("Tervane.FileViewer"));
    agent->Initialize(host, QString());
    auto* second = static_cast<frmFileViewer*>(agent->Form());
    QVERIFY(second->OpenFile(WriteFile(QStringLiteral("b.csv"), "match\n")));
    // There is one dialog at a time: a second Start hands back the same object bound to the other
    // viewer. The last position is cleared with it, so the match at 0 is found rather than passed
    // over.
    QCOMPARE(frmFind::Start(second), find);
    QCOMPARE(TheFindState().lastFound, -1);
    emit find->cmdFindNext->clicked();
    QCOMPARE(TheFindState().lastFound, 0);
    QCOMPARE(second->RichTextBox1->SelectionEnd(), 5);

    // The first viewer's end leaves the dialog to the second; the second's closes it.
    const QPointer<frmFind> open = find;
    first->mnuFExit->trigger();
    // Objects handed to deleteLater are normally destroyed by the event loop, and no loop is
    // running at this point. Sending these events by hand makes the deletion happen now, so that
    // the next check sees its effect.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(open && open->isVisible());
    second->mnuFExit->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(open.isNull());
    QVERIFY(!frmFind::Current());
    QVERIFY(messages.isEmpty());
    // The second agent is ended here by hand, and the first is put back for cleanup to end.
    agent->Terminate();
    agent->Release();
    agent = firstAgent;
}

void tst_Viewer::printsTheWholeTextOrTheSelection() {
    frmFileViewer* viewer = StartViewer();
    QVERIFY(viewer->OpenFile(
        WriteFile(QStringLiteral("print.csv"), "alpha,1\r\nbravo,2\r\ncharlie,3\r\n")));
    printDialogs.file = dir.filePath(QStringLiteral("whole.pdf"));
    viewer->mnuFPrint_Click();
    QVERIFY(!printDialogs.offeredSelection);
    const QString whole = PdfText(printDialogs.file);
    for (const char* line : {"alpha,1", "bravo,2", "charlie,3"}) {
        QVERIFY2(whole.contains(QLatin1String(line)), qPrintable(whole));
    }

    // "alpha,1" and its line end take bytes 0 to 8, so "bravo,2" runs from 9 up to, but not
    // including, 16.
    viewer->RichTextBox1->Select(9, 16);  // "bravo,2"
    printDialogs.file = dir.filePath(QStringLiteral("selection.pdf"));
    viewer->mnuFPrint_Click();
    QVERIFY(printDialogs.offeredSelection);
    const QString selection = PdfText(printDialogs.file);
    // The check for a word that must be there comes first: a note from a failed pdftotext would
    // also lack "alpha", and the second check alone would then pass for the wrong reason.
    QVERIFY2(selection.contains(QLatin1String("bravo,2")), qPrintable(selection));
    QVERIFY2(!selection.contains(QLatin1String("alpha")), qPrintable(selection));

    // The dialog's choice decides: all, though there is a selection.
    printDialogs.chooseSelection = false;
    printDialogs.file = dir.filePath(QStringLiteral("all.pdf"));
    viewer->mnuFPrint_Click();
    QVERIFY(printDialogs.offeredSelection);
    QVERIFY(PdfText(printDialogs.file).contains(QLatin1String("alpha,1")));

    printDialogs.file.clear();  // cancelled: nothing, silently
    viewer->mnuFPrint_Click();
    QVERIFY(messages.isEmpty());
}

void tst_Viewer::aLongPrintAsksFirstAndStopsOnCancel() {
    std::string text;
    for (int line = 1; line <= 40000; ++line) {
        text += "line " + std::to_string(line) + "\r\n";
    }
    frmFileViewer* viewer = StartViewer();
    QVERIFY(viewer->OpenFile(WriteFile(QStringLiteral("long.txt"), text)));
    // Pages can be counted only over the whole text, so loading has to be finished first.
    viewer->RichTextBox1->Document()->WaitComplete();
    const QString pdf = dir.filePath(QStringLiteral("long.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    // The count depends on the printer's resolution and paper and on the font, so it is computed
    // with the same page class and font instead of being written down. It goes into the expected
    // question and the progress text.
    const int64_t pages = TextPages(printer, *viewer->RichTextBox1->Document(), 0, text.size(),
                                    viewer->RichTextBox1->font())
                              .Count();
    // Guards the test itself: were the text to fit within the limit, no question would be asked
    // and the rest would prove nothing.
    QVERIFY2(pages > frmFileViewer::kAskAbovePages, qPrintable(QString::number(pages)));
    const QString question = QStringLiteral("%1 Print: The text fills %2 pages. Print them all?")
                                 .arg(kYesNo | kQuestion)
                                 .arg(pages);

    // Declined: asked with the count, and nothing printed.
    answer = kNo;
    printDialogs.file = pdf;
    viewer->mnuFPrint_Click();
    QCOMPARE(messages, QStringList{question});
    // The output file must not even be created before the question is answered.
    QVERIFY(!QFileInfo::exists(pdf));

    // Agreed, then Cancel on the progress window once it shows a page past the second: the
    // print stops there, and leaves no half-printed file behind.
    answer = kYes;
    messages.clear();
    QPointer<QProgressDialog> seen;
    int64_t shownPage = 0;
    // PrintTo does not return until the print is over, so the Cancel has to come from within it. A
    // timer of interval 0 fires each time the print lets events through, and looks there for the
    // progress window.
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        auto* progress = viewer->findChild<QProgressDialog*>();
        if (progress && progress->value() >= 2) {
            seen = progress;
            // The value counts the pages done, so the page being printed is one more: at value 2
            // the window says page 3. A comparison that fails here leaves only this lambda, but Qt
            // Test still records the failure.
            shownPage = progress->value() + 1;
            QCOMPARE(progress->labelText(),
                     QStringLiteral("Printing page %1 of %2").arg(shownPage).arg(pages));
            progress->cancel();
        }
    });
    poll.start(0);
    QPrinter cancelled(QPrinter::HighResolution);
    cancelled.setOutputFormat(QPrinter::PdfFormat);
    cancelled.setOutputFileName(pdf);
    QVERIFY(!viewer->PrintTo(cancelled, false));
    poll.stop();
    // At least 3 shows that the Cancel was really pressed on a running print, and fewer than all
    // pages that the print had not reached its end by then.
    QVERIFY2(shownPage >= 3 && shownPage < pages, qPrintable(QString::number(shownPage)));
    QVERIFY(!QFileInfo::exists(pdf));
    // The messages were cleared before, so this is a second question: PrintTo asks it itself,
    // whether it is reached from the menu or directly.
    QCOMPARE(messages, QStringList{question});
    QVERIFY(!seen);  // gone with the print
    QVERIFY(viewer->isVisible());
}

void tst_Viewer::smallWindowKeepsTheTextHeight() {
    frmFileViewer* viewer = StartViewer();
    viewer->resize(TwipsToPixels(6000, viewer), TwipsToPixels(4000, viewer));
    // In the larger window the text takes what the menu bar and a strip of 450 twips leave. Made
    // only 1800 twips high, the window keeps this earlier text height, while the width still
    // follows it.
    const int tall = viewer->RichTextBox1->height();
    QCOMPARE(tall, viewer->height() - viewer->menuBar->height() - TwipsToPixels(450, viewer));
    QCOMPARE(viewer->RichTextBox1->width(), viewer->width());
    viewer->resize(TwipsToPixels(3000, viewer), TwipsToPixels(1800, viewer));
    QCOMPARE(viewer->RichTextBox1->height(), tall);
    QCOMPARE(viewer->RichTextBox1->width(), viewer->width());
}

// NUL, ESC and DEL each show as their own picture, in one column each, so that the text after
// them stays in its column; the text keeps off the left edge, where the caret goes.
void tst_Viewer::controlCharactersShowApartInTheirColumns() {
    frmFileViewer* viewer = StartViewer();
    viewer->resize(600, 300);
    // The length 29 has to be given because the text begins with a NUL, where a plain C string
    // would end: 5 bytes in the first line, then 12 and 12, line ends included.
    QVERIFY(viewer->OpenFile(
        WriteFile(QStringLiteral("controls.txt"), std::string("\0\x1b\x7fM\n\0\0\0\0\0\0\0\0\0\0X\n"
                                                              "MMMMMMMMMMX\n",
                                                              29))));
    viewer->RichTextBox1->Document()->WaitComplete();
    const QImage shot = viewer->RichTextBox1->viewport()->grab().toImage();
    const QFontMetrics metrics(viewer->RichTextBox1->font());
    // The font is of fixed pitch, so the width of one letter is the width of every column, and a
    // character cell can be found by multiplying.
    const int width = metrics.horizontalAdvance(u'M');
    const int height = metrics.lineSpacing();
    const int margin = 4;
    const auto cell = [&](int line, int column) {
        return shot.copy(margin + column * width, line * height, width, height);
    };
    const QImage blank = cell(5, 0);  // below the text
    QVERIFY(cell(0, 0) != blank && cell(0, 1) != blank && cell(0, 2) != blank);
    // All three pairs are compared, since each control character must differ from both others and
    // not just from an empty cell.
    QVERIFY(cell(0, 0) != cell(0, 1) && cell(0, 1) != cell(0, 2) && cell(0, 0) != cell(0, 2));
    QCOMPARE(cell(1, 10), cell(2, 10));  // "X" after ten NULs and after ten letters
    // The strip left of the first column, over all three lines of text, must hold nothing but the
    // background, whose colour is taken from the empty cell.
    const QImage edge = shot.copy(0, 0, margin, 3 * height);
    QImage plain(edge.size(), edge.format());
    plain.fill(blank.pixel(0, 0));
    QCOMPARE(edge, plain);
}

void tst_Viewer::keysMoveTheCaret_data() {
    // Offsets are bytes: a 0, tab 1, b 2, c 3, line end 4 and 5; é 6 and 7, x 8, y 9, z 10, line
    // end 11 and 12; the empty line's end 13 and 14; "last" 15 to 18, the end of the text 19.
    QTest::addColumn<QList<QKeyCombination>>("keys");
    QTest::addColumn<int>("anchor");  // the selection's start and end
    QTest::addColumn<int>("caret");
    using K = QList<QKeyCombination>;
    // "a\tbc\r\n\xC3\xA9xyz\r\n\r\nlast": the tab shows four columns wide, "é" is two bytes.
    QTest::newRow("right steps a character") << K{Qt::Key_Right, Qt::Key_Right} << 2 << 2;
    QTest::newRow("end of the line") << K{Qt::Key_End} << 4 << 4;
    // End stops at 4, before the line end, and Right crosses both of its bytes at once: the caret
    // never rests between "\r" and "\n".
    QTest::newRow("right at a line end goes to the next line")
        << K{Qt::Key_End, Qt::Key_Right} << 6 << 6;
    QTest::newRow("over a two-byte letter")
        << K{Qt::Key_Down, Qt::Key_Home, Qt::Key_Right} << 8 << 8;
    QTest::newRow("left back over it")
        << K{Qt::Key_Down, Qt::Key_Home, Qt::Key_Right, Qt::Key_Left} << 6 << 6;
    // Down from column 8 (after the tab) keeps it where the line allows: the end of "éxyz".
    QTest::newRow("down keeps the column")
        << K{Qt::Key_Right, Qt::Key_Right, Qt::Key_Down} << 11 << 11;
    // The empty line leaves the caret no room, but the column it came with is remembered: the last
    // Down goes to the end of "last" at 19, not to its beginning at 15.
    QTest::newRow("through a short line and back")
        << K{Qt::Key_End, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down} << 19 << 19;
    // Right alone moves both ends to 1; with Shift the start stays there and only the caret goes
    // on to 4.
    QTest::newRow("shift extends") << K{Qt::Key_Right, Qt::SHIFT | Qt::Key_End} << 1 << 4;
    QTest::newRow("end of the text") << K{Qt::CTRL | Qt::Key_End} << 19 << 19;
    QTest::newRow("start of the text")
        << K{Qt::CTRL | Qt::Key_End, Qt::CTRL | Qt::Key_Home} << 0 << 0;
    QTest::newRow("select all") << K{Qt::CTRL | Qt::Key_A} << 0 << 19;
}

void tst_Viewer::keysMoveTheCaret() {
    QFETCH(QList<QKeyCombination>, keys);
    QFETCH(int, anchor);
    QFETCH(int, caret);
    // The text view is tested by itself, without a viewer, agent or file; the keys are sent
    // straight to it.
    TextView view;
    view.resize(400, 300);
    view.SetDocument(TextDocument::FromText("a\tbc\r\n\xC3\xA9xyz\r\n\r\nlast"));
    for (const QKeyCombination key : keys) {
        QTest::keyClick(&view, key.key(), key.keyboardModifiers());
    }
    // QCOMPARE wants the same type on both sides, so the int from the table is widened to the
    // view's 64-bit offset.
    QCOMPARE(view.SelectionStart(), int64_t{anchor});
    QCOMPARE(view.SelectionEnd(), int64_t{caret});
}

void tst_Viewer::pointsViewDrawsWhereTheCoordinatesSay() {
    // Corners of a 100 x 50 x 20 box (low ones blue, the high one red) and its centre (green).
    const QString path = WriteFile(QStringLiteral("box.csv"),
                                   "0,0,0\r\n100,0,0\r\n0,50,0\r\n100,50,20\r\n50,25,10\r\n");
    frmFileViewer* viewer = StartViewer();
    viewer->resize(900, 700);
    QVERIFY(viewer->OpenFile(path));
    // The spy must exist before F5 starts the loading, or a quick load could signal before anyone
    // listens.
    QSignalSpy loaded(viewer->PointsView1, &PointsView::loaded);
    QApplication::setActiveWindow(viewer);
    QVERIFY(QTest::qWaitForWindowActive(viewer));
    QTest::keyClick(viewer->RichTextBox1, Qt::Key_F5);
    QVERIFY(viewer->PointsShown());
    QVERIFY(viewer->mnuVPoints->isChecked());
    QVERIFY(loaded.wait(10000));
    QCOMPARE(viewer->PointsView1->Headline(),
             QStringLiteral("5 points\nBox: 100 x 50 x 20 mm (the host's units: the file does not "
                            "record its own)"));
    const QImage image = viewer->PointsView1->grab().toImage();

    // Each orthographic pane: the box's outline in the proportions of its two axes, a point at
    // each of its corners in the colour of its height, the centre in the middle.
    struct Pane {
        PointsView::Pane pane;
        // Width over height of the box in that pane: 100/50 from above, 100/20 from the front,
        // 50/20 from the side.
        double aspect;
        // The expected hue at each corner of the outline, empty where no point lies. From the
        // front, the top left would be x 0 at height 20, and the file has no such point; the top
        // right is (100,50,20), the highest and so red.
        QString topLeft, topRight, bottomLeft, bottomRight;
    };
    const Pane panes[] = {
        {PointsView::kTop, 2, "blue", "red", "blue", "blue"},
        {PointsView::kFront, 5, "", "red", "blue", "blue"},
        {PointsView::kSide, 2.5, "", "red", "blue", "blue"},
    };
    for (const Pane& p : panes) {
        const QRect box =
            BoundsOf(image, viewer->PointsView1->PaneRect(p.pane), qRgb(110, 80, 150));
        // An outline that is not found has width 0; this stops the test before the division below.
        QVERIFY2(box.width() > 50, qPrintable(QString::number(p.pane)));
        // An outline of n pixels spans n - 1 steps, hence the subtraction: 201 by 101 pixels is
        // exactly 2. The tolerance absorbs the rounding to whole pixels.
        QVERIFY2(std::abs(double(box.width() - 1) / (box.height() - 1) - p.aspect) < 0.05,
                 qPrintable(QStringLiteral("pane %1: box %2 x %3")
                                .arg(p.pane)
                                .arg(box.width())
                                .arg(box.height())));
        const auto check = [&](QPoint at, const QString& hue) {
            if (!hue.isEmpty()) {
                QVERIFY2(HueAt(image, at) == hue, qPrintable(QStringLiteral("pane %1 at %2,%3: %4")
                                                                 .arg(p.pane)
                                                                 .arg(at.x())
                                                                 .arg(at.y())
                                                                 .arg(HueAt(image, at))));
            }
        };
        check(box.topLeft(), p.topLeft);
        check(box.topRight(), p.topRight);
        check(box.bottomLeft(), p.bottomLeft);
        check(box.bottomRight(), p.bottomRight);
        check(box.center(), QStringLiteral("green"));
    }
    // The turned pane shows the points, and turning it changes the picture.
    const QRect turned = viewer->PointsView1->PaneRect(PointsView::kTurned);
    // No position is checked in the turned pane, only that the high point appears and that an
    // arrow key changes the picture.
    QVERIFY(!BoundsOf(image, turned, qRgb(255, 0, 0)).isEmpty());
    QTest::keyClick(viewer->PointsView1, Qt::Key_Left);
    QVERIFY(viewer->PointsView1->grab().toImage().copy(turned) != image.copy(turned));
    // F5 again: the text.
    QTest::keyClick(viewer->PointsView1, Qt::Key_F5);
    QVERIFY(!viewer->PointsShown());
    QVERIFY(viewer->RichTextBox1->isVisible());
}

void tst_Viewer::pointsViewKeepsTheAxesClearOfThePoints() {
    frmFileViewer* viewer = StartViewer();
    // The panes take their sizes from the window, so it gets its final size before the file is
    // made to fit one of them.
    viewer->resize(900, 700);
    // A box of the top pane's own proportions, which would fill it to its corners.
    const QRect top = viewer->PointsView1->PaneRect(PointsView::kTop);
    const int across = top.width() - 28;
    const int up = top.height() - 28 - viewer->PointsView1->fontMetrics().height();
    // `across` and `up` are used as the coordinates themselves, and the height reuses `up`. The
    // four points reach all four corners seen from above, so a box that ran under the axes would
    // show here.
    const QString path = WriteFile(QStringLiteral("filling.csv"),
                                   QStringLiteral("0,0,0\r\n%1,%2,%2\r\n0,%2,0\r\n%1,0,%2\r\n")
                                       .arg(across)
                                       .arg(up)
                                       .toStdString());
    QVERIFY(viewer->OpenFile(path));
    QSignalSpy loaded(viewer->PointsView1, &PointsView::loaded);
    viewer->mnuVPoints->trigger();
    QVERIFY(loaded.wait(10000));
    const QImage image = viewer->PointsView1->grab().toImage();
    for (const PointsView::Pane pane :
         {PointsView::kTop, PointsView::kFront, PointsView::kSide, PointsView::kTurned}) {
        const QRect area = viewer->PointsView1->PaneRect(pane);
        // The lower left quarter of the pane, where the axes are looked for; searching only there
        // keeps equal colours elsewhere in the pane out of their bounds.
        const QRect corner(area.left(), area.center().y(), area.width() / 2, area.height() / 2);
        QRect axes;
        for (const QRgb colour : {qRgb(200, 0, 0), qRgb(0, 150, 0), qRgb(0, 0, 220)}) {
            axes |= BoundsOf(image, corner, colour);
        }
        const QRect box = BoundsOf(image, area, qRgb(110, 80, 150));
        // An empty rectangle intersects nothing, so without this check the next one would also
        // pass when the axes or the box were not drawn at all.
        QVERIFY2(axes.width() > 10 && box.width() > area.width() / 2,
                 qPrintable(QStringLiteral("pane %1").arg(pane)));
        // Widened by two pixels on each side: touching or nearly touching counts as an overlap.
        QVERIFY2(!box.adjusted(-2, -2, 2, 2).intersects(axes),
                 qPrintable(QStringLiteral("pane %1: axes %2,%3 %4x%5 under the points")
                                .arg(pane)
                                .arg(axes.x())
                                .arg(axes.y())
                                .arg(axes.width())
                                .arg(axes.height())));
    }
}

void tst_Viewer::pointsViewThinsManyPointsAndKeepsTheFilesUnits() {
    // 300,000 points in inches, which the file records: the count and box exact, half of them
    // drawn, the sizes in the file's units.
    std::string ply =
        "ply\nformat ascii 1.0\ncomment units inch\nelement vertex 300000\nproperty float x\n"
        "property float y\nproperty float z\nend_header\n";
    // Gives 300 rows of 1000 points: x runs from 0 to 999, y from 0 to 299, and z is always 1,
    // hence a box of 999 x 299 x 0.
    for (int i = 0; i < 300000; ++i) {
        ply += std::to_string(i % 1000) + " " + std::to_string(i / 1000) + " 1\n";
    }
    const QString path = WriteFile(QStringLiteral("many.ply"), ply);
    frmFileViewer* viewer = StartViewer();
    QVERIFY(viewer->OpenFile(path));
    QSignalSpy loaded(viewer->PointsView1, &PointsView::loaded);
    viewer->ShowPoints(true);
    QVERIFY(loaded.wait(20000));
    QCOMPARE(viewer->PointsView1->Headline(),
             QStringLiteral("300000 points, of which 150000 are drawn\nBox: 999 x 299 x 0 in (as "
                            "the file states)"));
    // Not a scan file: the view says which files it shows.
    const QString text = WriteFile(QStringLiteral("notes.doc"), "hello\n");
    QVERIFY(viewer->OpenFile(text));
    // The points view was on while the file changed, so it must let go of the earlier path and
    // picture and not go on showing the points of the last scan.
    QVERIFY(viewer->PointsView1->Path().isEmpty());
    QVERIFY(!viewer->PointsView1->Picture());
}

void tst_Viewer::exitEndsTheCommand() {
    frmFileViewer* viewer = StartViewer();
    viewer->mnuFExit->trigger();
    QCOMPARE(host->calls.filter(QStringLiteral("AgentComplete")).size(), 1);
}

void tst_Viewer::helpMenuOpensBothTopics() {
    const QString recorded = dir.filePath(QStringLiteral("help.args"));
    QFile::remove(recorded);
    const QString viewer =
        WriteFile(QStringLiteral("help-viewer"),
                  "#!/bin/sh\necho \"$@\" >> '" + recorded.toStdString() + "'\n");
    ::chmod(viewer.toLocal8Bit().constData(), 0755);
    qputenv("TERVANE_HELP_VIEWER", viewer.toLocal8Bit());
    // A topic opened in place of the window before replaces it: each is waited for, so that
    // no viewer is ended before it has written what it was given.
    const auto opened = [&](int count) {
        // The exact number of finished lines is awaited. The viewer is a separate process, so the
        // record appears some time after the menu or key has returned.
        return QTest::qWaitFor([&] {
            QFile file(recorded);
            return file.open(QIODevice::ReadOnly) && file.readAll().count('\n') == count;
        });
    };
    frmFileViewer* form = StartViewer();
    form->mnuHFileViewer->trigger();
    QVERIFY(opened(1));
    form->mnuHTervane->trigger();
    QVERIFY(opened(2));
    // F1 in the viewer and in its Find dialog opens the viewer's topic.
    QApplication::setActiveWindow(form);
    QVERIFY(QTest::qWaitForWindowActive(form));
    QTest::keyClick(form->RichTextBox1, Qt::Key_F1);
    QVERIFY(opened(3));
    form->mnuSFind->trigger();
    // The dialog's form is looked up afresh through Current, since the menu returns nothing to
    // hold on to.
    QVERIFY(QTest::qWaitFor([] { return frmFind::Current() && frmFind::Current()->isVisible(); }));
    QApplication::setActiveWindow(frmFind::Current());
    QVERIFY(QTest::qWaitForWindowActive(frmFind::Current()));
    QTest::keyClick(frmFind::Current()->txtFindWhat, Qt::Key_F1);
    const bool all = opened(4);
    QFile file(recorded);
    QVERIFY(all);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString chm = QCoreApplication::applicationDirPath() + QStringLiteral("/ENUTervane.chm");
    // The viewers start apart from each other: their lines may come in any order.
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    lines.sort();
    const QString topic = QStringLiteral("-c %1 ") + chm;
    // The menu's two topics, then F1 in the viewer and F1 in its Find dialog, which both lead to
    // the viewer's topic; it is therefore expected three times.
    QStringList expected{topic.arg(help::kViewer), topic.arg(help::kOverview),
                         topic.arg(help::kViewer), topic.arg(help::kViewer)};
    expected.sort();
    QCOMPARE(lines, expected);
    QVERIFY(messages.isEmpty());

    // A viewer that is not installed is named, with where to name another.
    qputenv("TERVANE_HELP_VIEWER", "/nonexistent/viewer");
    form->mnuHFileViewer->trigger();
    // Cleared here, as cleanup does not reset this variable.
    qunsetenv("TERVANE_HELP_VIEWER");
    QCOMPARE(messages.size(), 1);
    // Only the beginning is compared, because the settings file named next depends on where the
    // test runs.
    QVERIFY2(messages[0].startsWith(QStringLiteral(
                 "48 Tervane: The help viewer \"/nonexistent/viewer\" cannot start: it is not "
                 "installed. Install it, or name another program as \"HelpViewer\" in the "
                 "settings file ")),
             qPrintable(messages[0]));
}

// Starts Explore on `folder` as the settings' temporary folder, with a file browser that runs
// `script`: the browser's path.
QString tst_Viewer::StartExplore(const QString& folder, const std::string& script) {
    // Writes the browser script and a settings file, names both in the environment, and only then
    // starts the agent, so that it finds them. Explore finishes without being asked, so the
    // completion is arranged with the host before Initialize, and callers wait for
    // host->completions. The folder goes into the settings unescaped and must therefore hold no
    // quote or backslash.
    const QString browser = WriteFile(QStringLiteral("browser.sh"), "#!/bin/sh\n" + script + "\n");
    ::chmod(browser.toLocal8Bit().constData(), 0755);
    qputenv("TERVANE_FILE_BROWSER", browser.toLocal8Bit());
    qputenv("TERVANE_REGISTRY",
            WriteFile(QStringLiteral("s.reg"),
                      "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvath\\Mensaro\\Settings]\n"
                      "\"TempDirectory\"=\"" +
                          folder.toStdString() + "\"\n")
                .toLocal8Bit());
    agent = CreateAgent(QStringLiteral("Tervane.Explore"));
    host->CompleteLater(agent);
    agent->Initialize(host, QStringLiteral("ignored"));
    return browser;
}

void tst_Viewer::exploreStartsTheBrowserOnTheTemporaryFolder_data() {
    QTest::addColumn<QString>("folder");  // "DIR" stands for the test's folder
    QTest::addColumn<QString>("opened");  // the browser's arguments; "" for no launch
    QTest::addColumn<QString>("message");
    QTest::newRow("the folder") << "DIR/temp"
                                << "file://DIR/temp"
                                << "";
    // The whole name must arrive as one argument with its spaces percent-encoded; were it passed
    // through a shell, the semicolon would end the command there.
    QTest::newRow("a name a shell would run") << "DIR/x; rm -rf ~"
                                              << "file://DIR/x;%20rm%20-rf%20~"
                                              << "";
    const QString notFound = QStringLiteral("16 frmExplore: 76 - Path not found: ");
    QTest::newRow("empty") << ""
                           << "" << notFound + "the temporary folder \"\"";
    QTest::newRow("relative") << "temp"
                              << "" << notFound + "the temporary folder \"temp\"";
    // Refused like any relative name, so that it can never reach the browser as an option.
    QTest::newRow("an option") << "-n"
                               << "" << notFound + "the temporary folder \"-n\"";
    // Nothing makes the folder before the first command that needs it.
    QTest::newRow("missing: made, open to every user") << "DIR/made"
                                                       << "file://DIR/made"
                                                       << "";
    // Only the last folder of the path is made; when its parent is missing as well, the system's
    // reason is added to the message.
    QTest::newRow("its parent missing")
        << "DIR/none/temp"
        << ""
        << notFound +
               "the temporary folder \"DIR/none/temp\" cannot be created: No such "
               "file or directory";
    QTest::newRow("a file in its place") << "DIR/afile"
                                         << "" << notFound + "the temporary folder \"DIR/afile\"";
}

void tst_Viewer::exploreStartsTheBrowserOnTheTemporaryFolder() {
    QFETCH(QString, folder);
    QFETCH(QString, opened);
    QFETCH(QString, message);
    // The table cannot carry the real folder's name in its fixed texts, so the placeholder is
    // replaced in all three, and the same row then serves for input, arguments and message.
    folder.replace(QStringLiteral("DIR"), dir.path());
    opened.replace(QStringLiteral("DIR"), dir.path());
    message.replace(QStringLiteral("DIR"), dir.path());
    QDir(dir.path()).mkpath(QStringLiteral("temp"));
    QDir(dir.path()).mkpath(QStringLiteral("x; rm -rf ~"));
    // Makes sure the folder is missing at the start, so that its row tests the making of it.
    QDir(dir.path()).rmdir(QStringLiteral("made"));
    WriteFile(QStringLiteral("afile"), "not a folder");
    const QString record = dir.filePath(QStringLiteral("opened.txt"));
    QFile::remove(record);
    // Each argument is written on a line of its own: a folder name broken into several arguments
    // would give several lines and fail the comparison.
    StartExplore(folder, "for a; do printf '%s\\n' \"$a\"; done > '" + record.toStdString() + "'");
    QVERIFY(!agent->Form()->isVisible());
    QVERIFY(QTest::qWaitFor([&] { return host->completions > 0; }));
    QCOMPARE(messages, message.isEmpty() ? QStringList() : QStringList{message});
    // Absence cannot be waited for, so a browser started against expectation gets a short time to
    // leave its record before the check.
    if (opened.isEmpty()) {
        QTest::qWait(50);
        QVERIFY(!QFile::exists(record));
    } else {
        // The shell creates the file empty before the first line is written, so the test waits for
        // content and not merely for the file.
        QVERIFY(QTest::qWaitFor([&] { return QFileInfo(record).size() > 0; }, 5000));
        QFile file(record);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()), opened + u'\n');
    }
    if (folder.endsWith(QLatin1String("/made"))) {
        struct stat made {};
        // The mask drops the file type and keeps the permission bits. They must be exactly 01777:
        // a usual umask of 022 would cut a plain mkdir to 01755, and other users could not write
        // there.
        QCOMPARE(::stat(folder.toLocal8Bit().constData(), &made), 0);
        QCOMPARE(made.st_mode & 07777, mode_t(01777));  // sticky, as /tmp
    }
}

// A desktop without a file manager: xdg-open ends at once, saying so. The operator learns that
// nothing opened and where the folder is, and the command counts it as an error.
void tst_Viewer::exploreSaysWhenTheBrowserCannotOpenTheFolder() {
    const QString folder = dir.filePath(QStringLiteral("temp"));
    QDir(dir.path()).mkpath(QStringLiteral("temp"));
    // The script writes two lines of complaint and ends with 3. The message is expected to quote
    // the last line only, along with the status; `$1` is the address the browser was given.
    const QString browser =
        StartExplore(folder,
                     "echo 'xdg-open: 882: x-www-browser: not found' >&2\n"
                     "echo \"xdg-open: no method available for opening '$1'\" >&2\nexit 3");
    QVERIFY(QTest::qWaitFor([&] { return host->completions > 0; }, 10000));
    QCOMPARE(messages,
             QStringList{
                 QStringLiteral("16 frmExplore: 53 - The folder \"%1\" could not be opened: the "
                                "file browser \"%2\" ended with status 3 (xdg-open: no method "
                                "available for opening 'file://%1'). Open the folder yourself, or "
                                "name another program as \"FileBrowser\" in the settings")
                     .arg(folder, browser)});
    // In the operator's language.
    test::EndAgent(agent);
    messages.clear();
    // Without this the wait below would be met at once by the first run's completion.
    host->completions = 0;
    // Set before the agent starts, so that its message is made in the host's language, here
    // German.
    host->language = 1031;
    // This time the script writes nothing, so the expected message has no part in parentheses
    // after the status. The browser's path is the same as before, as StartExplore writes to the
    // same name again.
    StartExplore(folder, "exit 3");
    QVERIFY(QTest::qWaitFor([&] { return host->completions > 0; }, 10000));
    QCOMPARE(
        messages,
        QStringList{QStringLiteral("16 frmExplore: 53 - Der Ordner \"%1\" konnte nicht geöffnet "
                                   "werden: der Dateibrowser \"%2\" endete mit Status 3. Öffnen "
                                   "Sie den Ordner selbst, oder nennen Sie in den Einstellungen "
                                   "ein anderes Programm als \"FileBrowser\"")
                        .arg(folder, browser)});
}

// Provides main with an application object and runs the slots of the class. The generated file is
// included after it because the class with Q_OBJECT is defined here and not in a header.
QTEST_MAIN(tst_Viewer)
#include "tst_Viewer.moc"
