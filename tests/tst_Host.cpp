/*
 * Checks the tervane-host program in two ways. Most tests write a part program and its point files
 * to one shared temporary folder, start the built executable there through Host(), and compare
 * exit code, output text and the files left behind. The others build a CmmHost inside the test
 * process; where a form is needed, a repeating timer plays the operator, fills the form and
 * presses the buttons. The two recording tests join both ways: the program recorded in-process is
 * replayed by the executable, with the earlier output removed first so that the replay has to
 * produce it again.
 */
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include "CmmHost.h"
#include "StatusWindow.h"
#include "frmAppend.h"
#include "frmImport.h"
#include "frmOutputTo.h"
#include "frmUnits.h"

using namespace tervane;

namespace {

// The operator reads the receipt a run ends with and presses OK: true when there was one.
bool AcknowledgeReceipt(QStringList& receipts) {
    // With no modal window open, or with one of another class, the cast gives null and the caller
    // goes on to look for other windows.
    auto* status = qobject_cast<frmStatus*>(QApplication::activeModalWidget());
    // A status window whose OK button is not visible is not a receipt yet; the caller's timer
    // simply tries again at its next tick.
    if (!status || !status->cmdOK->isVisible()) {
        return false;
    }
    // The text is taken before the click, so it does not depend on what the click does to the
    // window.
    receipts.append(status->lblStatus->text());
    status->cmdOK->click();
    return true;
}

}  // namespace

// tervane-host as a user runs it: part programs played end to end.
class tst_Host : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs these slots in the order of declaration, all on one object. A slot ending in
    // _data is not a test itself: it fills the table for the test of the same name, which then
    // runs once per row.
    void versionAndHelp();
    void playConvertsAndRecords();
    void recordedProgramPlaysBack();
    void completeInlineGivesSameResult();
    void pointCommandsGoToSummationArrays();
    void mergeAndImportPlayBack();
    void recordedMergeAndImportPlayBack();
    void exitStatus_data();
    void exitStatus();
    void playsAProgramFromStandardInput();
    void withoutDisplayNothingWaitsForAnOperator();
    void exploreReportsAMissingTemporaryFolder();
    void badArguments_data();
    void badArguments();

private:
    // What one run of the executable left behind. Two negative exit codes come from Host() itself:
    // -1 when the wait for the process failed, -2 when it crashed. The tests expect 0, 1 or 2, so
    // neither can pass for a real result.
    struct Result {
        int exitCode;
        QString out, err;
    };
    Result Host(const QStringList& arguments,
                const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
    // Replaces any earlier file of that name and returns its full path. The file is opened without
    // text translation, so the line ends in content reach the disk as written. It is closed when f
    // goes out of scope, before the caller can start a process that reads it.
    QString WriteFile(const QString& name, const QByteArray& content) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(content);
        return f.fileName();
    }
    // A file that cannot be opened reads as empty, so a missing output shows up as a failed
    // comparison with the expected bytes.
    QByteArray ReadFile(const QString& name) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

    // Shared by all tests and removed with the test object. Names such as in.csv and a.csv are
    // used by several tests, so a test must write its own inputs first and not count on what an
    // earlier one left.
    QTemporaryDir dir;
};

// Runs the executable to its end and collects what it printed. TERVANE_HOST has to be a string
// literal set at compile time. The working directory is the temporary folder, so bare names in a
// part program, such as in.csv, resolve there.
tst_Host::Result tst_Host::Host(const QStringList& arguments,
                                const QProcessEnvironment& environment) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(dir.path());
    process.start(QStringLiteral(TERVANE_HOST), arguments);
    // A process that waits for a click nobody makes is ended after 60 seconds rather than blocking
    // the whole test run. The wait also fails when the process could not be started, so that case
    // returns here too.
    if (!process.waitForFinished(60000)) {
        process.kill();
        return {-1, {}, QStringLiteral("timed out")};
    }
    // After a crash the exit code has no meaning, hence the separate value.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

void tst_Host::playConvertsAndRecords() {
    WriteFile(QStringLiteral("in.csv"), "1,2,3\r\n-4,0.5,0\r\n");
    // The program mixes a comment, a blank line and both kinds of line end, and its second
    // instruction reads what the first one wrote, so the order of play matters.
    const QString program = WriteFile(QStringLiteral("convert.prg"),
                                      "# inches into a millimetre host\n"
                                      "\n"
                                      "AG Tervane.OutputTo in.csv /I,out.csv\r\n"
                                      "AG Tervane.OutputTo out.csv,again.csv\n");
    const Result r = Host(
        {QStringLiteral("--unattended"), QStringLiteral("--log"), QStringLiteral("play"), program});
    // Compared before the exit code, so that a failed run shows its own error text and not just a
    // number.
    QCOMPARE(r.err, QString());
    QCOMPARE(r.exitCode, 0);
    // The /I input is scaled by 25.4: 1 becomes 25.4, -4 becomes -101.6 and 0.5 becomes 12.7.
    // Numbers that are not negative carry a blank where the minus sign would stand.
    QCOMPARE(ReadFile(QStringLiteral("out.csv")),
             QByteArray(" 25.4, 50.8, 76.2\r\n-101.6, 12.7, 0\r\n"));
    // Without a unit switch the numbers pass unchanged. Two missing files would also compare equal
    // here; the check above has already fixed the content of out.csv.
    QCOMPARE(ReadFile(QStringLiteral("again.csv")), ReadFile(QStringLiteral("out.csv")));
    QVERIFY(r.out.contains(QStringLiteral("host: Initialize(\"in.csv /I,out.csv\")")));
    QCOMPARE(r.out.count(QStringLiteral("host: AgentComplete(false)")), 4);
}

void tst_Host::recordedProgramPlaysBack() {
    // An operator converts with "Insert into part program" ticked; the host records the
    // instruction, and the recorded program plays the conversion back.
    WriteFile(QStringLiteral("a.csv"), "1,1,1\r\n");
    const QString input = dir.filePath(QStringLiteral("a.csv"));
    const QString output = dir.filePath(QStringLiteral("b.csv"));
    const QString record = dir.filePath(QStringLiteral("recorded.prg"));
    {
        // The inner block ends the host before the recorded file is read and replayed.
        HostOptions options;
        options.recordFile = record;
        CmmHost host(options);
        QtFileUi fileUi;
        const ScopedServices services(host.ProgramServices(fileUi));
        // RunAgent does not return until the operator's run is over, but events are still handled
        // meanwhile, so this timer can act on whatever window is open.
        QTimer operatorHand;
        // The timer fires every 5 ms while the form stays open; this flag keeps it from filling
        // the form and queueing the click a second time.
        bool filled = false;
        QStringList receipts;
        connect(&operatorHand, &QTimer::timeout, [&] {
            // The units question: the host's millimetres, as preselected.
            if (auto* units = qobject_cast<frmUnits*>(QApplication::activeModalWidget())) {
                // One window is dealt with per tick. Modal windows come first, since they have to
                // be answered before the form behind them can go on.
                units->cmdOK->click();
                return;
            }
            if (AcknowledgeReceipt(receipts)) {
                return;
            }
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* form = qobject_cast<frmOutputTo*>(w);
                // Being visible is not enough: the form is left alone until its run is interactive
                // and has a probe radius above 0. Ticks before that do nothing.
                if (!filled && form && form->isVisible() && form->Run().Interactive &&
                    form->Run().ProbeRadius > 0) {
                    filled = true;
                    form->txtInput->setText(input);
                    form->txtOutput->setText(output);
                    form->chkInsertPartProg->setChecked(true);
                    // Clicked from the loop, so that this hand is free for the question.
                    QTimer::singleShot(0, form->cmdOk, [form] { emit form->cmdOk->clicked(); });
                }
            }
        });
        operatorHand.start(5);
        QVERIFY(host.RunAgent(QStringLiteral("Tervane.OutputTo"), QString()));
        QCOMPARE(host.Errors(), 0);
        QCOMPARE(receipts.size(), 1);
        // Just the start of the receipt is fixed; text after these two lines may vary.
        QVERIFY2(receipts[0].startsWith(QStringLiteral("Read 1 points from %1 (mm, as chosen).\n"
                                                       "Wrote 1 points to %2 (mm).\n")
                                            .arg(input, output)),
                 qPrintable(receipts[0]));
    }
    // The operator typed no unit, yet the instruction holds /M: the answer to the units question
    // is recorded with it, so the replay has nothing to ask.
    QCOMPARE(QString::fromUtf8(ReadFile(QStringLiteral("recorded.prg"))),
             QStringLiteral("AG Tervane.OutputTo %1 /M,%2\n").arg(input, output));
    // Without this, the file left by the operator's run would satisfy the last check even if the
    // replay wrote nothing.
    QFile::remove(output);
    const Result r = Host({QStringLiteral("--unattended"), QStringLiteral("play"), record});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(ReadFile(QStringLiteral("b.csv")), QByteArray(" 1, 1, 1\r\n"));
}

// Plays a conversion with --complete-inline on an inch host. Neither file names a unit, so 5, 6, 7
// must come out as they went in, with no factor of 25.4.
void tst_Host::completeInlineGivesSameResult() {
    WriteFile(QStringLiteral("c.csv"), "5,6,7\r\n");
    const QString program =
        WriteFile(QStringLiteral("inline.prg"), "AG Tervane.OutputTo c.csv,d.csv\n");
    const Result r = Host({QStringLiteral("--unattended"), QStringLiteral("--complete-inline"),
                           QStringLiteral("--inches"), QStringLiteral("play"), program});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(ReadFile(QStringLiteral("d.csv")), QByteArray(" 5, 6, 7\r\n"));
}

// Feeds commands straight to a host, without an agent. A BM with INTERNAL goes to internal.csv and
// one without it to user.csv; the calls are interleaved to show that each file keeps its own
// points in the order sent.
void tst_Host::pointCommandsGoToSummationArrays() {
    HostOptions options;
    options.summationDir = dir.filePath(QStringLiteral("sums"));
    options.probeDiameter = 4;
    {
        CmmHost host(options);
        host.Execute(QStringLiteral("BM INTERNAL,1.0000,2.0000,3.0000"));
        host.Execute(QStringLiteral("BM 4.0000,5.0000,6.0000"));
        host.Execute(QStringLiteral("BM INTERNAL,7.0000,8.0000,9.0000"));
        // Read before and after PR, so that the 4 set as probeDiameter above is seen to arrive
        // with PR and not with the BM commands.
        QCOMPARE(host.s7(), 0.0);
        host.Execute(QStringLiteral("PR"));
        QCOMPARE(host.s7(), 4.0);
    }
    QCOMPARE(ReadFile(QStringLiteral("sums/internal.csv")),
             QByteArray("1.0000,2.0000,3.0000\n7.0000,8.0000,9.0000\n"));
    QCOMPARE(ReadFile(QStringLiteral("sums/user.csv")), QByteArray("4.0000,5.0000,6.0000\n"));
}

// Merges files of different units and imports the result. The /I point 0.1, 0.2, 0.3 becomes 2.54,
// 5.08, 7.62, while the /M point stays as it is. The last instruction also covers a lower-case
// switch and the array name "users", whose point lands in user.csv.
void tst_Host::mergeAndImportPlayBack() {
    WriteFile(QStringLiteral("a.csv"), "1.5,2,-3.25\r\n");
    WriteFile(QStringLiteral("b.csv"), "0.1,0.2,0.3\r\n");
    const QString program = WriteFile(QStringLiteral("mi.prg"),
                                      "AG Tervane.Merge a.csv /M,b.csv /I,ab.igs\n"
                                      "AG Tervane.Import ab.igs,INTERNAL\n"
                                      "AG Tervane.Import a.csv /m,users\n");
    // The summation folder is a relative name, so it is created inside the temporary folder and
    // can be read back from there.
    const Result r = Host({QStringLiteral("--unattended"), QStringLiteral("--summation"),
                           QStringLiteral("mi-sums"), QStringLiteral("play"), program});
    QCOMPARE(r.err, QString());
    QCOMPARE(r.exitCode, 0);
    // Exactly the points sent: the merged file's, then the single CSV point.
    QCOMPARE(ReadFile(QStringLiteral("mi-sums/internal.csv")),
             QByteArray("1.5000,2.0000,-3.2500\n2.5400,5.0800,7.6200\n"));
    QCOMPARE(ReadFile(QStringLiteral("mi-sums/user.csv")), QByteArray("1.5000,2.0000,-3.2500\n"));
}

void tst_Host::recordedMergeAndImportPlayBack() {
    // An operator merges and imports with "Insert into part program" ticked; the recorded
    // program repeats both without asking anything.
    WriteFile(QStringLiteral("m1.csv"), "1,2,3\r\n");
    WriteFile(QStringLiteral("m2.csv"), "4,5,6\r\n");
    const QString a = dir.filePath(QStringLiteral("m1.csv"));
    const QString b = dir.filePath(QStringLiteral("m2.csv"));
    const QString c = dir.filePath(QStringLiteral("m3.dxf"));
    const QString record = dir.filePath(QStringLiteral("operator.prg"));
    const QString sums = dir.filePath(QStringLiteral("opsums"));
    {
        HostOptions options;
        options.recordFile = record;
        options.summationDir = sums;
        CmmHost host(options);
        QtFileUi fileUi;
        const ScopedServices services(host.ProgramServices(fileUi));
        QTimer operatorHand;
        bool filled = false;
        QStringList receipts;
        // The same hand serves both runs below: it answers questions and receipts first, then
        // fills whichever of the two forms is visible.
        connect(&operatorHand, &QTimer::timeout, [&] {
            if (auto* units = qobject_cast<frmUnits*>(QApplication::activeModalWidget())) {
                units->cmdOK->click();  // the host's millimetres, as preselected
                return;
            }
            if (AcknowledgeReceipt(receipts)) {
                return;
            }
            for (QWidget* w : QApplication::topLevelWidgets()) {
                // Hidden windows are skipped because a form may outlive its run and still be
                // listed among the top-level widgets.
                if (filled || !w->isVisible()) {
                    continue;
                }
                if (auto* merge = qobject_cast<frmAppend*>(w)) {
                    filled = true;
                    merge->txtFileA->setText(a);
                    merge->txtFileB->setText(b);
                    merge->txtFileC->setText(c);
                    merge->chkInsertPartProg->setChecked(true);
                    // The click is queued, so this handler returns before the run starts and the
                    // timer can fire again for the windows that follow. With the button as context
                    // object, the call is dropped should the button be destroyed first.
                    QTimer::singleShot(0, merge->cmdOk, [merge] { emit merge->cmdOk->clicked(); });
                } else if (auto* import = qobject_cast<frmImport*>(w)) {
                    filled = true;
                    import->txtImportFile->setText(c);
                    import->optInternal->click();
                    import->chkInsertPartProg->setChecked(true);
                    QTimer::singleShot(0, import->cmdOk,
                                       [import] { emit import->cmdOk->clicked(); });
                }
            }
        });
        operatorHand.start(5);
        QVERIFY(host.RunAgent(QStringLiteral("Tervane.Merge"), QString()));
        // Must be reset between the runs; otherwise the import form would never be filled and the
        // second RunAgent would wait for an operator.
        filled = false;
        QVERIFY(host.RunAgent(QStringLiteral("Tervane.Import"), QString()));
        QCOMPARE(host.Errors(), 0);
        // One receipt per run, in order, so index 1 below is the import's. Its 2 points are the
        // one from each merged file.
        QCOMPARE(receipts.size(), 2);
        QVERIFY2(receipts[1].contains(QStringLiteral("Sent 2 of 2 points to the host (mm).")),
                 qPrintable(receipts[1]));
    }
    // All three names are put in by a single arg() call, so a percent sign inside a path is not
    // taken for a place marker. %3 appears twice: the merge's output is the import's input.
    QCOMPARE(QString::fromUtf8(ReadFile(QStringLiteral("operator.prg"))),
             QStringLiteral("AG Tervane.Merge %1 /M,%2 /M,%3\n"
                            "AG Tervane.Import %3 /M,INTERNAL\n")
                 .arg(a, b, c));
    const QByteArray sent = ReadFile(QStringLiteral("opsums/internal.csv"));
    QCOMPARE(sent, QByteArray("1.0000,2.0000,3.0000\n4.0000,5.0000,6.0000\n"));

    // The import needs this file, so the replayed merge has to write it anew. The replay also
    // sends its points to a folder of its own, which keeps them apart from the operator's.
    QFile::remove(c);
    const Result r = Host({QStringLiteral("--unattended"), QStringLiteral("--summation"),
                           QStringLiteral("replayed"), QStringLiteral("play"), record});
    QCOMPARE(r.err, QString());
    QCOMPARE(r.exitCode, 0);
    QVERIFY(QFile::exists(c));
    QCOMPARE(ReadFile(QStringLiteral("replayed/internal.csv")), sent);
}

// In these rows, 1 stands for an instruction that was reported as failed, and 2 for a program that
// cannot be played as it is: a line that is no instruction, an unknown class, a window that needs
// an operator, or nothing to play.
void tst_Host::exitStatus_data() {
    QTest::addColumn<QByteArray>("program");
    QTest::addColumn<int>("exitCode");
    // Values in a row must follow the order of the columns. A plain string literal is stored as
    // QString, which is the type the test fetches.
    QTest::addColumn<QString>("error");
    QTest::newRow("missing input: error report")
        << QByteArray("AG Tervane.OutputTo nothing.csv /M,x.csv\n") << 1
        << "ReadCSV: 2 - No such file or directory: nothing.csv";
    // Comment lines count towards the reported line number: PR stands on the third line, after a
    // comment and an instruction of valid form.
    QTest::newRow("not an instruction") << QByteArray("# ok\nAG Tervane.OutputTo a,b,c\nPR\n") << 2
                                        << "bad.prg:3: not an instruction: PR";
    QTest::newRow("unknown class") << QByteArray("AG Tervane.Nothing a,b\n") << 2
                                   << "bad.prg:1: unknown class: Tervane.Nothing";
    QTest::newRow("operator's dialog unattended")
        << QByteArray("AG Tervane.OutputTo a.csv,b.csv\nAG Tervane.OutputTo\n") << 2
        << "bad.prg:2: an empty command line opens the operator's dialog";
    QTest::newRow("viewer's window unattended, whatever its command line")
        << QByteArray("AG Tervane.FileViewer /data/part.csv\n") << 2
        << "bad.prg:1: the command opens the operator's window";
    // The expected text stops after the first entry of the list, so the types named after CSV are
    // left open.
    QTest::newRow("merge: a source of another type")
        << QByteArray("AG Tervane.Merge a.csv,b.doc,c.csv\n") << 1
        << "Merge: Only these files can be merged: CSV, ";
    QTest::newRow("import: a file of another type")
        << QByteArray("AG Tervane.Import part.doc,USER\n") << 1
        << "Tervane: This type of file cannot be imported.";
    // Instructions that cannot run are reported and counted, never a silent success.
    QTest::newRow("a file of no format read")
        << QByteArray("AG Tervane.OutputTo a.xls,b.csv\n") << 1
        << "Output To: The instruction \"AG Tervane.OutputTo a.xls,b.csv\" cannot run: a.xls is "
           "not a file this command reads. The form is: AG Tervane.OutputTo INPUT [/I|/M],OUTPUT";
    // With no comma, the command line is one part where an input and an output are needed.
    QTest::newRow("a blank instead of the comma")
        << QByteArray("AG Tervane.OutputTo a.csv /M b.csv\n") << 1
        << "cannot run: its parts do not match the form.";
    QTest::newRow("import without an array")
        << QByteArray("AG Tervane.Import part.csv /M\n") << 1
        << "Import: The instruction \"AG Tervane.Import part.csv /M\" cannot run";
    QTest::newRow("merge with two parts")
        << QByteArray("AG Tervane.Merge a.csv,b.csv\n") << 1 << "Merge: The instruction";
    // An empty program must not pass as a success with exit code 0. The message names the full
    // path because the test hands over the path that WriteFile returns.
    QTest::newRow("empty program")
        << QByteArray() << 2
        << "tervane-host: " + dir.filePath("bad.prg") + " holds no instruction";
    QTest::newRow("comments only")
        << QByteArray("# nothing to do\n\n") << 2 << "holds no instruction";
}

// The argument "-" makes the host read the program from standard input. Host() has no way to feed
// that, so the process is driven here directly. The instruction also has its unit switch right
// after the file name, without a blank.
void tst_Host::playsAProgramFromStandardInput() {
    WriteFile(QStringLiteral("in.csv"), "1,2,3\n");
    QProcess process;
    process.setWorkingDirectory(dir.path());
    process.start(QStringLiteral(TERVANE_HOST),
                  {QStringLiteral("--unattended"), QStringLiteral("play"), QStringLiteral("-")});
    process.write("AG Tervane.OutputTo in.csv/M,out.igs\n");
    // Closing the channel marks the end of the program; without it the host could go on waiting
    // for more lines until the time limit.
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 0);
    QVERIFY(!ReadFile(QStringLiteral("out.igs")).isEmpty());
}

// Plays one row of the table. The file bad.prg is rewritten for every row, and the error text is
// searched anywhere in standard error, since a path may come before it.
void tst_Host::exitStatus() {
    QFETCH(QByteArray, program);
    QFETCH(int, exitCode);
    QFETCH(QString, error);
    const Result r = Host({QStringLiteral("--unattended"), QStringLiteral("play"),
                           WriteFile(QStringLiteral("bad.prg"), program)});
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY2(r.err.contains(error), qPrintable(r.err));
}

// Leaves out --unattended on purpose: with no display the host must fall back to standard error by
// itself. A host that waited for a click would run into the time limit of Host() and return -1.
void tst_Host::withoutDisplayNothingWaitsForAnOperator() {
    // The error report and the units question would be modal windows on a display nobody sees.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM goes as well, because a platform chosen there could give the host a display
    // of its own, even if nobody sees it.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        environment.remove(QString::fromLatin1(name));
    }
    const Result r = Host(
        {QStringLiteral("play"),
         WriteFile(QStringLiteral("nodisplay.prg"), "AG Tervane.OutputTo nothing.csv /M,x.csv\n")},
        environment);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QStringLiteral("ReadCSV: 2 - No such file or directory")),
             qPrintable(r.err));
}

// Points the host at a settings file whose temporary folder does not exist. The expected message
// quotes that folder, which shows that the value was read from the file. Unlike OutputTo, Explore
// is accepted unattended with an empty command line, so the exit code is 1 and not 2.
void tst_Host::exploreReportsAMissingTemporaryFolder() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TERVANE_REGISTRY"),
                       WriteFile(QStringLiteral("explore.reg"),
                                 "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvath\\Mensaro\\"
                                 "Settings]\n\"TempDirectory\"=\"/nonexistent/tervane\"\n"));
    // Should the host get as far as starting a file browser, this command ends at once and opens
    // no window.
    environment.insert(QStringLiteral("TERVANE_FILE_BROWSER"), QStringLiteral("/bin/false"));
    const Result r = Host({QStringLiteral("--unattended"), QStringLiteral("play"),
                           WriteFile(QStringLiteral("explore.prg"), "AG Tervane.Explore\n")},
                          environment);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QStringLiteral("frmExplore: 76 - Path not found: the temporary "
                                           "folder \"/nonexistent/tervane\"")),
             qPrintable(r.err));
}

// Command lines refused before anything is played. No test creates x.prg, so the rows naming it
// also show that a wrong option is reported ahead of the missing program.
void tst_Host::badArguments_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");
    QTest::newRow("nothing") << QStringList{}
                             << "tervane-host: expected \"play PROGRAM\" or \"run CLASS\"";
    QTest::newRow("unknown option")
        << QStringList{"--fast", "play", "x.prg"} << "tervane-host: Unknown option 'fast'.";
    QTest::newRow("language not a number") << QStringList{"--language", "en", "run", "OutputTo"}
                                           << "tervane-host: --language needs a whole number";
    QTest::newRow("missing value") << QStringList{"play", "x.prg", "--record"}
                                   << "tervane-host: Missing value after '--record'.";
    QTest::newRow("unknown mode") << QStringList{"stop", "x"}
                                  << "tervane-host: expected \"play PROGRAM\" or \"run CLASS\"";
    QTest::newRow("missing program") << QStringList{"play", "does-not-exist.prg"}
                                     << "tervane-host: cannot open does-not-exist.prg";
    QTest::newRow("unknown class")
        << QStringList{"run", "Nothing"} << "tervane-host: unknown class Nothing";
    // "nan" and "inf" are accepted by common text-to-number conversions, so a check that merely
    // asks whether the text converts would let them through; both rows expect a refusal.
    QTest::newRow("probe diameter not a number")
        << QStringList{"--probe-diameter", "nan", "play", "x.prg"}
        << "tervane-host: --probe-diameter needs a number of 0 or more";
    QTest::newRow("probe diameter infinite")
        << QStringList{"--probe-diameter", "inf", "play", "x.prg"}
        << "tervane-host: --probe-diameter needs a number of 0 or more";
    // Valid mode and class, but the two requests exclude each other: run needs someone at the
    // form, and --unattended says there is nobody.
    QTest::newRow("operator mode unattended")
        << QStringList{"--unattended", "run", "OutputTo"}
        << "tervane-host: operator mode needs an operator: not with --unattended";
}

void tst_Host::badArguments() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    const Result r = Host(arguments);
    QCOMPARE(r.exitCode, 2);
    // Compared from the very start of standard error, so the reason has to be the first thing
    // printed.
    QVERIFY2(r.err.startsWith(error), qPrintable(r.err));
    // The reason and where to read on, not the whole usage.
    QVERIFY2(r.err.count(u'\n') <= 2, qPrintable(r.err));
}

// Both requests are answered on standard output with exit code 0, unlike the wrong arguments
// above, which end with 2.
void tst_Host::versionAndHelp() {
    const Result version = Host({QStringLiteral("--version")});
    QCOMPARE(version.exitCode, 0);
    QVERIFY2(version.out.startsWith(QLatin1String("tervane-host ")), qPrintable(version.out));
    const Result help = Host({QStringLiteral("-h")});
    QCOMPARE(help.exitCode, 0);
    QVERIFY2(help.out.startsWith(QLatin1String("Usage:")) && help.out.contains("--version"),
             qPrintable(help.out));
}

// Supplies main() and the application object that the forms in the in-process tests depend on. The
// class with Q_OBJECT is declared in a .cpp, so its generated meta-object code has to be included
// below it.
QTEST_MAIN(tst_Host)
#include "tst_Host.moc"
