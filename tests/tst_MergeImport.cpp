// The Merge and Import windows with their agents and a fake host: the operator's dialogs,
// playback, and the host's calls that arrive while a point waits.
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include "AgentFactory.h"
#include "CommandForms.h"
#include "CommandWindowFixture.h"
#include "HelpIds.h"
#include "PointSet.h"
#include "ScanFormats.h"
#include "Services.h"
#include "StatusWindow.h"
#include "StringRes.h"
#include "TextIds.h"
#include "Texts.h"
#include "frmAppend.h"
#include "frmImport.h"

using namespace tervane;
using test::FakeHost;
using test::ReadAll;
using test::Text;

// Drives the Tervane.Import and Tervane.Merge agents as a host would and reads the results from
// lists the test doubles keep: host->calls, host->instructions, messages, units.asked and
// fileDialogs.requests. An empty command line opens the dialog for the operator, while one with
// parts plays back without it. Answers such as units.inches or fileDialogs.answers have to be set
// before the step that asks for them.
class tst_MergeImport : public test::CommandWindowFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void importDialogTexts();
    void importTypedPathEnablesOkOnLeaving();
    void importOperatorRunSendsEachPointAndRecords();
    void importPlaybackTakesTheCommandLine();
    void importBrowseFillsTheBox();
    void importTabEntersTheArrayAtItsChoice();
    void importTypedNameRunsInTheHostsFolder();
    // Qt Test calls a _data slot first and then runs the slot of the same name once for each row,
    // fetching the columns by name with QFETCH.
    void importHostEndsTheCommandDuringAPoint_data();
    void importHostEndsTheCommandDuringAPoint();
    void importCancelledPointLetsTheRestGo();
    void missingCommonDataEndsWithMessage_data();
    void missingCommonDataEndsWithMessage();

    void mergeDialogTexts();
    void mergeOkNeedsThreeBoxesAndTwoSources();
    void mergeTypedBoxesEnableOkOnLeaving();
    void mergeOperatorRunWritesAndRecords();
    void mergeBrowsePresetsTheFilter();

private:
    // Creates the agent, arranges the host's answers, starts the command and hands back its form.
    // The cast is unchecked, so Form has to be the class that belongs to progId: frmImport for
    // Tervane.Import, frmAppend for Tervane.Merge.
    template <class Form>
    Form* StartAgent(const char* progId, const QString& commandLine) {
        agent = CreateAgent(QString::fromLatin1(progId));
        // A test that installed its own onPost handler before this call keeps it; otherwise posted
        // commands are completed for the agent.
        if (!host->onPost) {
            host->CompleteLater(agent);
        }
        // The answers are in place before this, because the command may post from its very start:
        // Merge sends PR with no action by the operator.
        agent->Initialize(host, commandLine);
        return static_cast<Form*>(agent->Form());
    }
    // The recorded calls that post a command, in order. An entry ends in the id the post was
    // given, as in "CommandPost PR -> 1"; CommandAbort entries don't match the filter.
    QStringList Posts() const { return host->calls.filter(QStringLiteral("CommandPost")); }
};

// Qt Test runs this before each test slot and each data row, so changes a test makes to the
// services don't carry over to the next one.
void tst_MergeImport::init() {
    SetUpServices();
}

void tst_MergeImport::cleanup() {
    TearDownServices();
}

void tst_MergeImport::importDialogTexts() {
    auto* form = StartAgent<frmImport>("Tervane.Import", QString());
    // The wait keeps the event loop running, so a form that is shown from a queued call still gets
    // the chance to appear.
    QVERIFY(QTest::qWaitFor([&] { return form->isVisible(); }));
    QCOMPARE(form->windowTitle(), Text(ids::kImportCaption));
    QCOMPARE(form->fraImportFile->title(), Text(ids::kImportFileFrame));
    QCOMPARE(form->txtImportFile->toolTip(), Text(ids::kFileBoxTip));
    QCOMPARE(form->fraSumArray->title(), Text(ids::kImportArrayFrame));
    QCOMPARE(form->optInternal->text(), Text(ids::kImportInternalArray));
    QCOMPARE(form->optUsers->text(), Text(ids::kImportUserArray));
    QCOMPARE(form->chkInsertPartProg->text(), Text(ids::kInsertIntoPartProgram));
    QCOMPARE(form->cmdHelp->text(), Text(ids::kButtonHelp));
    // The state before the operator touches anything: the user's array chosen, nothing to be
    // recorded, and OK off because the file box is empty.
    QVERIFY(form->optUsers->isChecked());
    QVERIFY(!form->chkInsertPartProg->isChecked());
    QVERIFY(!form->cmdOk->isEnabled());
    QVERIFY(!form->cmdPost->isVisible());
    // The braces turn the topic constant into an int, since QCOMPARE wants both sides to be of one
    // type.
    QCOMPARE(form->HelpContextID, int{help::kImport});
    QVERIFY(Posts().isEmpty());  // Import asks the host nothing before its run
}

void tst_MergeImport::importTypedPathEnablesOkOnLeaving() {
    auto* form = StartAgent<frmImport>("Tervane.Import", QString());
    QVERIFY(QTest::qWaitFor([&] { return form->isVisible(); }));
    // Focus moves between widgets need an active window; without it the focus changes below would
    // not reach the boxes as real ones.
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form));
    form->txtImportFile->setFocus();
    QTest::keyClicks(form->txtImportFile, QStringLiteral("/data/part1.csv"));
    QVERIFY(form->cmdOk->isEnabled());  // at every change, not only on leaving
    form->optInternal->setFocus();
    QVERIFY(form->cmdOk->isEnabled());
    QCOMPARE(form->Run().ImportFile, QStringLiteral("/data/part1.csv"));
    // Emptying the box must take OK away again, so the button follows the text in both directions.
    form->txtImportFile->setFocus();
    form->txtImportFile->clear();
    form->optInternal->setFocus();
    QVERIFY(!form->cmdOk->isEnabled());
}

void tst_MergeImport::importOperatorRunSendsEachPointAndRecords() {
    // Two points with different fractions and signs, so the posts below show both the order of the
    // lines and the fixed four decimals.
    const QString in = WriteFile(QStringLiteral("part1.csv"), "1.5,2,-3.25\r\n10,20,30\r\n");
    // The answer the units question will get. Millimetres leave the numbers as they are: 1.5 is
    // posted as 1.5000 and not as 38.1000.
    units.inches = false;
    auto* form = StartAgent<frmImport>("Tervane.Import", QString());
    QVERIFY(QTest::qWaitFor([&] { return form->isVisible(); }));
    form->txtImportFile->setText(in);
    form->optInternal->click();
    QVERIFY(form->Run().InternalArray);
    form->chkInsertPartProg->setChecked(true);
    // Emitting the signal runs the connected code directly and does not depend on whether the
    // button is enabled or the window active.
    emit form->cmdOk->clicked();
    QVERIFY(QTest::qWaitFor([&] { return host->completions > 0; }));
    // One post for each line of the file, with ids counting from 1. INTERNAL comes from the option
    // clicked above; the user's array adds no such word, as the playback test shows.
    QCOMPARE(Posts(), (QStringList{"CommandPost BM INTERNAL,1.5000,2.0000,-3.2500 -> 1",
                                   "CommandPost BM INTERNAL,10.0000,20.0000,30.0000 -> 2"}));
    // A list with one empty string means that the units were asked for once and without a file
    // name.
    QCOMPARE(units.asked, QStringList{QString()});  // the dialog keeps its own caption
    // The operator's answer is recorded as /M and the array as INTERNAL, so the instruction holds
    // what the dialog was told.
    QCOMPARE(host->instructions, QStringList{QStringLiteral("AG Tervane.Import ") + in +
                                             QStringLiteral(" /M,INTERNAL")});
    QVERIFY(messages.isEmpty());
}

void tst_MergeImport::importPlaybackTakesTheCommandLine() {
    const QString in = WriteFile(QStringLiteral("Part1.csv"), "1,2,3\r\n");
    // Switch and array name are given in lower case and must still be understood. No units answer
    // is set, since /i settles them.
    auto* form = StartAgent<frmImport>("Tervane.Import", in + QStringLiteral(" /i,users"));
    QVERIFY(QTest::qWaitFor([&] { return host->completions > 0; }));
    QVERIFY(!form->isVisible());
    QCOMPARE(fileUi.shown, 0);
    // Read as inches and posted in millimetres: 1 x 25.4 = 25.4000, 2 x 25.4 = 50.8000, 3 x 25.4 =
    // 76.2000.
    QCOMPARE(Posts(), QStringList{"CommandPost BM 25.4000,50.8000,76.2000 -> 1"});
    QVERIFY(units.asked.isEmpty());
    // Playback must not record itself, or a part program would grow with every run.
    QVERIFY(host->instructions.isEmpty());
}

// The two options act as one stop in the tab order, and that stop is the checked option. The test
// walks box, option, check box and back again, once for each option.
void tst_MergeImport::importTabEntersTheArrayAtItsChoice() {
    auto* form = StartAgent<frmImport>("Tervane.Import", QString());
    QVERIFY(QTest::qWaitFor([&] { return form->isVisible(); }));
    QApplication::setActiveWindow(form);
    QVERIFY(QTest::qWaitForWindowActive(form));
    // The default option comes first, then the other, so a tab order fixed to one of them fails in
    // one of the two rounds.
    for (QRadioButton* chosen : {form->optUsers, form->optInternal}) {
        chosen->setChecked(true);
        form->txtImportFile->setFocus();
        QTest::keyClick(form->txtImportFile, Qt::Key_Tab);
        // QTRY_COMPARE polls, because the focus may arrive a moment after the key.
        QTRY_COMPARE(QApplication::focusWidget(), chosen);
        QTest::keyClick(chosen, Qt::Key_Tab);  // out of the choice, not to the other option
        QTRY_COMPARE(QApplication::focusWidget(), form->chkInsertPartProg);
        QTest::keyClick(form->chkInsertPartProg, Qt::Key_Backtab);
        QTRY_COMPARE(QApplication::focusWidget(), chosen);
        QTest::keyClick(chosen, Qt::Key_Backtab);
        QTRY_COMPARE(QApplication::focusWidget(), form->txtImportFile);
    }
}

void tst_MergeImport::importBrowseFillsTheBox() {
    // The file can be empty, as this test stops before a run and nobody reads it.
    const QString in = WriteFile(QStringLiteral("chosen.igs"), "");
    auto* form = StartAgent<frmImport>("Tervane.Import", QString());
    QVERIFY(QTest::qWaitFor([&] { return form->isVisible(); }));
    form->txtImportFile->setText(QStringLiteral("/data/typed.csv"));
    // Dialogs take these answers in turn; nullopt stands for a dialog the operator cancelled.
    fileDialogs.answers = {std::nullopt, in};
    QTest::mouseDClick(form->txtImportFile, Qt::LeftButton);  // cancelled: nothing changes
    QCOMPARE(form->txtImportFile->text(), QStringLiteral("/data/typed.csv"));
    QVERIFY(form->cmdOk->isEnabled());
    QTest::mouseDClick(form->txtImportFile, Qt::LeftButton);
    QCOMPARE(form->txtImportFile->text(), in);
    QCOMPARE(form->Run().ImportFile, in);
    QVERIFY(form->cmdOk->isEnabled());
    QCOMPARE(fileDialogs.requests.size(), 2);
    // The first request is the one to look at: it was made while the box held the typed name, so
    // that name must be what the dialog starts with.
    const FileDialogRequest& request = fileDialogs.requests[0];
    QVERIFY(!request.save);
    QCOMPARE(request.flags, 4100);
    QCOMPARE(request.fileName, QStringLiteral("/data/typed.csv"));
    // The scan files, as the table names them.
    QCOMPARE(request.filter, ScanFormatFilter() + QStringLiteral("|All files (*)|*"));
}

void tst_MergeImport::importTypedNameRunsInTheHostsFolder() {
    // The host works in the scratch folder; the first file is browsed for in another one.
    host->workingDirectory = Path(QString());
    QVERIFY(QDir().mkpath(Path(QStringLiteral("elsewhere"))));
    // The two files hold different numbers, so the posted point tells which was read: 1,1,1 from
    // the browsed file, 2,2,2 from the typed one.
    const QString chosen = WriteFile(QStringLiteral("elsewhere/first.csv"), "1,1,1\r\n");
    const QString typed = WriteFile(QStringLiteral("second.csv"), "2,2,2\r\n");
    units.inches = false;
    auto* form = StartAgent<frmImport>("Tervane.Import", QString());
    QVERIFY(QTest::qWaitFor([&] { return form->isVisible(); }));
    fileDialogs.answers = {chosen};
    QTest::mouseDClick(form->txtImportFile, Qt::LeftButton);
    // A bare name typed after browsing. It has to be looked up in the host's working folder, not
    // in "elsewhere", where the dialog last was and where no second.csv exists.
    form->txtImportFile->setText(QStringLiteral("second.csv"));
    form->chkInsertPartProg->setChecked(true);
    emit form->cmdOk->clicked();
    QVERIFY(QTest::qWaitFor([&] { return host->completions > 0; }));
    QCOMPARE(Posts(), QStringList{"CommandPost BM 2.0000,2.0000,2.0000 -> 1"});
    // The instruction carries the full path although a bare name was typed, so it does not depend
    // on the folder at playback.
    QCOMPARE(host->instructions, QStringList{QStringLiteral("AG Tervane.Import ") + typed +
                                             QStringLiteral(" /M,USER")});
}

void tst_MergeImport::importHostEndsTheCommandDuringAPoint_data() {
    QTest::addColumn<bool>("terminate");
    QTest::newRow("InternalTerminate") << false;
    QTest::newRow("Terminate") << true;
}

void tst_MergeImport::importHostEndsTheCommandDuringAPoint() {
    QFETCH(bool, terminate);
    const QString in = WriteFile(QStringLiteral("three.csv"), "1,1,1\r\n2,2,2\r\n3,3,3\r\n");
    // A QPointer, because Terminate may delete the form while the test still looks at it; it then
    // reads as null instead of dangling.
    QPointer<frmImport> form;
    // The host leaves the first point pending and ends the command meanwhile.
    host->OnPostLater([&] {
        if (terminate) {
            agent->Terminate();
        } else {
            agent->InternalTerminate();
        }
    });
    form = StartAgent<frmImport>("Tervane.Import", QString());
    QVERIFY(QTest::qWaitFor([&] { return form->isVisible(); }));
    form->txtImportFile->setText(in);
    form->chkInsertPartProg->setChecked(true);
    units.inches = false;
    emit form->cmdOk->clicked();
    // The two endings show themselves differently: Terminate by a form that is unloaded or gone,
    // InternalTerminate by the completion reported to the host.
    QTRY_VERIFY(terminate ? form.isNull() || form->IsUnloaded() : host->completions > 0);
    // Gives a run that failed to stop the time to post its second point. The file has three, so
    // the count of one below is meaningful.
    QTest::qWait(20);
    QCOMPARE(Posts().size(), 1);
    QVERIFY(host->instructions.isEmpty());
    QVERIFY(form.isNull() || !form->isVisible());
    QVERIFY(messages.isEmpty());
    // Ending the command from inside has to withdraw the point still pending at the host, which is
    // id 1.
    if (!terminate) {
        QVERIFY(host->calls.contains(QStringLiteral("CommandAbort 1")));
    }
}

void tst_MergeImport::importCancelledPointLetsTheRestGo() {
    const QString in = WriteFile(QStringLiteral("two.csv"), "1,1,1\r\n2,2,2\r\n");
    // The agent is made by hand, because the handler below needs it before Initialize can post.
    agent = CreateAgent(QStringLiteral("Tervane.Import"));
    // Copied into both lambdas, so an answer that fires after the agent is gone finds null and
    // does nothing.
    QPointer<Agent> guarded = agent;
    host->onPost = [guarded](int32_t id) {
        // The zero timer answers from the event loop, after the post has returned, as a host
        // working on its own would.
        QTimer::singleShot(0, [guarded, id] {
            if (guarded) {
                // Point 1 is cancelled and later ones complete. Cancelling one point must not end
                // the run, so two posts are expected from the two lines.
                id == 1 ? guarded->InternalCancelCommand() : guarded->CommandComplete(id);
            }
        });
    };
    agent->Initialize(host, in + QStringLiteral(" /M,USER"));
    QVERIFY(QTest::qWaitFor([&] { return host->completions > 0; }));
    QCOMPARE(Posts().size(), 2);
    QVERIFY(host->calls.contains(QStringLiteral("CommandAbort 1")));
}

void tst_MergeImport::missingCommonDataEndsWithMessage_data() {
    QTest::addColumn<QString>("progId");
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QString>("message");
    // The texts are compared in full and differ in their spacing: Import writes "91-The", Merge
    // "91 - The". The paths name no real files, as the missing data object has to be the one thing
    // reported.
    QTest::newRow("Import") << "Tervane.Import"
                            << "/s/a.csv,USER"
                            << "Tervane: 91-The host's common data object is not available";
    QTest::newRow("Merge") << "Tervane.Merge"
                           << "/s/a.csv,/s/b.csv,/s/c.csv"
                           << "Tervane: 91 - The host's common data object is not available";
}

void tst_MergeImport::missingCommonDataEndsWithMessage() {
    QFETCH(QString, progId);
    QFETCH(QString, commandLine);
    QFETCH(QString, message);
    // Set before the agent starts, since the command meets the refused data object on its way into
    // the run.
    host->common->accept = false;
    agent = CreateAgent(progId);
    host->CompleteLater(agent);
    agent->Initialize(host, commandLine);
    QVERIFY(QTest::qWaitFor([&] { return host->completions > 0; }));
    QCOMPARE(messages, QStringList{message});
}

void tst_MergeImport::mergeDialogTexts() {
    auto* form = StartAgent<frmAppend>("Tervane.Merge", QString());
    QVERIFY(QTest::qWaitFor([&] { return form->isVisible(); }));
    QCOMPARE(form->windowTitle(), Text(ids::kMergeCaption));
    QCOMPARE(form->fraInputFile->title(), Text(ids::kMergeSourceFrame));
    QCOMPARE(form->fraResultFile->title(), Text(ids::kMergeDestinationFrame));
    QCOMPARE(form->lblFile[0]->text(), Text(ids::kMergeLabelA));
    // The buddy ties the label's shortcut to its box, so the letter in the label moves the focus
    // there.
    QCOMPARE(form->lblFile[0]->buddy(), form->txtFileA);
    QCOMPARE(form->lblFile[2]->text(), Text(ids::kMergeLabelC));
    QCOMPARE(form->txtFileB->toolTip(), Text(ids::kFileBoxTip));
    QCOMPARE(form->chkInsertPartProg->text(), Text(ids::kInsertIntoPartProgram));
    QCOMPARE(form->cmdOk->text(), Text(ids::kButtonOk));
    QVERIFY(!form->cmdOk->isEnabled());
    QCOMPARE(form->HelpContextID, int{help::kMerge});
    // The post may come later than the window, so it gets a wait of its own. It is expected once
    // and without arguments.
    QVERIFY(QTest::qWaitFor([&] { return !Posts().isEmpty(); }));
    QCOMPARE(Posts(), QStringList{"CommandPost PR -> 1"});
}

// OK needs a name in A, B and C, and A must differ from B. The rows change one condition at a
// time, starting from a set that is ready.
void tst_MergeImport::mergeOkNeedsThreeBoxesAndTwoSources() {
    auto* form = StartAgent<frmAppend>("Tervane.Merge", QString());
    QVERIFY(QTest::qWaitFor([&] { return form->isVisible(); }));
    struct Case {
        const char *a, *b, *c;
        bool ready;
    };
    const Case cases[] = {
        {"/s/a.csv", "/s/b.csv", "/s/c.csv", true}, {"/s/a.csv", "/s/a.csv", "/s/c.csv", false},
        {"/s/a.csv", "/s/A.csv", "/s/c.csv", true},  // letter case counts
        {"/s/a.csv", "/s/b.csv", "", false},        {"", "/s/b.csv", "/s/c.csv", false},
        {"/s/a.csv", "/s/b.csv", "/s/a.csv", true},  // C is not compared
    };
    for (const Case& c : cases) {
        form->txtFileA->setText(QString::fromLatin1(c.a));
        form->txtFileB->setText(QString::fromLatin1(c.b));
        form->txtFileC->setText(QString::fromLatin1(c.c));
        // Called outright, so that the outcome depends on the three texts alone and not on how
        // they got into the boxes.
        form->UpdateOkButton();
        QCOMPARE(form->cmdOk->isEnabled(), c.ready);
        QCOMPARE(form->cmdOk->isEnabled(), c.ready);
    }
}

void tst_MergeImport::mergeTypedBoxesEnableOkOnLeaving() {
    auto* form = StartAgent<frmAppend>("Tervane.Merge", QString());
    QVERIFY(QTest::qWaitFor([&] { return form->isVisible(); }));
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form));
    QCOMPARE(form->focusWidget(), form->txtFileA);
    // OK follows the boxes as they are typed: all three hold a name, A differs from B.
    for (const char* typed : {"/s/a.csv", "/s/b.csv", "/s/c.csv"}) {
        // Checked before each name goes in: with none, one and two boxes filled, OK is still off.
        // Tab then carries the focus from A to B, to C and to the check box.
        QVERIFY(!form->cmdOk->isEnabled());
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(typed));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(form->focusWidget(), form->chkInsertPartProg);
    QVERIFY(form->cmdOk->isEnabled());
    QCOMPARE(form->Run().FileC, QStringLiteral("/s/c.csv"));
}

void tst_MergeImport::mergeOperatorRunWritesAndRecords() {
    // Sources of two formats, so the result also proves that A comes before B and that both
    // readers feed one output.
    const QString a = WriteFile(QStringLiteral("a.csv"), "1,2,3\r\n");
    const QString b = WriteFile(QStringLiteral("b.nc"), "G1 X4Y5Z6\r\n");
    const QString c = Path(QStringLiteral("c.csv"));
    units.inches = true;
    auto* form = StartAgent<frmAppend>("Tervane.Merge", QString());
    QVERIFY(QTest::qWaitFor([&] { return form->isVisible() && !Posts().isEmpty(); }));
    // The dialog's own PR has to be answered before OK, or the run would start with a command
    // still pending.
    QVERIFY(QTest::qWaitFor([&] { return !agent->CommandPending(); }));
    form->txtFileA->setText(a);
    form->txtFileB->setText(b);
    form->txtFileC->setText(c);
    form->chkInsertPartProg->setChecked(true);
    form->UpdateOkButton();
    QVERIFY(form->cmdOk->isEnabled());
    emit form->cmdOk->clicked();
    QVERIFY(QTest::qWaitFor([&] { return host->completions > 0; }));
    // Both sources were answered as inches: 4, 5 and 6 become 101.6, 127 and 152.4. Positive
    // numbers carry a leading blank and whole numbers no decimals.
    QCOMPARE(ReadAll(c), std::string(" 25.4, 50.8, 76.2\r\n 101.6, 127, 152.4\r\n"));
    // The units are asked for once per source and by its name, in the order A, B, so the sources
    // may differ.
    QCOMPARE(units.asked, (QStringList{a, b}));
    // The three-argument arg() replaces all markers in one pass, so a percent sign in a path is
    // not taken for a marker. Each source carries its own switch, the destination none.
    QCOMPARE(host->instructions,
             QStringList{QStringLiteral("AG Tervane.Merge %1 /I,%2 /I,%3").arg(a, b, c)});
    QVERIFY(messages.isEmpty());
}

void tst_MergeImport::mergeBrowsePresetsTheFilter() {
    auto* form = StartAgent<frmAppend>("Tervane.Merge", QString());
    QVERIFY(QTest::qWaitFor([&] { return form->isVisible(); }));
    form->txtFileC->setText(QStringLiteral("/s/out.ncc"));
    // Served in the order of the double clicks: the first answer goes to C, the second to A.
    fileDialogs.answers = {QStringLiteral("/s/merged.dxf"), QStringLiteral("/s/first.csv")};
    QTest::mouseDClick(form->txtFileC, Qt::LeftButton);
    QTest::mouseDClick(form->txtFileA, Qt::LeftButton);
    QCOMPARE(form->txtFileC->text(), QStringLiteral("/s/merged.dxf"));
    QCOMPARE(form->Run().FileC, QStringLiteral("/s/merged.dxf"));
    QCOMPARE(form->txtFileA->text(), QStringLiteral("/s/first.csv"));
    QCOMPARE(fileDialogs.requests.size(), 2);
    const FileDialogRequest& save = fileDialogs.requests[0];
    QVERIFY(save.save);
    QCOMPARE(save.flags, 6);
    // Follows from the .ncc already in box C; the save dialog opens on the entry of that
    // extension.
    QCOMPARE(save.filterIndex, 5);
    QCOMPARE(save.fileName, QStringLiteral("/s/out.ncc"));
    QCOMPARE(save.filter, ScanFormatFilter() + QStringLiteral("|All files (*)|*"));
    const FileDialogRequest& open = fileDialogs.requests[1];
    QVERIFY(!open.save);
    QCOMPARE(open.flags, 4100);
    // Box A is empty and gives no extension, so the index stays at 5 even though a .dxf was chosen
    // in between.
    QCOMPARE(open.filterIndex, 5);  // as the dialog last had it
}

// Supplies main() with an application object and runs the slots. The .moc include after it is
// needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(tst_MergeImport)
#include "tst_MergeImport.moc"
