// The tables against what is made from them: the formats as the windows offer them and as
// the README lists them, and the agent classes as windows, bus activation files and help
// topics. A window that names a format the table does not hold, a format no window offers, or
// a class without its window, its activation file or its help page fails here.
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "AgentFactory.h"
#include "CommandForms.h"
#include "CommandWindowFixture.h"
#include "FormatTable.h"
#include "HelpIds.h"
#include "StringRes.h"
#include "ViewerForms.h"
#include "frmAppend.h"
#include "frmFileViewer.h"
#include "frmFind.h"
#include "frmImport.h"
#include "frmOutputTo.h"
#include "frmUnits.h"

using namespace tervane;

namespace {

// A string_view need not end in a null character, so the size is passed along with the data.
QString Label(const FileFormat& format) {
    return QString::fromUtf8(format.label.data(), format.label.size());
}

QStringList Extensions(const FileFormat& format) {
    QStringList extensions;
    for (const auto& names : {format.extensions, format.aliases}) {
        for (const std::string_view e : names) {
            extensions << QString::fromUtf8(e.data(), e.size());
        }
    }
    return extensions;
}

}  // namespace

class tst_Tables : public test::CommandWindowFixture {
    Q_OBJECT
private slots:
    // The viewer's forms are registered on top of what the fixture sets up, so that Start can also
    // open Tervane.FileViewer. SetUpServices comes first here, and cleanup undoes it after each
    // test.
    void init() {
        SetUpServices();
        const FormFactories viewer = ViewerForms();
        for (auto it = viewer.begin(); it != viewer.end(); ++it) {
            RegisterForm(it.key(), it.value());
        }
    }
    void cleanup() { TearDownServices(); }

    void windowsOfferExactlyTheTable();
    void readmeTableListsTheTable();
    void everyListOfFormatsListsTheTable();
    void theErrorPagesListEveryErrorNumberTheCodeRaises();
    void everyAgentClassHasItsWindowServiceAndHelp();
    void commandWindowsGrowWithTheirPaths();
    void windowTextsFromTheLibrariesUnclippedWithOwnMnemonics_data();
    void windowTextsFromTheLibrariesUnclippedWithOwnMnemonics();

private:
    // The cast is unchecked, so Form must be the window class that belongs to progId. Sending the
    // posted events delivers what is already queued but does not wait for later events, which is
    // why callers that need the window on screen still wait for isVisible.
    template <class Form>
    Form* Start(const char* progId) {
        agent = CreateAgent(QString::fromLatin1(progId));
        host->CompleteLater(agent);
        agent->Initialize(host, QString());
        auto* form = static_cast<Form*>(agent->Form());
        QCoreApplication::sendPostedEvents();
        return form;
    }
    // Every entry a window offered: "NC/NCC (*.nc;*.ncc)" and the like.
    QStringList entries_;
    // A filter is a run of name and pattern pairs parted by bars. "NC (*.nc)|*.nc|All (*)|*"
    // splits into four pieces, and the loop takes pieces 0 and 2, the names. A last piece without
    // a partner is ignored. Clearing the requests keeps the next call from adding the same entries
    // again.
    void TakeFilters() {
        for (const FileDialogRequest& request : fileDialogs.requests) {
            const QStringList pieces = request.filter.split(u'|');
            for (qsizetype i = 0; i + 1 < pieces.size(); i += 2) {
                entries_ << pieces[i];
            }
        }
        fileDialogs.requests.clear();
    }
};

void tst_Tables::windowsOfferExactlyTheTable() {
    // No answer holds a path: the test needs only the filters recorded in the requests, not a
    // chosen file.
    fileDialogs.answers = {std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                           std::nullopt, std::nullopt, std::nullopt};

    auto* outputTo = Start<frmOutputTo>("Tervane.OutputTo");
    QVERIFY(QTest::qWaitFor([&] { return outputTo->isVisible(); }));
    // The list box offers formats too, in the same "Name (*.a;*.b)" form as the dialog filters, so
    // its rows go through the same checks below. Each row must also have a tool tip.
    for (int row = 0; row < outputTo->lstFormat->count(); ++row) {
        entries_ << outputTo->lstFormat->item(row)->text();
        QVERIFY2(!outputTo->lstFormat->item(row)->toolTip().isEmpty(),
                 qPrintable(outputTo->lstFormat->item(row)->text()));
    }
    QTest::mouseDClick(outputTo->txtInput, Qt::LeftButton);
    QTest::mouseDClick(outputTo->txtOutput, Qt::LeftButton);
    TakeFilters();
    EndAgent();

    auto* merge = Start<frmAppend>("Tervane.Merge");
    QVERIFY(QTest::qWaitFor([&] { return merge->isVisible(); }));
    QTest::mouseDClick(merge->txtFileA, Qt::LeftButton);
    QTest::mouseDClick(merge->txtFileC, Qt::LeftButton);
    TakeFilters();
    EndAgent();

    auto* import = Start<frmImport>("Tervane.Import");
    QVERIFY(QTest::qWaitFor([&] { return import->isVisible(); }));
    QTest::mouseDClick(import->txtImportFile, Qt::LeftButton);
    TakeFilters();
    EndAgent();

    auto* viewer = Start<frmFileViewer>("Tervane.FileViewer");
    viewer->mnuFOpen_Click();
    TakeFilters();
    EndAgent();

    // This is a list with repeats, so a format offered by several windows counts several times
    // here; the sets below drop the repeats.
    QVERIFY(entries_.size() > 20);
    // "Name (*.a;*.b)": the name is the format's label, or for a format of several
    // extensions, one extension's own entry in capitals.
    const QRegularExpression entry(QStringLiteral(R"(^(.+) \((\*\.\w+(?:;\*\.\w+)*)\)$)"));
    QSet<QString> offered;
    for (const QString& text : entries_) {
        if (text.endsWith(QLatin1String(" (*)"))) {
            continue;  // every file: no format of its own
        }
        const QRegularExpressionMatch m = entry.match(text);
        QVERIFY2(m.hasMatch(), qPrintable(text));
        const QStringList patterns = m.captured(2).split(u';');
        // Cutting two characters turns "*.nc" into "nc". The first pattern picks the format, and
        // the loop below then requires every other pattern of the entry to lead to that same one.
        const FileFormat* format = FindFormat(patterns[0].mid(2).toStdString());
        QVERIFY2(format, qPrintable(text + QStringLiteral(": no format of the table")));
        QStringList names{Label(*format)};
        // The extension's name replaces the label instead of joining it. If a format has the
        // extensions nc and ncc, the entry "(*.nc)" must be called "NC", and the full label is
        // accepted only where more than one pattern is listed.
        if (format->extensions.size() > 1 && patterns.size() == 1) {
            names = {patterns[0].mid(2).toUpper()};
        }
        QVERIFY2(names.contains(m.captured(1)), qPrintable(text));
        for (const QString& pattern : patterns) {
            // Compares pointers, so the extension must lead to the same table entry, not merely to
            // one with an equal label.
            QCOMPARE(FindFormat(pattern.mid(2).toStdString()), format);
            offered << pattern.mid(2);
        }
    }
    QSet<QString> table;
    for (const FileFormat* format : Formats()) {
        for (const QString& e : Extensions(*format)) {
            table << e;
        }
    }
    // Equal sets prove both directions: no extension of the table is missing from the windows, and
    // none is offered that the table lacks.
    QCOMPARE(offered, table);
}

void tst_Tables::readmeTableListsTheTable() {
    std::ifstream in(TERVANE_SOURCE_DIR "/README.md");
    QVERIFY(in.good());
    std::stringstream text;
    text << in.rdbuf();
    const QStringList lines = QString::fromStdString(text.str()).split(u'\n');
    // Gives the first line that starts a table with a Format column, or -1 if the README has none.
    const qsizetype header =
        lines.indexOf(QRegularExpression(QStringLiteral(R"(^\| Format \|.*)")));
    QVERIFY(header >= 0);
    QStringList rows;
    // Two lines are skipped, the header and the rule beneath it. The table ends at the first line
    // that does not start with a bar, or at the end of the text.
    for (qsizetype i = header + 2; i < lines.size() && lines[i].startsWith(u'|'); ++i) {
        // The leading bar makes cells[0] empty, so the label is in cells[1] and the extensions in
        // cells[2]. A row "| NC/NCC | `nc`, `ncc` |" becomes "NC/NCC nc, ncc" once trimmed and
        // freed of backquotes.
        const QStringList cells = lines[i].split(u'|');
        rows << cells[1].trimmed() + u' ' + cells[2].trimmed().remove(u'`');
    }
    QStringList expected;
    for (const FileFormat* format : Formats()) {
        expected << Label(*format) + u' ' + Extensions(*format).join(QStringLiteral(", "));
    }
    // Lists are compared, not sets, so the README must also keep the order of the table, for the
    // formats and for the extensions within each.
    QCOMPARE(rows, expected);
}

// What users read about the formats besides the README: the help page of formats in both
// languages (a row a format, its label and extensions) and the manual pages' lists of
// extensions hold every format of the table and no other.
void tst_Tables::everyListOfFormatsListsTheTable() {
    const auto read = [](const char* path) {
        std::ifstream in(std::string(TERVANE_SOURCE_DIR) + "/" + path);
        std::stringstream text;
        text << in.rdbuf();
        return QString::fromStdString(text.str());
    };
    QStringList expected, extensions;
    for (const FileFormat* format : Formats()) {
        expected << Label(*format) + u' ' + Extensions(*format).join(QStringLiteral(", "));
        extensions << Extensions(*format);
    }
    for (const char* page : {"help/ENU/formats.html", "help/DEU/formats.html"}) {
        QStringList rows;
        const QRegularExpression row(QStringLiteral("<tr><td>([^<]+)</td><td>([^<]+)</td>"));
        for (const auto& m : row.globalMatch(read(page))) {
            rows << m.captured(1) + u' ' + m.captured(2);
        }
        QVERIFY2(rows == expected, qPrintable(QLatin1String(page) + QStringLiteral(": ") +
                                              rows.join(QStringLiteral("; "))));
    }
    // The host's page lists the extensions in parentheses; the converter's in bold.
    const QRegularExpression hostList(QStringLiteral(R"(\(((?:[a-z]+, )+[a-z]+)\)\.)"));
    const QRegularExpressionMatch hostPage = hostList.match(read("docs/tervane-host.1"));
    QVERIFY(hostPage.hasMatch());
    QCOMPARE(hostPage.captured(1).split(QStringLiteral(", ")), extensions);
    QStringList bold;
    const QString convert = read("docs/tervane-convert.1");
    const qsizetype from = convert.indexOf(QStringLiteral("The formats follow"));
    const QString sentence =
        convert.mid(from, convert.indexOf(QStringLiteral("lists them"), from) - from);
    for (const auto& m :
         QRegularExpression(QStringLiteral(R"(\\fB([a-z]+)\\fR)")).globalMatch(sentence)) {
        bold << m.captured(1);
    }
    QCOMPARE(bold, extensions);
    // The package's description names every format, in one sentence.
    std::ifstream in(TERVANE_BUILD_DIR "/CPackConfig.cmake");
    std::stringstream cpack;
    cpack << in.rdbuf();
    const QRegularExpressionMatch description =
        QRegularExpression(QStringLiteral("set\\(CPACK_PACKAGE_DESCRIPTION \"([^\"]*)\"\\)"))
            .match(QString::fromStdString(cpack.str()));
    QVERIFY(description.hasMatch());
    QVERIFY2(!description.captured(1).contains(u';'), qPrintable(description.captured(1)));
    for (const FileFormat* format : Formats()) {
        QVERIFY2(description.captured(1).contains(Label(*format)), qPrintable(Label(*format)));
    }
}

// The help's table of error numbers in both languages holds exactly the numbers the code can
// raise: its named error numbers, the numbers it raises as they stand, the system errors it
// names, and those it has a text for.
void tst_Tables::theErrorPagesListEveryErrorNumberTheCodeRaises() {
    QSet<int> raised;
    const QRegularExpression named(QStringLiteral(R"(kErr\w+\s*=\s*(\d+)[,;])"));
    const QRegularExpression literal(QStringLiteral(R"((?:RaisedError|HostError)\{(\d+),)"));
    const QRegularExpression system(QStringLiteral(R"((?:FileError\{|ErrorOf\()(E[A-Z]+),)"));
    const QHash<QString, int> errnos = {{QStringLiteral("EBUSY"), EBUSY},
                                        {QStringLiteral("ENOMEM"), ENOMEM}};
    for (const char* folder : {"formats", "support", "agents", "commands", "viewer", "host"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(
                 std::filesystem::path(TERVANE_SOURCE_DIR) / folder)) {
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            const QString code = QString::fromStdString(text.str());
            for (const QRegularExpression* re : {&named, &literal}) {
                for (const auto& m : re->globalMatch(code)) {
                    raised << m.captured(1).toInt();
                }
            }
            for (const auto& m : system.globalMatch(code)) {
                QVERIFY2(errnos.contains(m.captured(1)), qPrintable(m.captured(1)));
                raised << errnos.value(m.captured(1));
            }
        }
    }
    const test::LanguageScope english;  // the system errors with a text of their own
    for (int e = 1; e < 256; ++e) {
        if (!SystemErrorText(e).isNull()) {
            raised << e;
        }
    }
    QVERIFY(raised.contains(1001) && raised.contains(5001) && raised.contains(28));
    QList<int> expected = raised.values();
    std::sort(expected.begin(), expected.end());
    for (const char* page : {"help/ENU/errors.html", "help/DEU/errors.html"}) {
        std::ifstream in(std::string(TERVANE_SOURCE_DIR) + "/" + page);
        std::stringstream text;
        text << in.rdbuf();
        QList<int> rows;
        for (const auto& m : QRegularExpression(QStringLiteral("<tr><td>(\\d+)</td>"))
                                 .globalMatch(QString::fromStdString(text.str()))) {
            rows << m.captured(1).toInt();
        }
        QCOMPARE(rows, expected);
    }
}

void tst_Tables::everyAgentClassHasItsWindowServiceAndHelp() {
    QStringList classes, progIds;
    for (const AgentClass& c : AgentClasses()) {
        classes << c.className;
        progIds << c.progId + QStringLiteral(".service");
    }
    // The command and viewer forms together must cover the agent classes exactly. Both name lists
    // are sorted first, so the order of registration does not matter.
    FormFactories forms = CommandForms();
    forms.insert(ViewerForms());
    QStringList windows = forms.keys();
    windows.sort();
    classes.sort();
    QCOMPARE(windows, classes);
    // A form for a class name that is not among the agent classes must be refused with an
    // exception.
    QVERIFY_THROWS_EXCEPTION(
        std::invalid_argument,
        RegisterForm(QStringLiteral("Nothing"), [](const Services&) { return nullptr; }));

    // The directory lists its files by name, so progIds is sorted before the comparison. A
    // leftover activation file of a class that no longer exists fails here just as a missing one
    // does.
    QStringList activationFiles = QDir(QStringLiteral(TERVANE_BUILD_DIR "/dbus-1/services"))
                                      .entryList({QStringLiteral("*.service")}, QDir::Files);
    progIds.sort();
    QCOMPARE(activationFiles, progIds);

    // The help project maps every class's topic to a page.
    QFile project(QStringLiteral(TERVANE_BUILD_DIR "/help/ENU/ENU.hhp"));
    // Text mode turns "\r\n" into "\n", which the pattern below needs, as it ends in a bare line
    // feed.
    QVERIFY(project.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString text = QString::fromUtf8(project.readAll());
    for (const AgentClass& c : AgentClasses()) {
        // Classes without a topic are passed over. For the others, the line feed right after the
        // number keeps topic 10 from being found in a line that defines topic 100.
        if (c.helpTopic != help::kNoTopic) {
            QVERIFY2(text.contains(QRegularExpression(
                         QStringLiteral("#define IDH_\\w+ %1\n").arg(c.helpTopic))),
                     qPrintable(c.className));
        }
    }
}

// The designed size is the smallest; a wider window widens the path boxes and keeps the buttons
// at its right edge.
void tst_Tables::commandWindowsGrowWithTheirPaths() {
    // The checks inside return from this lambda only, so after a failure the test goes on to the
    // next window, with the failure recorded. Widths and the button's position must be taken
    // before the resize, as they are the base for the comparison.
    const auto check = [](CommandWindow* form, QList<QLineEdit*> boxes) {
        const QSize designed = form->size();
        QCOMPARE(form->minimumSize(), designed);
        QList<int> widths;
        for (const QLineEdit* box : boxes) {
            widths << box->width();
        }
        const int okLeft = form->cmdOk->x();
        form->resize(designed.width() + 200, designed.height());
        for (qsizetype i = 0; i < boxes.size(); ++i) {
            // Each box takes the whole 200 pixels, not a share of them, even in the merge window
            // with its three boxes.
            QCOMPARE(boxes[i]->width(), widths[i] + 200);
        }
        QCOMPARE(form->cmdOk->x(), okLeft + 200);
        QVERIFY(form->cmdOk->geometry().right() < form->width());
    };
    auto* outputTo = Start<frmOutputTo>("Tervane.OutputTo");
    check(outputTo, {outputTo->txtInput, outputTo->txtOutput});
    EndAgent();
    auto* merge = Start<frmAppend>("Tervane.Merge");
    check(merge, {merge->txtFileA, merge->txtFileB, merge->txtFileC});
    EndAgent();
    auto* import = Start<frmImport>("Tervane.Import");
    check(import, {import->txtImportFile});
    EndAgent();
}

namespace {

// The text a control shows, and how wide it needs to be for it.
struct Shown {
    QString text;
    // Zero can never exceed a control's width, so it switches the clipping check off for that
    // control.
    int needed = 0;
};

// Returns nothing for kinds of control not listed here, such as line edits, and the caller skips
// them. The ampersands are taken out of a copy before measuring, since a mnemonic's mark takes no
// room on screen. Check boxes and radio buttons add 20 pixels and push buttons 8 to the width of
// the text.
std::optional<Shown> ShownText(const QWidget* w) {
    const QFontMetrics metrics(w->font());
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
        return Shown{label->text(), metrics.horizontalAdvance(QString(label->text()).remove(u'&'))};
    }
    if (const auto* check = qobject_cast<const QCheckBox*>(w)) {
        // The box and its gap come before the text.
        return Shown{check->text(),
                     metrics.horizontalAdvance(QString(check->text()).remove(u'&')) + 20};
    }
    if (const auto* radio = qobject_cast<const QRadioButton*>(w)) {
        return Shown{radio->text(),
                     metrics.horizontalAdvance(QString(radio->text()).remove(u'&')) + 20};
    }
    if (const auto* button = qobject_cast<const QPushButton*>(w)) {
        return Shown{button->text(),
                     metrics.horizontalAdvance(QString(button->text()).remove(u'&')) + 8};
    }
    if (const auto* frame = qobject_cast<const QGroupBox*>(w)) {
        return Shown{frame->title(), 0};  // a frame's title is not clipped by its controls
    }
    return std::nullopt;
}

// The mnemonic letter of a text, or 0.
QChar Mnemonic(const QString& text) {
    // Stopping one short of the end keeps text[i + 1] valid, so a lone ampersand at the end counts
    // for nothing. In "Save && &Close" the doubled pair is a literal ampersand and is jumped over
    // as a whole, and the next one gives 'c'. Lower case makes "&C" and "&c" clash.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == u'&') {
            if (text[i + 1] != u'&') {
                return text[i + 1].toLower();
            }
            ++i;
        }
    }
    return QChar();
}

}  // namespace

// Every window in English, German and the pseudo-language: every text of a control comes from
// the libraries (the pseudo-language brackets them all), no two controls share a mnemonic, no
// label or button is narrower than its text, and none covers another or leaves its frame.
void tst_Tables::windowTextsFromTheLibrariesUnclippedWithOwnMnemonics_data() {
    // QFETCH looks this column up by name and type, so both must agree with the test function.
    QTest::addColumn<int>("language");
    QTest::newRow("English") << 1033;
    QTest::newRow("German") << 1031;
    QTest::newRow("pseudo-language") << -1;
}

void tst_Tables::windowTextsFromTheLibrariesUnclippedWithOwnMnemonics() {
    QFETCH(int, language);
    // Set before any agent starts, because the agent receives the host in Initialize and its
    // window is made after that.
    host->language = language;
    // Faults are collected and checked once at the end, so one run lists all of them for a
    // language instead of stopping at the first.
    QStringList faults;
    // Goes through all descendants of one window. The mnemonic table is made anew for each call,
    // so two windows may use the same letter.
    const auto look = [&](QWidget* window, const QString& name) {
        QHash<QChar, QString> mnemonics;
        for (QWidget* w : window->findChildren<QWidget*>()) {
            // Asks whether the control would show if the window did, so hidden controls are
            // skipped even when the window itself is not yet on screen.
            if (!w->isVisibleTo(window)) {
                continue;
            }
            const std::optional<Shown> shown = ShownText(w);
            if (!shown || shown->text.isEmpty()) {
                continue;
            }
            const QString where =
                name + u'.' + w->objectName() + QStringLiteral(" \"") + shown->text + u'"';
            // In the pseudo-language a text from the libraries starts with a bracket. Controls
            // that rightly show something else, such as a file name, are marked with the
            // outsideText property by the test.
            if (language == -1 && !shown->text.startsWith(u'[') &&
                !w->property("outsideText").toBool()) {
                faults << where + QStringLiteral(": not from the libraries");
            }
            if (shown->needed > w->width()) {
                faults
                    << where +
                           QStringLiteral(": %1 pixels for %2").arg(w->width()).arg(shown->needed);
            }
            // A control that grew for its text must not cover another or leave its frame.
            const QWidget* parent = w->parentWidget();
            if (!parent->rect().contains(w->geometry())) {
                faults << where + QStringLiteral(": outside its frame");
            }
            // Only siblings are compared, since a control always lies over its own parent. The
            // other one needs no text, so a label running into a line edit is caught too. Two
            // overlapping controls that both have text are reported twice, once from each side.
            for (const QWidget* other :
                 parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (other != w && other->isVisibleTo(window) &&
                    other->geometry().intersects(w->geometry())) {
                    faults << where + QStringLiteral(": covers a ") +
                                  other->metaObject()->className();
                }
            }
            // The lookup comes before the store, so the message names the control that claimed the
            // letter earlier.
            if (const QChar key = Mnemonic(shown->text); !key.isNull()) {
                if (mnemonics.contains(key)) {
                    faults << where + QStringLiteral(": Alt+%1 also ").arg(key) + mnemonics[key];
                }
                mnemonics[key] = shown->text;
            }
        }
    };
    auto* outputTo = Start<frmOutputTo>("Tervane.OutputTo");
    QVERIFY(QTest::qWaitFor([&] { return outputTo->isVisible(); }));
    look(outputTo, QStringLiteral("OutputTo"));
    {
        // Asked while a command runs, in its language.
        frmUnits question(true, QStringLiteral("/data/part.csv"));
        question.fraUnits->setProperty("outsideText", true);  // the file's name
        question.show();
        look(&question, QStringLiteral("Units"));
    }
    EndAgent();
    auto* merge = Start<frmAppend>("Tervane.Merge");
    QVERIFY(QTest::qWaitFor([&] { return merge->isVisible(); }));
    look(merge, QStringLiteral("Merge"));
    EndAgent();
    auto* import = Start<frmImport>("Tervane.Import");
    QVERIFY(QTest::qWaitFor([&] { return import->isVisible(); }));
    look(import, QStringLiteral("Import"));
    EndAgent();
    auto* viewer = Start<frmFileViewer>("Tervane.FileViewer");
    // The find window is opened from the viewer, so it is deleted before EndAgent closes the
    // viewer's agent.
    frmFind* find = frmFind::Start(viewer);
    look(find, QStringLiteral("Find"));
    delete find;
    EndAgent();
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
}

// Supplies main with the application object that widgets need. The moc output is included after it
// because the Q_OBJECT class is declared in a source file, not in a header.
QTEST_MAIN(tst_Tables)
#include "tst_Tables.moc"
