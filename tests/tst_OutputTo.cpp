/*
 * Runs the Output To agent against a fake host and compares the files it writes, the messages it
 * shows and the calls the host records. The first tests cut command lines and units switches
 * without an agent; the playback tests then pass whole command lines through a conversion. The
 * operator tests fill in the dialog, which posts PR to learn the probe's size and keeps OK off
 * until that is answered. Others end the agent or start a second one in the middle of a wait, a
 * read or a message box, where object lifetime and the shared point set matter most. Agent, host
 * and service doubles belong to the fixture, and answers have to be set before the step that asks
 * for them.
 */
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

#include "AgentFactory.h"
#include "CommandForms.h"
#include "CommandLine.h"
#include "CommandWindowFixture.h"
#include "FileDialogs.h"
#include "HelpIds.h"
#include "PointSet.h"
#include "ScanFormats.h"
#include "Services.h"
#include "StatusWindow.h"
#include "StringRes.h"
#include "TextIds.h"
#include "Texts.h"
#include "frmOutputTo.h"

using namespace tervane;
using test::FakeHost;
using test::ReadAll;
using test::Text;

// The helpers build on each other: Play and OperatorDialog both go through StartAgent. Tests that
// need a different answer to PR create the agent themselves, because StartAgent installs the
// ordinary one.
class tst_OutputTo : public test::CommandWindowFixture {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void cutCommandLine_data();
    void cutCommandLine();
    void unitsSwitch_data();
    void unitsSwitch();

    void playbackConverts_data();
    void playbackConverts();
    void playbackShapesThatEndTheCommand_data();
    void playbackShapesThatEndTheCommand();
    void playbackChecks_data();
    void playbackChecks();
    void fourPartFormWritesOnlyIqAscii();
    void missingCommonDataEndsWithMessage();

    void operatorDialogShowsNoPlaceholder();
    void operatorDialogInEachLanguage_data();
    void operatorDialogInEachLanguage();
    void operatorRunLeavesInstructionThatPlaysBack();
    void operatorReadFailureReturnsToDialog();
    void operatorCancelDuringProbeWait();
    void hostTerminateDuringProbeWait();
    void hostTerminateDuringRead();
    void hostTerminateDuringMessageBox();
    void secondRunWaitsForTheFirst();
    void helpButtonAndF1OpenTheTopic();

    void leavingTheInputBoxCompletesItsName_data();
    void leavingTheInputBoxCompletesItsName();
    void switchingWindowsIsNoLeaving();
    void formatCompletesTheOutputName_data();
    void formatCompletesTheOutputName();
    void browseFollowsClicksAndKeepsBoxesOnCancel();
    void typedNamesRunInTheHostsFolder();
    void aDerivedOutputNameFollowsTheInput();
    void okWaitsForTheProbe();

private:
    // Starts Output To with `commandLine` as the host does.
    frmOutputTo* StartAgent(const QString& commandLine);
    // Plays `commandLine` until the agent reports completion, then ends the agent.
    void Play(const QString& commandLine);
    // Starts the dialog for the operator and waits until OK may be used.
    frmOutputTo* OperatorDialog();
};

void tst_OutputTo::initTestCase() {}

// Runs before each slot and each data row, so lists such as messages and host->calls can be
// compared whole instead of by what was added.
void tst_OutputTo::init() {
    SetUpServices();
}

void tst_OutputTo::cleanup() {
    TearDownServices();
}

// CompleteLater comes before Initialize, so a PR posted during the start is already going to be
// answered. It is installed unconditionally and the cast is unchecked, which fits since this
// helper creates no other kind of agent.
frmOutputTo* tst_OutputTo::StartAgent(const QString& commandLine) {
    agent = CreateAgent(QStringLiteral("Tervane.OutputTo"));
    host->CompleteLater(agent);
    agent->Initialize(host, commandLine);
    return static_cast<frmOutputTo*>(agent->Form());
}

void tst_OutputTo::Play(const QString& commandLine) {
    StartAgent(commandLine);
    // A failed QVERIFY leaves this helper but not the test that called it, so after a timeout the
    // caller's own checks still run.
    QVERIFY(QTest::qWaitFor([&] { return host->completions > 0; }, 5000));
    // Ending the agent unloads its form, which reports completion to the host again. This is why
    // tests that use Play count two completions and not one.
    EndAgent();
}

void tst_OutputTo::cutCommandLine_data() {
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QStringList>("parts");
    QTest::newRow("two parts") << "/a.csv /I,/b.igs" << QStringList{"/a.csv /I", "/b.igs"};
    // The parts are not treated alike: the first keeps its blanks on both sides, while a later one
    // loses those in front, so " /Out/B.csv " becomes "/Out/B.csv ".
    QTest::newRow("later parts trimmed, case kept")
        << " /Data/a.csv , /Out/B.csv ,c" << QStringList{" /Data/a.csv ", "/Out/B.csv ", "c"};
    QTest::newRow("no comma") << "/a.csv" << QStringList{"/a.csv"};
    // Six is the limit passed to CutCommandLine, so this is the longest line it accepts.
    QTest::newRow("six parts") << "a,b,c,d,e,f" << QStringList{"a", "b", "c", "d", "e", "f"};
}

void tst_OutputTo::cutCommandLine() {
    QFETCH(QString, commandLine);
    QFETCH(QStringList, parts);
    QCOMPARE(CutCommandLine(commandLine, 6, QStringLiteral("frmOutputTo")), parts);
    // One part more than the limit throws rather than being dropped or joined to the last part.
    QVERIFY_THROWS_EXCEPTION(HostError, CutCommandLine(QStringLiteral("a,b,c,d,e,f,g"), 6,
                                                       QStringLiteral("frmOutputTo")));
}

// A switch normally stands after a blank. Right behind a file name it counts only if the text
// before it is a file of a known format, which keeps folders called /m or /I from being cut off a
// path.
void tst_OutputTo::unitsSwitch_data() {
    QTest::addColumn<QString>("part");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("switchLetter");
    QTest::newRow("inches, lower case") << "/data/Scan.csv /i"
                                        << "/data/Scan.csv" << int('I');
    QTest::newRow("millimetres with blanks") << "  /a b/x.csv   /M  "
                                             << "/a b/x.csv" << int('M');
    QTest::newRow("/m inside a path is no switch") << "/mnt/in.csv"
                                                   << "/mnt/in.csv" << 0;
    QTest::newRow("/I inside a path is no switch") << "/data/Inch/in.csv"
                                                   << "/data/Inch/in.csv" << 0;
    // "/data/in.csv" is known to the predicate, so the "/I" joined to it is a switch.
    QTest::newRow("blank left out after a known file") << "/data/in.csv/I"
                                                       << "/data/in.csv" << int('I');
    QTest::newRow("blank left out, lower case") << "/data/in.csv/m"
                                                << "/data/in.csv" << int('M');
    // Here more than the single letter follows the slash, so the whole text stays a path although
    // "/data/in.csv" would be known.
    QTest::newRow("a folder named like a file is a path") << "/data/in.csv/I.csv"
                                                          << "/data/in.csv/I.csv" << 0;
    // The predicate rejects .doc, so nothing marks the end of a file name and "/I" remains part of
    // the path.
    QTest::newRow("no known file before it") << "/data/in.doc/I"
                                             << "/data/in.doc/I" << 0;
    // After a blank, an unknown letter is reported as a wrong switch, and the path is returned
    // with the switch still in it.
    QTest::newRow("other letter") << "/data/in.csv /X"
                                  << "/data/in.csv /X" << int('?');
    QTest::newRow("two other letters") << "/data/in.csv /mm"
                                       << "/data/in.csv /mm" << int('?');
    QTest::newRow("a folder after a blank is a path") << "/data/my /scans.csv"
                                                      << "/data/my /scans.csv" << 0;
}

void tst_OutputTo::unitsSwitch() {
    QFETCH(QString, part);
    QFETCH(QString, path);
    QFETCH(int, switchLetter);  // '?' for a switch that is none
    // The lambda stands in for the table of formats and knows .csv alone, so the rows don't depend
    // on which formats the program reads.
    const UnitsSwitch result =
        SplitUnitsSwitch(part, [](const QString& p) { return p.endsWith(QLatin1String(".csv")); });
    QCOMPARE(result.path, path);
    // The column uses '?' for a wrong switch, but the result has no such unit: units is 0 then,
    // and the fault shows in unknownSwitch instead.
    QCOMPARE(int(result.units), switchLetter == '?' ? 0 : switchLetter);
    QCOMPARE(!result.unknownSwitch.isEmpty(), switchLetter == '?');
    // Without knowing the formats, only the plain switch counts.
    const UnitsSwitch plain = SplitUnitsSwitch(part);
    // Holds for every row, "/X" and "/mm" included: without a predicate no switch is reported as
    // wrong.
    QVERIFY(plain.unknownSwitch.isEmpty());
}

void tst_OutputTo::playbackConverts_data() {
    QTest::addColumn<QString>("switchText");
    QTest::addColumn<bool>("hostInches");
    QTest::addColumn<std::string>("expected");
    // The file holds 1,2,3 and 10,-0.5,0.
    QTest::newRow("inches into a millimetre host")
        << " /I" << false << std::string(" 25.4, 50.8, 76.2\r\n 254,-12.7, 0\r\n");
    QTest::newRow("lower-case switch")
        << " /i" << false << std::string(" 25.4, 50.8, 76.2\r\n 254,-12.7, 0\r\n");
    // Units of file and host agree, so nothing is scaled, yet the text still changes: -0.5 is
    // written as -.5, without the zero.
    QTest::newRow("millimetres into a millimetre host")
        << " /M" << false << std::string(" 1, 2, 3\r\n 10,-.5, 0\r\n");
    // The host works in inches and the file is taken to be in inches too, so the numbers pass
    // through unscaled.
    QTest::newRow("no switch takes the host's units")
        << "" << true << std::string(" 1, 2, 3\r\n 10,-.5, 0\r\n");
}

void tst_OutputTo::playbackConverts() {
    QFETCH(QString, switchText);
    QFETCH(bool, hostInches);
    QFETCH(std::string, expected);
    // Set before Play, as the host's units decide both what a missing switch means and what the
    // output is written in.
    host->common->inches = hostInches;
    // A folder whose name holds "/M" and "/I" must not be taken for a switch.
    QDir(dir.path()).mkpath(QStringLiteral("Mdata/Inch"));
    const QString input =
        WriteFile(QStringLiteral("Mdata/Inch/Scan.csv"), "1,2,3\r\n10,-0.5,0\r\n");
    const QString output = Path(QStringLiteral("Mdata/Out.csv"));
    // A file left by an earlier row must not pass for this row's result.
    QFile::remove(output);
    Play(input + switchText + u',' + output);
    QCOMPARE(ReadAll(output), expected);
    QVERIFY(messages.isEmpty());
    QVERIFY(host->instructions.isEmpty());
    QCOMPARE(fileUi.shown, 0);  // playback shows no status window
    // Writing .csv needs no probe size, so playback must not bother the host with PR. The IQ-ASCII
    // output in fourPartFormWritesOnlyIqAscii does ask.
    QVERIFY(host->calls.filter(QStringLiteral("CommandPost")).isEmpty());
}

void tst_OutputTo::playbackShapesThatEndTheCommand_data() {
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QStringList>("expectedMessages");
    // Quotes the instruction, says what is wrong and the form it takes.
    const auto refused = [](const QString& commandLine, const QString& reason) {
        return QStringList{
            QStringLiteral("Output To: The instruction \"AG Tervane.OutputTo ") + commandLine +
            QStringLiteral("\" cannot run: ") + reason +
            QStringLiteral(" The form is: AG Tervane.OutputTo INPUT [/I|/M],OUTPUT")};
    };
    const QString parts = QStringLiteral("its parts do not match the form.");
    QTest::newRow("one path without comma") << "/a.csv" << refused("/a.csv", parts);
    QTest::newRow("a blank instead of the comma")
        << "/a.csv /M /b.csv" << refused("/a.csv /M /b.csv", parts);
    // Blanks are not an empty command line: they count as a playback with wrong parts and don't
    // open the dialog.
    QTest::newRow("blank only") << "   " << refused("   ", parts);
    QTest::newRow("two commas") << "/a.csv,/b.csv,/c.csv" << refused("/a.csv,/b.csv,/c.csv", parts);
    QTest::newRow("one comma, nothing after") << "/a.csv," << refused("/a.csv,", parts);
    // Six parts still pass the cut, so it is the check of the form that refuses them. One comma
    // more fails earlier and with another message, as the last row shows.
    QTest::newRow("five commas") << "a,b,c,d,e,f" << refused("a,b,c,d,e,f", parts);
    QTest::newRow("four commas, nothing after") << "a,b,c,d," << refused("a,b,c,d,", parts);
    // The reason names the switch itself, so the message tells more than that the parts don't
    // match.
    QTest::newRow("no units switch")
        << "/a.csv /X,/b.igs"
        << refused("/a.csv /X,/b.igs",
                   "\"/X\" is no units switch: /I stands for inches, /M for millimetres.");
    QTest::newRow("a file of no format read")
        << "/a.xls /M,/b.csv"
        << refused("/a.xls /M,/b.csv", "/a.xls is not a file this command reads.");
    // .dat can be written but not read, so as an input it is refused just like an unknown format.
    QTest::newRow("a format only written")
        << "/a.dat,/b.csv" << refused("/a.dat,/b.csv", "/a.dat is not a file this command reads.");
    // An output the command can't write is reported with a text of its own, not with the quoted
    // instruction used above.
    QTest::newRow("output doc") << "/a.csv /M,/b.doc"
                                << QStringList{"Tervane: " +
                                               Text(ids::kOutputToBadCommandLineOutput)};
    QTest::newRow("six commas overflow the parts")
        << "a,b,c,d,e,f,g"
        << QStringList{
               "Tervane: 9 - Subscript out of range: the command line has more than six parts"};
}

void tst_OutputTo::playbackShapesThatEndTheCommand() {
    QFETCH(QString, commandLine);
    QFETCH(QStringList, expectedMessages);
    Play(commandLine);
    QCOMPARE(messages, expectedMessages);
    // The first report counts: it comes from the refused run. Ending the agent in Play adds
    // another entry after it.
    QCOMPARE(host->calls.filter(QStringLiteral("AgentComplete")).first(),
             QStringLiteral("AgentComplete false"));
}

void tst_OutputTo::playbackChecks_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("message");      // title and text; "" for none
    QTest::addColumn<std::string>("written");  // the output file afterwards; "" for none
    // The input file holds "1,2,3\r\n".
    QTest::newRow("same file") << "x.csv"
                               << "x.csv"
                               << "Output To: " + Text(ids::kOutputToSameFile)
                               << std::string("1,2,3\r\n");
    // Expects a file system that tells letter case apart, so that x.csv and X.csv are two files.
    QTest::newRow("case differs: not the same")
        << "x.csv"
        << "X.csv" << QString() << std::string(" 1, 2, 3\r\n");
    QTest::newRow("csv to trg refused")
        << "x.csv"
        << "y.trg"
        << "Tervane: " + Text(ids::kOutputToBadOutput) << std::string();
}

void tst_OutputTo::playbackChecks() {
    QFETCH(QString, input);
    QFETCH(QString, output);
    QFETCH(QString, message);
    QFETCH(std::string, written);
    const QString in = WriteFile(input, "1,2,3\r\n");
    const QString out = Path(output);
    Play(in + QStringLiteral(" /M,") + out);
    // An empty message column means that no box may appear at all, not a box without text.
    QCOMPARE(messages, message.isEmpty() ? QStringList() : QStringList{message});
    // An empty "written" column stands for a file that must not exist; ReadAll alone could not
    // tell that from an empty file.
    QCOMPARE(QFile::exists(out), !written.empty());
    QCOMPARE(ReadAll(out), written);
    QCOMPARE(host->completions,
             2);  // the command's end, and once more as Terminate unloads the form
}

// Two more parts after the output make the four-part form. It is allowed for the .dat output
// alone; with .csv it ends in a message and leaves no file.
void tst_OutputTo::fourPartFormWritesOnlyIqAscii() {
    const QString in = WriteFile(QStringLiteral("p.csv"), "1,2,3\r\n");
    // Another output is refused before any question.
    Play(in + QStringLiteral(",") + Path(QStringLiteral("o.csv")) + QStringLiteral(",x,y"));
    QVERIFY(host->calls.filter(QStringLiteral("CommandPost")).isEmpty());
    QVERIFY(!QFile::exists(Path(QStringLiteral("o.csv"))));
    QCOMPARE(messages.size(), 1);
    QVERIFY(messages[0].contains(Text(ids::kOutputToBadCommandLineOutput)));
    // IQ-ASCII asks the probe first, then converts.
    messages.clear();
    // Play waits for completions above zero, so the count left by the first run would end the
    // second wait at once and the agent with it, before anything was converted.
    host->completions = 0;
    Play(in + QStringLiteral(",") + Path(QStringLiteral("o.dat")) + QStringLiteral(",x,y"));
    // The host and its list of calls are the same for both runs, so a single PR with id 1 also
    // confirms that the refused run posted nothing.
    QCOMPARE(host->calls.filter(QStringLiteral("CommandPost")),
             QStringList{QStringLiteral("CommandPost PR -> 1")});
    QVERIFY(QFileInfo(Path(QStringLiteral("o.dat"))).size() > 0);
    QVERIFY(messages.isEmpty());
}

void tst_OutputTo::missingCommonDataEndsWithMessage() {
    // The input exists and is valid, so the refused data object is the one thing that can stop
    // this run.
    host->common->accept = false;
    const QString in = WriteFile(QStringLiteral("p.csv"), "1,2,3\r\n");
    Play(in + QStringLiteral(",") + Path(QStringLiteral("o.csv")));
    QCOMPARE(messages, QStringList{QStringLiteral(
                           "Tervane: 91 - The host's common data object is not available")});
    QCOMPARE(host->completions, 2);
}

void tst_OutputTo::operatorDialogShowsNoPlaceholder() {
    frmOutputTo* form = StartAgent(QString());
    QVERIFY(QTest::qWaitFor([&] { return form->isVisible(); }));
    // The text for an id cut at its first percent sign: the part in front of the number, which a
    // control showing an unresolved id would begin with.
    const QString missing = Text(ids::kCommandsBlock).section(u'%', 0, 0);  // "Text "
    // findChildren searches the whole tree, so controls inside frames are checked as well.
    for (QWidget* control : form->findChildren<QWidget*>()) {
        if (control == form->cmdPost) {
            continue;  // never shown
        }
        // Widgets without a text property return an invalid variant, whose string is empty and
        // passes the check, so no list of widget types is needed.
        for (const QString& text : {control->property("text").toString(), control->toolTip()}) {
            QVERIFY2(!text.startsWith(u'[') && !text.startsWith(missing),
                     qPrintable(control->metaObject()->className() + QStringLiteral(": ") + text));
        }
    }
    QVERIFY(!form->windowTitle().startsWith(u'['));
}

void tst_OutputTo::operatorDialogInEachLanguage_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("okButton");
    QTest::newRow("German") << 1031 << "Ausgabe in"
                            << "OK";
    // In this language a text from the resources is set in brackets and padded with tildes, which
    // makes a text written into the code stand out.
    QTest::newRow("pseudo-language")
        << -1 << QStringLiteral("[Óútpút Tó ~~~~]") << QStringLiteral("[ÓK ~]");
}

void tst_OutputTo::operatorDialogInEachLanguage() {
    QFETCH(int, language);
    QFETCH(QString, caption);
    QFETCH(QString, okButton);
    // Set before the agent starts, because the dialog takes its texts while it is being built.
    host->language = language;
    frmOutputTo* form = StartAgent(QString());
    QVERIFY(QTest::qWaitFor([&] { return form->isVisible(); }));
    QCOMPARE(form->windowTitle(), caption);
    QCOMPARE(form->cmdOk->text(), okButton);
    if (language == -1) {
        // Every text comes from the libraries: the pseudo-language marks each one.
        for (QWidget* control : form->findChildren<QWidget*>()) {
            const QString text = control->property("text").toString();
            // Left out are the hidden button, the list's viewport and widgets with neither text
            // nor tool tip, which have nothing to check.
            if (control == form->cmdPost || control == form->lstFormat->viewport() ||
                (text.isEmpty() && control->toolTip().isEmpty())) {
                continue;
            }
            // The tilde is looked for instead of the bracket, and an empty text is accepted
            // because the widget may have just a tool tip.
            QVERIFY2(text.contains(u'~') || text.isEmpty(), qPrintable(text));
            QVERIFY2(control->toolTip().contains(u'~') || control->toolTip().isEmpty(),
                     qPrintable(control->toolTip()));
        }
    }
}

// A full circle: the operator converts a file, the run leaves an instruction, and that
// instruction, played back on a fresh host, must produce the same file without a question.
void tst_OutputTo::operatorRunLeavesInstructionThatPlaysBack() {
    host->common->inches = false;
    // The host gives a diameter and the run keeps the radius, so 3 has to arrive as 1.5. Waiting
    // for that value also means waiting until PR is answered.
    host->probeDiameter = 3;
    const QString in = WriteFile(QStringLiteral("scan.csv"), "1,2,3\r\n");
    const QString out = Path(QStringLiteral("scan-out.csv"));
    frmOutputTo* form = StartAgent(QString());
    QVERIFY(QTest::qWaitFor([&] { return form->isVisible(); }));
    QVERIFY(QTest::qWaitFor([&] { return form->Run().ProbeRadius == 1.5; }));
    QVERIFY(form->Run().Interactive);
    QVERIFY(form->Run().ShowsStatus());
    QCOMPARE(form->windowTitle(), Text(ids::kOutputToCaption));
    QCOMPARE(form->cmdOk->text(), Text(ids::kButtonOk));
    QVERIFY(!form->cmdOk->isEnabled());

    form->txtInput->setText(in);
    form->txtOutput->setText(out);
    form->chkInsertPartProg->setChecked(true);
    form->txtOutput->setFocus();
    form->txtInput->setFocus();  // leaving a box updates OK
    QVERIFY(form->cmdOk->isEnabled());
    // The operator's answer differs from the host's millimetres on purpose: it must be the answer
    // that scales the file and goes into the instruction as /I.
    units.inches = true;
    QTest::mouseClick(form->cmdOk, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return host->completions > 0; }));

    QCOMPARE(units.asked, QStringList{in});
    // The question is preset with the host's units, which are millimetres here, before the
    // operator changes them.
    QCOMPARE(units.presets, QList<bool>{false});
    QCOMPARE(ReadAll(out), std::string(" 25.4, 50.8, 76.2\r\n"));
    const QString instruction =
        QStringLiteral("AG Tervane.OutputTo ") + in + QStringLiteral(" /I,") + out;
    QCOMPARE(host->instructions, QStringList{instruction});
    QVERIFY(host->calls.contains(QStringLiteral("InstructionAccumulator 2 ") + instruction));
    // The first agent must be gone before the host is replaced below.
    EndAgent();

    // Played back, the instruction converts again, reading inches without asking.
    QFile::remove(out);
    // A new host starts with no completions, so Play really waits for the second run.
    host = std::make_shared<FakeHost>();
    // The host hands an agent just what follows its name, so the "AG Tervane.OutputTo " in front
    // is cut off.
    Play(instruction.mid(QStringLiteral("AG Tervane.OutputTo ").size()));
    QCOMPARE(ReadAll(out), std::string(" 25.4, 50.8, 76.2\r\n"));
    // Still the one question from the operator's run; /I made a second one unnecessary.
    QCOMPARE(units.asked.size(), 1);
}

// A failed read in the dialog must not end the command. The operator gets a message and the focus
// back in the input box, and can press OK again with another file.
void tst_OutputTo::operatorReadFailureReturnsToDialog() {
    // Two coordinates instead of three make the reader fail on the first line.
    const QString bad = WriteFile(QStringLiteral("bad.csv"), "1,2\r\n");
    const QString good = WriteFile(QStringLiteral("good.csv"), "7,8,9\r\n");
    const QString out = Path(QStringLiteral("o.csv"));
    units.inches = false;
    frmOutputTo* form = StartAgent(QString());
    QVERIFY(QTest::qWaitFor([&] { return form->Run().Interactive; }));
    form->txtInput->setText(bad);
    form->txtOutput->setText(out);
    // The emit returns after the run has failed, so the checks below need no wait.
    emit form->cmdOk->clicked();
    QVERIFY(form->isVisible());
    QCOMPARE(form->focusWidget(), form->txtInput);
    QCOMPARE(messages.size(), 1);
    QVERIFY(messages[0].startsWith(QStringLiteral("ReadCSV: 1011 - ")));
    QVERIFY(!QFile::exists(out));
    // No completion has been reported: for the host the command is still running.
    QCOMPARE(host->completions, 0);

    form->txtInput->setText(good);
    emit form->cmdOk->clicked();
    QCOMPARE(host->completions, 1);
    // The point set is shared between runs, so a second attempt has to start it afresh.
    QCOMPARE(Scan().PointCount, 1);  // a fresh read, not appended to the failed one
    QCOMPARE(ReadAll(out), std::string(" 7, 8, 9\r\n"));
}

void tst_OutputTo::operatorCancelDuringProbeWait() {
    // Created by hand, because StartAgent would have PR answered and there would be no wait to
    // cancel.
    agent = CreateAgent(QStringLiteral("Tervane.OutputTo"));
    QPointer<frmOutputTo> form;
    // The host never answers "PR"; the operator cancels meanwhile.
    host->OnPostLater([&] { QTest::mouseClick(form->cmdCancel, Qt::LeftButton); });
    agent->Initialize(host, QString());
    form = static_cast<frmOutputTo*>(agent->Form());
    QVERIFY(QTest::qWaitFor([&] { return host->completions > 0; }));
    // Cancelling withdraws the PR that is still pending.
    QVERIFY(host->calls.contains(QStringLiteral("CommandAbort 1")));
    QCOMPARE(host->calls.filter(QStringLiteral("AgentComplete")).size(), 1);
    // The form is deleted by a deferred event, which a plain wait need not deliver at this loop
    // level; sending it here makes the null check below dependable.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(form.isNull());
}

void tst_OutputTo::hostTerminateDuringProbeWait() {
    agent = CreateAgent(QStringLiteral("Tervane.OutputTo"));
    // Terminate and Release follow each other directly, so the agent goes away while its own wait
    // for PR is still open.
    host->OnPostLater([&] {
        agent->Terminate();
        agent->Release();
    });
    // Taken while the agent exists, because afterwards there is no agent left to ask for its form.
    QPointer<CommandForm> form;
    agent->Initialize(host, QString());
    form = agent->Form();
    QVERIFY(QTest::qWaitFor([&] { return agent.isNull(); }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(form.isNull());
    // The host itself ended the command, so it must not be asked to abort anything. Cancelling by
    // the operator is the opposite case.
    QVERIFY(host->calls.filter(QStringLiteral("CommandAbort")).isEmpty());
    QVERIFY(messages.isEmpty());
}

void tst_OutputTo::hostTerminateDuringRead() {
    std::string content;
    for (int i = 0; i < 5000; ++i) {
        content += "1.25,2.5,3.75\r\n";
    }
    const QString in = WriteFile(QStringLiteral("big.csv"), content);
    const QString out = Path(QStringLiteral("big-out.csv"));
    // The host's Terminate and release arrive while the read serves the message loop: the
    // read stops there, not at the end of the file.
    struct TerminatingUi : QtFileUi {
        QPointer<Agent>* agent;
        int served = 0;
        void Serve() override {
            if (++served == 1000 && *agent) {
                (*agent)->Terminate();
                (*agent)->Release();
            }
            // The base is served after the release as well, so pending events are handled while
            // the reader is still on the stack.
            QtFileUi::Serve();
        }
    } ui;
    ui.agent = &agent;
    // Installed before the agent starts, so that all calls of the read are counted.
    UseFileUi(&ui);
    StartAgent(in + QStringLiteral(" /M,") + out);
    // The result is kept instead of verified on the spot: ui is a local object, and a failing
    // QVERIFY would return with the service still pointing to it.
    const bool ended = QTest::qWaitFor([&] { return agent.isNull(); }, 10000);
    UseFileUi(nullptr);
    QVERIFY(ended);
    // The loop is served once per point, so ending at call 1000 leaves exactly 1000 of the 5000
    // points.
    QCOMPARE(Scan().PointCount, 1000);  // the read stopped where the host went
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!QFile::exists(out));  // the run stopped after it
    QVERIFY(messages.isEmpty());
}

void tst_OutputTo::hostTerminateDuringMessageBox() {
    // The box is modal: host calls arrive while it is shown.
    SetMessagePresenter([this](const QString& text, int, const QString&) {
        messages << text;
        agent->Terminate();
        agent->Release();
        // Forces the form's deletion inside the box, which is the hardest case for the code that
        // called it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return 1;
    });
    // The .doc output is what brings up the message box.
    QPointer<CommandForm> form = StartAgent(QStringLiteral("/a.csv /M,/b.doc"));
    QVERIFY(QTest::qWaitFor([&] { return agent.isNull(); }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(form.isNull());
    QCOMPARE(messages.size(), 1);
    // The form's unload told the host once; the run did not end the command again.
    QCOMPARE(host->completions, 1);
}

// The point set is shared by all agents in the process. A second run that began during the first
// one's read would mix its points into it, so it has to wait.
void tst_OutputTo::secondRunWaitsForTheFirst() {
    std::string content;
    for (int i = 0; i < 5000; ++i) {
        content += "1.25,2.5,3.75\r\n";
    }
    const QString big = WriteFile(QStringLiteral("big.csv"), content);
    const QString small = WriteFile(QStringLiteral("small.csv"), "7,8,9\r\n");
    const QString outA = Path(QStringLiteral("a-out.csv"));
    const QString outB = Path(QStringLiteral("b-out.csv"));
    // A second agent starts while the first reads; its queued clicks fire inside that read.
    auto hostB = std::make_shared<FakeHost>();
    QPointer<Agent> agentB;
    struct StartingUi : QtFileUi {
        std::function<void()> start;
        int served = 0;
        void Serve() override {
            // Equality, not "at least": the second agent must be started once, well inside the
            // read of 5000 lines.
            if (++served == 100) {
                start();
            }
            // Runs the second agent's queued start while the first read is still on the stack.
            QCoreApplication::processEvents();
        }
    } ui;
    ui.start = [&] {
        agentB = CreateAgent(QStringLiteral("Tervane.OutputTo"));
        hostB->CompleteLater(agentB);
        agentB->Initialize(hostB, small + QStringLiteral(" /M,") + outB);
    };
    UseFileUi(&ui);
    StartAgent(big + QStringLiteral(" /M,") + outA);
    const bool bothEnded =
        QTest::qWaitFor([&] { return host->completions > 0 && hostB->completions > 0; }, 10000);
    // Taken out before any check can leave the test, as ui lives on this stack frame.
    UseFileUi(nullptr);
    QVERIFY(bothEnded);
    QVERIFY(ui.served > 5000);  // the second agent started inside the first one's read
    std::string expectedA;
    for (int i = 0; i < 5000; ++i) {
        expectedA += " 1.25, 2.5, 3.75\r\n";
    }
    // Exactly the 5000 lines of the first file: one line more or less would mean that the runs had
    // shared the point set.
    QCOMPARE(ReadAll(outA), expectedA);
    QCOMPARE(ReadAll(outB), std::string(" 7, 8, 9\r\n"));
    QVERIFY(messages.isEmpty());
    // The fixture ends its own agent and knows nothing of this one, so the test has to end it.
    if (agentB) {
        agentB->Terminate();
        agentB->Release();
    }
}

void tst_OutputTo::helpButtonAndF1OpenTheTopic() {
    const QString recorded = Path(QStringLiteral("viewer.args"));
    // The viewer is a shell script that appends its arguments as one line to a file. Appending
    // keeps both calls, so the number of lines is the number of times help was opened.
    const QString viewer = WriteFile(
        QStringLiteral("viewer"), "#!/bin/sh\necho \"$@\" >> '" + recorded.toStdString() + "'\n");
    // WriteFile makes an ordinary file; without the execute permission the script could not be
    // started.
    QFile::setPermissions(viewer, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("TERVANE_HELP_VIEWER", viewer.toUtf8());
    // The language chooses the help file: 1031 leads to DEUTervane.chm below.
    host->language = 1031;
    frmOutputTo* form = StartAgent(QString());
    QVERIFY(QTest::qWaitFor([&] { return form->isVisible(); }));
    QTest::mouseClick(form->cmdHelp, Qt::LeftButton);
    // The next topic replaces the viewer that is open: this one writes what it was given first.
    QVERIFY(QTest::qWaitFor([&] {
        const std::string lines = ReadAll(recorded);
        return std::count(lines.begin(), lines.end(), '\n') == 1;
    }));
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form));
    QTest::keyClick(form, Qt::Key_F1);
    const bool both = QTest::qWaitFor([&] {
        const std::string lines = ReadAll(recorded);
        return std::count(lines.begin(), lines.end(), '\n') == 2;
    });
    // Cleared before the check, so a failure here does not leave the variable set for the tests
    // that follow.
    qunsetenv("TERVANE_HELP_VIEWER");
    QVERIFY(both);
    const std::string line =
        "-c " + std::to_string(help::kOutputTo) + " " +
        (QCoreApplication::applicationDirPath() + "/DEUTervane.chm").toStdString() + "\n";
    // The button and F1 must give the same arguments: the topic number after -c and the help file
    // beside the program.
    QCOMPARE(ReadAll(recorded), line + line);
}

// A probe radius above zero shows that PR has been answered. Returns null if the dialog or its
// activation fails to come in time, so callers verify the pointer before they use it.
frmOutputTo* tst_OutputTo::OperatorDialog() {
    frmOutputTo* form = StartAgent(QString());
    if (!QTest::qWaitFor([&] { return form->isVisible() && form->Run().ProbeRadius > 0; })) {
        return nullptr;
    }
    form->activateWindow();
    return QTest::qWaitForWindowActive(form) ? form : nullptr;
}

void tst_OutputTo::leavingTheInputBoxCompletesItsName_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("left");
    QTest::newRow("a name alone") << "scan1"
                                  << "scan1.csv";
    // The dot belongs to the folder jane.doe, so the name p1 has no extension and still gets .csv.
    QTest::newRow("a dot in a folder") << "/home/jane.doe/p1"
                                       << "/home/jane.doe/p1.csv";
    QTest::newRow("a name with its extension") << "/data/p1.igs"
                                               << "/data/p1.igs";
}

void tst_OutputTo::leavingTheInputBoxCompletesItsName() {
    QFETCH(QString, typed);
    QFETCH(QString, left);
    frmOutputTo* form = OperatorDialog();
    QVERIFY(form);
    // Browse works for the two path boxes and is off while the focus is elsewhere, such as in the
    // list.
    form->lstFormat->setFocus();
    QVERIFY(!form->cmdBrowse->isEnabled());
    form->txtInput->setFocus();
    QVERIFY(form->cmdBrowse->isEnabled());
    QTest::keyClicks(form->txtInput, typed);
    QTest::keyClick(form->txtInput, Qt::Key_Tab);  // into the output box
    QCOMPARE(form->txtInput->text(), left);
    // The run must hold the completed name too, not the text as it was typed.
    QCOMPARE(form->Run().InputFile, left);
    QVERIFY(!form->cmdOk->isEnabled());  // no output yet
    QTest::keyClicks(form->txtOutput, QStringLiteral("out.dxf"));
    // With both names present, moving to the list leaves OK on and turns Browse off.
    form->lstFormat->setFocus();
    QVERIFY(!form->cmdBrowse->isEnabled());
    QVERIFY(form->cmdOk->isEnabled());
    EndAgent();
}

void tst_OutputTo::switchingWindowsIsNoLeaving() {
    frmOutputTo* form = OperatorDialog();
    QVERIFY(form);
    form->txtInput->setFocus();
    QTest::keyClicks(form->txtInput, QStringLiteral("scan1"));
    // Losing the focus because another window came to the front is not leaving the box: a
    // half-typed name must stay as it is. The same event with the Tab reason completes it.
    QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(form->txtInput, &away);
    QCOMPARE(form->txtInput->text(), QStringLiteral("scan1"));
    QFocusEvent tabbed(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(form->txtInput, &tabbed);
    QCOMPARE(form->txtInput->text(), QStringLiteral("scan1.csv"));
    EndAgent();
}

// An empty output box takes folder and name from the input; a filled one keeps its own. The chosen
// list entry supplies the extension: 1 is .cdl, 2 .dxf, 3 .igs and 4 .nc.
void tst_OutputTo::formatCompletesTheOutputName_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("completed");
    QTest::newRow("from the input") << "/data/Part1.csv"
                                    << "" << 3 << "/data/Part1.igs";
    QTest::newRow("the output's extension") << ""
                                            << "/data/Out.csv" << 4 << "/data/Out.nc";
    QTest::newRow("an output without one") << ""
                                           << "Out" << 4 << "Out.nc";
    // The extension is looked for in the file name alone. Cutting at the dot in scan.old would
    // lose Part1.
    QTest::newRow("a dot in the input's folder") << "/data/scan.old/Part1.csv"
                                                 << "" << 2 << "/data/scan.old/Part1.dxf";
    QTest::newRow("a dot in the output's folder")
        << ""
        << "/home/jane.doe/out" << 1 << "/home/jane.doe/out.cdl";
}

void tst_OutputTo::formatCompletesTheOutputName() {
    QFETCH(QString, input);
    QFETCH(QString, output);
    QFETCH(int, entry);
    QFETCH(QString, completed);
    frmOutputTo* form = OperatorDialog();
    QVERIFY(form);
    form->txtInput->setText(input);
    form->txtOutput->setText(output);
    // Enter in the list completes the name, and OK follows the boxes at once.
    form->lstFormat->setFocus();
    form->lstFormat->setCurrentRow(entry);
    QTest::keyClick(form->lstFormat, Qt::Key_Return);
    QCOMPARE(form->txtOutput->text(), completed);
    // The output has a name by now, so OK depends on the input: the rows without one leave it off.
    QCOMPARE(form->cmdOk->isEnabled(), !form->txtInput->text().isEmpty());
    // Return in the list must not reach a default button and close the dialog.
    QVERIFY(form->isVisible());
    // A double click completes it and updates OK.
    form->txtOutput->setText(output);
    // The rectangle is in the viewport's coordinates, so the mouse events go to the viewport and
    // not to the list itself.
    const QRect item = form->lstFormat->visualItemRect(form->lstFormat->item(entry));
    // As a hand double-clicks: a click, then the second press.
    QTest::mouseClick(form->lstFormat->viewport(), Qt::LeftButton, {}, item.center());
    QTest::mouseDClick(form->lstFormat->viewport(), Qt::LeftButton, {}, item.center());
    QCOMPARE(form->txtOutput->text(), completed);
    QCOMPARE(form->cmdOk->isEnabled(), !input.isEmpty());
    EndAgent();
}

void tst_OutputTo::browseFollowsClicksAndKeepsBoxesOnCancel() {
    frmOutputTo* form = OperatorDialog();
    QVERIFY(form);
    form->txtInput->setText(QStringLiteral("/data/in.csv"));
    form->txtOutput->setText(QStringLiteral("/data/out.ncc"));
    // A click into the input box, then the keyboard into the output box: Browse serves the
    // box last clicked.
    QTest::mouseClick(form->txtInput, Qt::LeftButton);
    // Moves the focus without a click, which must not change the box that Browse serves.
    form->txtOutput->setFocus();
    // One cancelled dialog: box and run keep the old name.
    fileDialogs.answers = {std::nullopt};
    QTest::mouseClick(form->cmdBrowse, Qt::LeftButton);
    QCOMPARE(fileDialogs.requests.size(), 1);
    QVERIFY(!fileDialogs.requests[0].save);
    QCOMPARE(fileDialogs.requests[0].flags, 4100);
    QCOMPARE(fileDialogs.requests[0].fileName, QStringLiteral("/data/in.csv"));
    // The scan files, as the table names them.
    QCOMPARE(fileDialogs.requests[0].filter, ScanFormatFilter());
    QCOMPARE(form->txtInput->text(), QStringLiteral("/data/in.csv"));  // cancelled
    // A double click into the output box opens the save dialog on its format's entry.
    fileDialogs.answers = {QStringLiteral("/elsewhere/chosen.igs")};
    QTest::mouseDClick(form->txtOutput, Qt::LeftButton);
    QCOMPARE(fileDialogs.requests.size(), 2);
    QVERIFY(fileDialogs.requests[1].save);
    // Comes from the .ncc in the output box, and the dialog's own choice of .igs then replaces the
    // whole name.
    QCOMPARE(fileDialogs.requests[1].filterIndex, 6);
    QCOMPARE(fileDialogs.requests[1].flags, 6);
    QCOMPARE(form->txtOutput->text(), QStringLiteral("/elsewhere/chosen.igs"));
    QCOMPARE(form->Run().OutputFile, QStringLiteral("/elsewhere/chosen.igs"));
    EndAgent();
}

void tst_OutputTo::typedNamesRunInTheHostsFolder() {
    // The host works in the scratch folder; the output is browsed for in another one.
    host->workingDirectory = Path(QString());
    QVERIFY(QDir().mkpath(Path(QStringLiteral("elsewhere"))));
    WriteFile(QStringLiteral("typed.csv"), "1,2,3\r\n");
    frmOutputTo* form = OperatorDialog();
    QVERIFY(form);
    // The comma in the chosen name matters at the end: it would split the recorded command line,
    // so this run can be carried out but not recorded.
    fileDialogs.answers = {Path(QStringLiteral("elsewhere/out,1.csv"))};
    QTest::mouseDClick(form->txtOutput, Qt::LeftButton);
    // Before any file has been chosen, a dialog opens in the host's working folder.
    QCOMPARE(fileDialogs.requests.back().folder, host->workingDirectory);
    form->txtInput->setFocus();
    QTest::keyClicks(form->txtInput, QStringLiteral("typed"));
    form->chkInsertPartProg->setChecked(true);
    // Leaving the input box turns "typed" into "typed.csv".
    form->chkInsertPartProg->setFocus();
    QVERIFY(form->cmdOk->isEnabled());
    // The next dialog opens where the last one left.
    fileDialogs.answers = {std::nullopt};
    QTest::mouseDClick(form->txtInput, Qt::LeftButton);
    QCOMPARE(fileDialogs.requests.back().folder, Path(QStringLiteral("elsewhere")));
    units.inches = false;
    QTest::mouseClick(form->cmdOk, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return host->completions > 0; }));
    // The run puts the full path into the box. It lies in the host's folder although the dialogs
    // have moved on to "elsewhere".
    QCOMPARE(form->txtInput->text(), Path(QStringLiteral("typed.csv")));
    QCOMPARE(ReadAll(Path(QStringLiteral("elsewhere/out,1.csv"))), std::string(" 1, 2, 3\r\n"));
    // The comma cannot be played back: said, and not recorded.
    QCOMPARE(messages, QStringList{Text(ids::kOutputToCaption) + QStringLiteral(": ") +
                                   Text(ids::kNotRecordable)});
    QVERIFY(host->instructions.isEmpty());
}

// An output name made from the input stays tied to it until the operator edits it. The test
// follows one name through a changed input, a changed format and finally the operator's own
// typing.
void tst_OutputTo::aDerivedOutputNameFollowsTheInput() {
    frmOutputTo* form = OperatorDialog();
    QVERIFY(form);
    form->txtInput->setText(QStringLiteral("/data/big2m.csv"));
    form->lstFormat->setFocus();
    form->lstFormat->setCurrentRow(3);
    QTest::keyClick(form->lstFormat, Qt::Key_Return);
    QCOMPARE(form->txtOutput->text(), QStringLiteral("/data/big2m.igs"));
    // The operator corrects the input: the output follows, also through another format.
    form->txtInput->setFocus();
    form->txtInput->selectAll();
    QTest::keyClicks(form->txtInput, QStringLiteral("/data/big3m"));
    // "/data/big3m" has no extension yet, so the output waits. Tab completes it to big3m.csv, and
    // the output becomes big3m.igs.
    QCOMPARE(form->txtOutput->text(), QStringLiteral("/data/big2m.igs"));  // no stem yet
    QTest::keyClick(form->txtInput, Qt::Key_Tab);
    QCOMPARE(form->txtOutput->text(), QStringLiteral("/data/big3m.igs"));
    form->lstFormat->setFocus();
    form->lstFormat->setCurrentRow(2);
    QTest::keyClick(form->lstFormat, Qt::Key_Return);
    // This text has its extension from the start, so the output follows at once and takes the .dxf
    // chosen just before.
    form->txtInput->setText(QStringLiteral("/data/p1.ply"));
    QCOMPARE(form->txtOutput->text(), QStringLiteral("/data/p1.dxf"));
    // Once the operator types into the output, it is the operator's.
    form->txtOutput->setFocus();
    // Removes the f of p1.dxf; the x typed next gives p1.dxx, which the later change to p2.ply
    // must leave alone.
    QTest::keyClick(form->txtOutput, Qt::Key_Backspace);
    QTest::keyClicks(form->txtOutput, QStringLiteral("x"));
    form->txtInput->setText(QStringLiteral("/data/p2.ply"));
    QCOMPARE(form->txtOutput->text(), QStringLiteral("/data/p1.dxx"));
    EndAgent();
}

void tst_OutputTo::okWaitsForTheProbe() {
    agent = CreateAgent(QStringLiteral("Tervane.OutputTo"));
    QPointer<frmOutputTo> form;
    // Starts as true, so the check below fails unless the handler has really seen OK switched off.
    bool okDuringWait = true;
    bool filled = false;
    // The host answers "PR" only after the operator has filled both boxes.
    host->OnPostLater([&] {
        form->txtInput->setText(QStringLiteral("/a.csv"));
        form->txtOutput->setText(QStringLiteral("/b.dat"));
        // Moving the focus to and fro leaves both boxes, which gives the dialog every occasion to
        // update OK while PR is pending.
        form->txtOutput->setFocus();
        form->txtInput->setFocus();
        okDuringWait = form->cmdOk->isEnabled();
        filled = true;
        // Answers PR from within the handler, as CompleteLater is not used here. From then on OK
        // may come on, with no further action in the boxes.
        agent->CommandComplete(host->lastId);
    });
    agent->Initialize(host, QString());
    form = static_cast<frmOutputTo*>(agent->Form());
    QVERIFY(QTest::qWaitFor([&] { return filled; }));
    QVERIFY(!okDuringWait);
    QVERIFY(QTest::qWaitFor([&] { return form->cmdOk->isEnabled(); }));
    QCOMPARE(form->Run().ProbeRadius, 1.0);
    EndAgent();
}

// Provides main() for this program; the .moc include must follow because the class with Q_OBJECT
// is defined in this .cpp file.
QTEST_MAIN(tst_OutputTo)
#include "tst_OutputTo.moc"
