// The system's own message box: its arithmetic against the worked examples, and the box as an
// operator meets it.
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "MessageBox.h"
#include "MessageBoxLayout.h"
#include "TextIds.h"
#include "Texts.h"

using namespace tervane;

namespace {

// One line of text at 15 twips a pixel on a 1024-pixel screen, 16 pixels a line.
MessageBoxMetrics OneLine(int buttons, bool icon, int32_t textTwips) {
    // Lengths go in as twips, but wrappedHeight answers in pixels: the layout turns its 16 pixels
    // into 240 twips. The lambda ignores the width it is given, so a test about wrapping has to
    // put its own in place.
    MessageBoxMetrics m;
    m.screenWidth = 1024 * 15;
    m.buttonCount = buttons;
    m.icon = icon;
    m.longestLine = textTwips;
    m.wrappedHeight = [](int32_t) { return 16; };
    return m;
}

}  // namespace

class tst_MessageBox : public QObject {
    Q_OBJECT
private slots:
    void layout_data();
    void layout();
    void longMessageWrapsWithinTheScreen();
    void wideDesktopDoesNotOverflow();
    void box_data();
    void box();
    void textIsPlainAndOnTop();
    void buttonsComeFromTheLibraries();
    // QtTest calls this after each data row as well as each plain test, so a box that outlives its
    // ShowMessageWindow call fails the row that left it behind.
    void cleanup() { QVERIFY(QApplication::topLevelWidgets().isEmpty()); }

private:
    // Shows the box and, from inside its modal loop, runs `act` on it.
    int Show(const QString& text, int style, std::function<void(frmMessageBox*)> act);
    test::LanguageScope english;
};

void tst_MessageBox::layout_data() {
    QTest::addColumn<int>("buttons");
    QTest::addColumn<bool>("icon");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("labelLeft");
    QTest::addColumn<int>("labelWidth");
    QTest::addColumn<QList<int>>("buttonLefts");
    // A one-word text is raised to the width the buttons need: 3700 twips without an icon,
    // 4390 with one, whose text starts at 840.
    QTest::newRow("one word") << 1 << false << 3700 << 150 << 3400 << QList<int>{2275};
    QTest::newRow("one word, icon") << 1 << true << 4390 << 840 << 3400 << QList<int>{2965};
    // Three buttons need 3 x (1275 + 150) + 150 = 4425 twips: one row, 150 apart.
    QTest::newRow("three buttons")
        << 3 << false << 4425 << 150 << 4125 << QList<int>{150, 1575, 3000};
    // The icon moves text and buttons right by 690, from 150 to 840. The width grows by the same
    // amount, 4425 + 690 = 5115, so the label keeps its 4125.
    QTest::newRow("three buttons, icon")
        << 3 << true << 5115 << 840 << 4125 << QList<int>{840, 2265, 3690};
}

void tst_MessageBox::layout() {
    QFETCH(int, buttons);
    QFETCH(bool, icon);
    QFETCH(int, width);
    QFETCH(int, labelLeft);
    QFETCH(int, labelWidth);
    QFETCH(QList<int>, buttonLefts);
    // 600 twips of text is narrower than what the buttons need in each row, so the width follows
    // from the buttons and the icon alone.
    const MessageBoxLayout box = LayOutMessageBox(OneLine(buttons, icon, 600));
    QCOMPARE(box.width, width);
    QCOMPARE(box.label.left, labelLeft);
    QCOMPARE(box.label.width, labelWidth);
    // A line of 16 pixels: 240 twips, and the frame allowance with the label's top.
    QCOMPARE(box.label.height, 240 + 420 + 120);
    QCOMPARE(box.height, 780 + 645);
    QList<int> lefts;
    for (const TwipRect& b : box.buttons) {
        lefts << b.left;
        // The buttons hang from the bottom edge: a height of 780 + 645 = 1425, less 795, puts
        // their top at 630.
        QCOMPARE(b.top, box.height - 345 - 450);
    }
    QCOMPARE(lefts, buttonLefts);
    if (icon) {
        // Centring the 510-twip icon would give 135 - 120 = 15, so with one line of text the lower
        // limit of 120 decides.
        QCOMPARE(box.icon.top, std::max((780 - 510) / 2 - 120, 120));
    }
}

void tst_MessageBox::longMessageWrapsWithinTheScreen() {
    MessageBoxMetrics m = OneLine(1, true, 40000);
    int32_t askedWidth = 0;
    m.wrappedHeight = [&](int32_t widthPixels) {
        askedWidth = widthPixels;
        return 16 * 4;  // four lines
    };
    const MessageBoxLayout box = LayOutMessageBox(m);
    // The box stays 3000 twips narrower than the screen: 15,360 - 3000 = 12,360. With 840 taken on
    // the left and 150 on the right, 11,370 twips are left for the text, and the callback must be
    // asked in pixels: 11,370 / 15 = 758.
    const int32_t widest = 1024 * 15 - 3000;
    QCOMPARE(box.label.width, widest - 840 - 150);
    QCOMPARE(askedWidth, (widest - 840 - 150) / 15);
    QCOMPARE(box.width, widest);
    QCOMPARE(box.label.height, 4 * 240 + 420 + 120);
}

void tst_MessageBox::wideDesktopDoesNotOverflow() {
    // Two 1920-pixel screens: 57,600 twips, beyond 16 bits.
    MessageBoxMetrics m = OneLine(1, false, 50000);
    // The limit is now 57,600 - 3000 = 54,600, so the text is not narrowed and the label is the
    // longest line plus 60. The box comes to 50,360 twips, where a signed 16-bit value ends at
    // 32,767.
    m.screenWidth = 2 * 1920 * 15;
    const MessageBoxLayout box = LayOutMessageBox(m);
    QCOMPARE(box.label.width, 50000 + 60);
    QCOMPARE(box.width, 150 + 50060 + 150);
}

int tst_MessageBox::Show(const QString& text, int style, std::function<void(frmMessageBox*)> act) {
    // Queued before the box opens, the timer fires once the box's own loop runs. ShowMessageWindow
    // returns only when the box is closed, so `act` has to close it. A failing check inside leaves
    // just the lambda it stands in, not the test function.
    QTimer::singleShot(0, [act] {
        auto* box = qobject_cast<frmMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        act(box);
    });
    return ShowMessageWindow(text, style, QStringLiteral("Title"));
}

void tst_MessageBox::box_data() {
    // The style is a sum of button set, icon and default button. In 2 + 512 the 2 gives Abort,
    // Retry, Ignore and the 512 makes the third the default, index 2; 256 picks the second, index
    // 1. In these rows Escape has an answer only where Cancel is among the buttons.
    QTest::addColumn<int>("style");
    QTest::addColumn<QList<int>>("textIds");  // of the buttons, left to right
    QTest::addColumn<int>("defaultIndex");
    QTest::addColumn<bool>("icon");
    QTest::addColumn<int>("escapeAnswer");  // 0: Escape does nothing
    using namespace ids;
    QTest::newRow("style absent") << 0 << QList<int>{kButtonOk} << 0 << false << 0;
    QTest::newRow("critical") << 16 << QList<int>{kButtonOk} << 0 << true << 0;
    QTest::newRow("yes no, no default")
        << 4 + 256 << QList<int>{kButtonYes, kButtonNo} << 1 << false << 0;
    QTest::newRow("yes no cancel")
        << 3 << QList<int>{kButtonYes, kButtonNo, kButtonCancel} << 0 << false << int(kCancel);
    QTest::newRow("abort retry ignore, ignore default")
        << 2 + 512 << QList<int>{kButtonAbort, kButtonRetry, kButtonIgnore} << 2 << false << 0;
    QTest::newRow("ok cancel: no third button, ok default")
        << 1 + 512 << QList<int>{kButtonOk, kButtonCancel} << 0 << false << int(kCancel);
    QTest::newRow("question, retry cancel")
        << 32 + 5 << QList<int>{kButtonRetry, kButtonCancel} << 0 << true << int(kCancel);
}

void tst_MessageBox::box() {
    QFETCH(int, style);
    QFETCH(QList<int>, textIds);
    QFETCH(int, defaultIndex);
    QFETCH(bool, icon);
    QFETCH(int, escapeAnswer);
    // Becomes -1 when Escape closed the box, otherwise the index of the button Enter pressed. It
    // decides, after the box is gone, which answer the result is held against.
    int pressed = 0;
    const int result = Show(QStringLiteral("Message"), style, [&](frmMessageBox* box) {
        QCOMPARE(box->windowTitle(), QStringLiteral("Title"));
        QCOMPARE(box->cmdButton.size(), textIds.size());
        for (qsizetype k = 0; k < textIds.size(); ++k) {
            QCOMPARE(box->cmdButton[k]->text(), GetResString(textIds[k]));
            if (k > 0) {  // one row, left to right
                QVERIFY(box->cmdButton[k]->x() > box->cmdButton[k - 1]->x());
                QCOMPARE(box->cmdButton[k]->y(), box->cmdButton[0]->y());
            }
        }
        QCOMPARE(box->DefaultIndex, defaultIndex);
        QVERIFY(box->cmdButton[defaultIndex]->isDefault());
        QCOMPARE(box->picIcon->isVisibleTo(box), icon);
        QTest::keyClick(box, Qt::Key_Escape);
        if (box->isVisible()) {
            QCOMPARE(escapeAnswer, 0);
            // Enter presses the default button.
            QTest::keyClick(box->cmdButton[defaultIndex], Qt::Key_Return);
            pressed = defaultIndex;
        } else {
            pressed = -1;
        }
    });
    if (pressed == -1) {
        QCOMPARE(result, escapeAnswer);
    } else {
        QCOMPARE(result, DefaultButton(style));
    }
}

void tst_MessageBox::textIsPlainAndOnTop() {
    Show(QStringLiteral("<b>not bold</b> from /data/a<b>.csv"), kInformation,
         [](frmMessageBox* box) {
             // Left to its default detection, QLabel would take the tags for rich text and the
             // path would lose part of its name on screen.
             QCOMPARE(box->lblMsg->textFormat(), Qt::PlainText);
             QCOMPARE(box->lblMsg->text(), QStringLiteral("<b>not bold</b> from /data/a<b>.csv"));
             QVERIFY(box->windowFlags() & Qt::WindowStaysOnTopHint);
             QVERIFY(box->isVisible());
             box->cmdButton[0]->click();
         });
}

void tst_MessageBox::buttonsComeFromTheLibraries() {
    // -1 selects the pseudo-language, whose texts begin with a bracket and carry tildes. A caption
    // written into the code would have neither.
    int32_t pseudo = -1;
    SetLanguage(pseudo);
    Show(QStringLiteral("Message"), kYesNoCancel, [](frmMessageBox* box) {
        for (QPushButton* button : box->cmdButton) {
            QVERIFY2(button->text().startsWith(u'[') && button->text().contains(u'~'),
                     qPrintable(button->text()));
        }
        box->cmdButton[0]->click();
    });
    int32_t back = 1033;
    // The language setting outlives the box, so 1033 is put back for whatever runs next.
    SetLanguage(back);
}

QTEST_MAIN(tst_MessageBox)
#include "tst_MessageBox.moc"
