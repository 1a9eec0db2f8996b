/*
 * Checks how forms are prepared: fonts set by Windows locale number, the mapping from QLocale to
 * that number, and button clicks put off to the event loop. For the two table-driven tests, Qt
 * Test calls the _data function first and then runs the body once per row, with QFETCH reading
 * columns by name and type. Forms are destroyed within the test that makes them, which lets
 * cleanup demand that no top-level widget is left.
 */
#include <QFontDatabase>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "FormSetup.h"

using namespace tervane;

class tst_FormSetup : public QObject {
    Q_OBJECT
private slots:
    void setFormFonts_data();
    void setFormFonts();
    void setFormFontsPassesOverTimersAndMenus();
    void windowsLocaleNumbers_data();
    void windowsLocaleNumbers();
    void setFormFontsReadsUserLocale();
    void postClickRunsLaterEvenForHiddenDisabledButtons();
    void postClickOfDeletedButtonRunsNothing();
    void cleanup() { QVERIFY(QApplication::topLevelWidgets().isEmpty()); }
};

void tst_FormSetup::setFormFonts_data() {
    QTest::addColumn<int>("locale");
    QTest::addColumn<double>("designSize");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<double>("shownSize");
    // The rows describe a minimum size, not a scale: 9 points for Japanese, Korean and Chinese
    // (China), 8 for the others listed. Sizes at or above it stay, as 12 does.
    QTest::newRow("japanese label 8 -> 9") << 1041 << 8.0 << false << 9.0;
    QTest::newRow("japanese title 12 bold kept") << 1041 << 12.0 << true << 12.0;
    QTest::newRow("korean 8.5 -> 9") << 1042 << 8.5 << false << 9.0;
    QTest::newRow("english 6 -> 8") << 1033 << 6.0 << false << 8.0;
    QTest::newRow("english 8.25 kept") << 1033 << 8.25 << false << 8.25;
    QTest::newRow("german 8 stays 8") << 1031 << 8.0 << false << 8.0;
    // 4100 is 4 * 1024 + 4 and 2052 is 2 * 1024 + 4, so both share language part 4 yet differ in
    // minimum. The choice must therefore use the whole number.
    QTest::newRow("chinese (singapore) 8 stays 8") << 4100 << 8.0 << false << 8.0;
    QTest::newRow("chinese (china) 8 -> 9") << 2052 << 8.0 << false << 9.0;
}

void tst_FormSetup::setFormFonts() {
    QFETCH(int, locale);
    QFETCH(double, designSize);
    QFETCH(bool, bold);
    QFETCH(double, shownSize);

    QWidget form;
    auto* label = new QLabel(QStringLiteral("[Label]"), &form);
    QFont design(QStringLiteral("Courier"));
    design.setPointSizeF(designSize);
    design.setBold(bold);
    design.setItalic(true);
    // The label gets a font of its own, so the checks below cover a child that does not simply
    // inherit the form's font.
    label->setFont(design);

    SetFormFonts(&form, locale);

    // The expected face is asked of the system, so the test holds on machines with different
    // default fonts.
    const QString face = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    QCOMPARE(form.font().family(), face);
    QCOMPARE(label->font().family(), face);
    QCOMPARE(label->font().pointSizeF(), shownSize);
    QCOMPARE(label->font().bold(), bold);
    QVERIFY(label->font().italic());
}

void tst_FormSetup::setFormFontsPassesOverTimersAndMenus() {
    QWidget form;
    // The timer is a child of the form but not a widget. The button is created after the timer and
    // the menu bar, so its font shows that neither stops the work on later children.
    new QTimer(&form);
    auto* menu = new QMenuBar(&form);
    menu->addMenu(QStringLiteral("[File]"));
    auto* button = new QPushButton(QStringLiteral("[OK]"), &form);
    SetFormFonts(&form, 1033);
    QCOMPARE(button->font().family(),
             QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
}

void tst_FormSetup::windowsLocaleNumbers_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<int>("number");
    // The number is the region part times 1024 plus the language part: 1 * 1024 + 9 = 1033 here, 2
    // * 1024 + 9 = 2057 for the United Kingdom.
    QTest::newRow("English (United States)")
        << QLocale(QLocale::English, QLocale::UnitedStates) << 1033;
    QTest::newRow("English (United Kingdom)")
        << QLocale(QLocale::English, QLocale::UnitedKingdom) << 2057;
    QTest::newRow("German (Germany)") << QLocale(QLocale::German, QLocale::Germany) << 1031;
    QTest::newRow("Japanese") << QLocale(QLocale::Japanese, QLocale::Japan) << 1041;
    QTest::newRow("Korean") << QLocale(QLocale::Korean, QLocale::SouthKorea) << 1042;
    QTest::newRow("Chinese (China)") << QLocale(QLocale::Chinese, QLocale::China) << 2052;
    QTest::newRow("Chinese (Taiwan)") << QLocale(QLocale::Chinese, QLocale::Taiwan) << 1028;
    QTest::newRow("Chinese (Hong Kong)") << QLocale(QLocale::Chinese, QLocale::HongKong) << 3076;
    QTest::newRow("Chinese (Singapore)") << QLocale(QLocale::Chinese, QLocale::Singapore) << 4100;
    QTest::newRow("Chinese (Macao)") << QLocale(QLocale::Chinese, QLocale::Macao) << 5124;
    // Naming the script must not change the result: 5 * 1024 + 4 = 5124, as in the row above.
    QTest::newRow("Chinese, traditional, Macao")
        << QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Macao) << 5124;
}

void tst_FormSetup::windowsLocaleNumbers() {
    QFETCH(QLocale, locale);
    QFETCH(int, number);
    QCOMPARE(WindowsLocaleNumber(locale), number);
}

void tst_FormSetup::setFormFontsReadsUserLocale() {
    // A default-constructed QLocale copies the current default, which is global to the program.
    const QLocale saved;
    QWidget form;
    auto* label = new QLabel(&form);
    QFont small = label->font();
    small.setPointSizeF(8);
    label->setFont(small);
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    SetFormFonts(&form);
    // Restored before the comparison, because a failing QCOMPARE returns at once and would leave
    // Japanese set for later tests.
    QLocale::setDefault(saved);
    QCOMPARE(label->font().pointSizeF(), 9.0);
}

void tst_FormSetup::postClickRunsLaterEvenForHiddenDisabledButtons() {
    QWidget form;
    auto* cmdPost = new QPushButton(&form);
    cmdPost->hide();
    // QAbstractButton::click() does nothing on a disabled button, so PostClick must deliver the
    // signal in another way.
    cmdPost->setEnabled(false);
    QStringList order;
    connect(cmdPost, &QPushButton::clicked, [&] { order << QStringLiteral("click"); });

    PostClick(cmdPost);
    form.show();
    // No event loop has run since PostClick, so this entry must come first; the click arrives only
    // while qWaitFor processes events.
    order << QStringLiteral("after load");
    QVERIFY(QTest::qWaitFor([&] { return order.size() == 2; }));
    QCOMPARE(order, (QStringList{QStringLiteral("after load"), QStringLiteral("click")}));
}

void tst_FormSetup::postClickOfDeletedButtonRunsNothing() {
    auto* form = new QWidget;
    auto* cmdOk = new QPushButton(form);
    bool clicked = false;
    connect(cmdOk, &QPushButton::clicked, [&] { clicked = true; });
    PostClick(cmdOk);
    // Deleting the form also deletes its child button while the click is still pending, and the
    // pending call must then come to nothing.
    delete form;
    // Runs the event loop for 20 ms so that a click wrongly kept would show up before the check.
    QTest::qWait(20);
    QVERIFY(!clicked);
}

QTEST_MAIN(tst_FormSetup)
#include "tst_FormSetup.moc"
