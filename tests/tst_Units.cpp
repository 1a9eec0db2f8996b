// The units question as the operator answers it: preselection, keys, the close box, the frame
// caption, the layout, and the command ended while it waits.
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

#include <functional>

#include "CommandForm.h"
#include "FormSetup.h"
#include "HelpIds.h"
#include "Services.h"
#include "TextIds.h"
#include "Texts.h"
#include "frmUnits.h"

using namespace tervane;

namespace {

// Runs `answer` on the units dialog once it is up.
void WhenAsked(std::function<void(frmUnits*)> answer) {
    // The timer fires from the event loop that Invoke runs while it waits, so WhenAsked has to be
    // called before Invoke. The inner wait covers a timer that fires before the dialog has become
    // the modal widget.
    QTimer::singleShot(0, [answer] {
        QVERIFY(QTest::qWaitFor(
            [] { return qobject_cast<frmUnits*>(QApplication::activeModalWidget()) != nullptr; }));
        auto* dialog = qobject_cast<frmUnits*>(QApplication::activeModalWidget());
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        answer(dialog);
    });
}

// A command with nothing to start, there so that a test can hand Invoke an owner and end it with
// Unload.
class Form : public CommandForm {
public:
    using CommandForm::CommandForm;
    void Start(tervane::Agent*, const QString&) override {}
};

}  // namespace

// Qt Test runs each private slot as a test, and answers once for each row of answers_data.
class tst_Units : public QObject {
    Q_OBJECT
private slots:
    void answers_data();
    void answers();
    void frameShowsThePathOfEachCall();
    void laidOutUnderTheFrame();
    void closesWhenTheCommandEnds();
    void unattendedKeepsThePreset();

private:
    test::LanguageScope english;
};

void tst_Units::answers_data() {
    QTest::addColumn<bool>("preset");
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("answer");
    QTest::newRow("inches kept with OK") << true << "ok" << true;
    QTest::newRow("inches picked, Enter") << false << "inch+enter" << true;
    // Closing takes the options as they stand: the preset is inches, metric is picked, so false
    // comes back and not the preset.
    QTest::newRow("metric picked, close box") << true << "metric+close" << false;
    // Starts from metric, since with inches preset the mnemonic would change nothing and the row
    // would prove nothing.
    QTest::newRow("Alt+I picks inches") << false << "alt-i+enter" << true;
    QTest::newRow("Escape answers nothing") << true << "escape+ok" << true;
}

void tst_Units::answers() {
    QFETCH(bool, preset);
    QFETCH(QString, action);
    QFETCH(bool, answer);
    // Starts as the opposite of the preset, so the comparison at the end fails if the answer never
    // ran.
    bool preselected = !preset;
    WhenAsked([&](frmUnits* dialog) {
        preselected = dialog->optUnits[0]->isChecked();
        QCOMPARE(dialog->optUnits[1]->isChecked(), !preselected);
        if (action == QLatin1String("ok")) {
            QTest::mouseClick(dialog->cmdOK, Qt::LeftButton);
        } else if (action == QLatin1String("inch+enter")) {
            QTest::mouseClick(dialog->optUnits[0], Qt::LeftButton);
            QTest::keyClick(dialog, Qt::Key_Return);
        } else if (action == QLatin1String("escape+ok")) {
            QTest::keyClick(dialog, Qt::Key_Escape);
            // Escape must leave the question up; the OK that follows then returns the untouched
            // preset.
            QVERIFY(dialog->isVisible());
            QTest::mouseClick(dialog->cmdOK, Qt::LeftButton);
        } else if (action == QLatin1String("metric+close")) {
            QTest::mouseClick(dialog->optUnits[1], Qt::LeftButton);
            dialog->close();
        } else {
            // A mnemonic clicks its button after a moment, as a click is animated.
            QTest::keyClick(dialog, Qt::Key_I, Qt::AltModifier);
            QTRY_VERIFY(dialog->optUnits[0]->isChecked());
            QTest::keyClick(dialog, Qt::Key_Return);
        }
    });
    // One variable carries the preset in and the answer out.
    bool inches = preset;
    UnitsDialog().Invoke(inches, QString(), nullptr);
    QCOMPARE(preselected, preset);
    QCOMPARE(inches, answer);
}

void tst_Units::frameShowsThePathOfEachCall() {
    QString shown;
    auto answer = [&](frmUnits* dialog) {
        shown = dialog->fraUnits->title();
        QCOMPARE(dialog->windowTitle(), test::TextOf(ids::kUnitsCaption));
        dialog->cmdOK->click();
    };
    bool inches = false;
    WhenAsked(answer);
    UnitsDialog().Invoke(inches, QStringLiteral("/scans/R&D/part1.csv"), nullptr);
    // Shown as it is: the "&" is doubled so that it is no mnemonic.
    QCOMPARE(shown, QStringLiteral("/scans/R&&D/part1.csv"));
    WhenAsked(answer);
    UnitsDialog().Invoke(inches, QString(), nullptr);
    // The empty path of the second call must clear the title, so the path of the first does not
    // linger.
    QCOMPARE(shown, QString());
}

void tst_Units::laidOutUnderTheFrame() {
    frmUnits dialog(true, QString());
    const QRect frame = dialog.fraUnits->geometry();
    const QRect help = dialog.cmdHelp->geometry();
    const QRect ok = dialog.cmdOK->geometry();
    QCOMPARE(help.right(), frame.right());
    // QRect::bottom() is the last row inside the frame, hence the 1 before the gap. A twip is
    // 1/1440 inch, so at 96 dots per inch the 120 twips are 8 pixels.
    QCOMPARE(help.top(), frame.bottom() + 1 + TwipsToPixels(120, &dialog));
    QCOMPARE(ok.top(), help.top());
    QCOMPARE(help.left() - (ok.right() + 1), TwipsToPixels(120, &dialog));
    QCOMPARE(dialog.width(), TwipsToPixels(120 + 4815 + 120, &dialog));
    // From the top: margin, frame, gap, button row and margin, 2070 twips together.
    QCOMPARE(dialog.height(), TwipsToPixels(120 + 1335 + 120 + 375 + 120, &dialog));
    QCOMPARE(dialog.lblQuestion->text(), test::TextOf(ids::kUnitsQuestion));
    QVERIFY(dialog.cmdOK->isDefault());
    QCOMPARE(dialog.HelpContextID, int{help::kUnits});
}

void tst_Units::closesWhenTheCommandEnds() {
    Form form{Services{}};
    // Ends the command while the question waits. Invoke has to return by itself here, as nobody
    // presses a button.
    WhenAsked([&](frmUnits*) { form.Unload(); });
    bool inches = true;
    UnitsDialog().Invoke(inches, QStringLiteral("/a.csv"), &form);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    // A command already ended asks nothing.
    UnitsDialog().Invoke(inches, QStringLiteral("/a.csv"), &form);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
}

void tst_Units::unattendedKeepsThePreset() {
    bool inches = true;
    // No answer is scheduled, so a dialog shown here would wait for good. Both presets are tried,
    // because a fixed answer would pass with one of them.
    UnattendedUnits().Invoke(inches, QStringLiteral("/a.csv"), nullptr);
    QVERIFY(inches);
    inches = false;
    UnattendedUnits().Invoke(inches, QString(), nullptr);
    QVERIFY(!inches);
}

QTEST_MAIN(tst_Units)
#include "tst_Units.moc"
