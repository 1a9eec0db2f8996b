// The real file dialog as the commands configure it: filters, the entry shown first, the
// folder and name preset, and patterns that match in any letter case.
#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "FileDialogs.h"
#include "Texts.h"

using namespace tervane;

class tst_FileDialogs : public QObject {
    Q_OBJECT
private slots:
    void filtersInQtsForm();
    void openDialogShowsFilesOfAnyCase();
    void saveDialogPresetsNameEntryAndOverwriteQuestion();
    void qtsDialogsSpeakTheHostsLanguage();
};

void tst_FileDialogs::filtersInQtsForm() {
    // The input alternates label and patterns between bars, with semicolons inside a pattern list.
    // Qt wants one string per filter with the patterns in parentheses, parted by spaces, so "NCC
    // (*.nc;*.ncc)|*.nc;*.ncc" has to become "NCC (*.nc *.ncc)".
    QCOMPARE(NameFilters(QStringLiteral("CSV (*.csv)|*.csv|NCC (*.nc;*.ncc)|*.nc;*.ncc")),
             (QStringList{QStringLiteral("CSV (*.csv)"), QStringLiteral("NCC (*.nc *.ncc)")}));
    // A label without parentheses must gain its pattern, because Qt reads the patterns from there.
    QCOMPARE(NameFilters(QStringLiteral("All|*")), QStringList{QStringLiteral("All (*)")});
    QVERIFY(NameFilters(QString()).isEmpty());
}

void tst_FileDialogs::openDialogShowsFilesOfAnyCase() {
    QTemporaryDir dir;
    // Two files differ in the letter case of their extension and must both pass "*.csv"; the third
    // must be filtered out.
    for (const char* name : {"PART1.CSV", "part2.csv", "notes.txt"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    FileDialogRequest request;
    request.filter = QStringLiteral("CSV (*.csv)|*.csv|IGES (*.igs)|*.igs");
    request.flags = kFileMustExist | kHideReadOnly;
    request.folder = dir.path();
    QFileDialog dialog;
    ConfigureFileDialog(dialog, request);
    QCOMPARE(dialog.fileMode(), QFileDialog::ExistingFile);
    QCOMPARE(dialog.directory().path(), dir.path());
    dialog.show();
    // The lookup relies on the object name Qt gives the list in its widget-based dialog, so a null
    // result ends the test here.
    auto* view = dialog.findChild<QAbstractItemView*>(QStringLiteral("listView"));
    QVERIFY(view);
    QStringList shown;
    // Qt's file system model fills in the background, so each poll reads the root and its rows
    // afresh until two of the three files remain.
    QVERIFY(QTest::qWaitFor([&] {
        shown.clear();
        const QModelIndex root = view->rootIndex();
        for (int r = 0; r < view->model()->rowCount(root); ++r) {
            shown << view->model()->index(r, 0, root).data().toString();
        }
        // Upper case sorts before lower case here, so the expected order does not depend on the
        // view's own sorting.
        shown.sort();
        return shown.size() == 2;
    }));
    QCOMPARE(shown, (QStringList{QStringLiteral("PART1.CSV"), QStringLiteral("part2.csv")}));
}

void tst_FileDialogs::saveDialogPresetsNameEntryAndOverwriteQuestion() {
    QTemporaryDir dir;
    FileDialogRequest request;
    request.save = true;
    request.filter = QStringLiteral("CSV (*.csv)|*.csv|NCC (*.nc)|*.nc|NCC (*.ncc)|*.ncc");
    // The index counts from 1: entry 3 is "NCC (*.ncc)", the filter expected to be selected below.
    request.filterIndex = 3;
    request.flags = kOverwritePrompt | kHideReadOnly;
    // A full path has to end up as both the dialog's folder and its preset name.
    request.fileName = dir.filePath(QStringLiteral("out.ncc"));
    QFileDialog dialog;
    ConfigureFileDialog(dialog, request);
    QCOMPARE(dialog.acceptMode(), QFileDialog::AcceptSave);
    QVERIFY(!dialog.testOption(QFileDialog::DontConfirmOverwrite));
    QCOMPARE(dialog.selectedNameFilter(), QStringLiteral("NCC (*.ncc)"));
    QCOMPARE(dialog.directory().path(), dir.path());
    QCOMPARE(dialog.selectedFiles().value(0), dir.filePath(QStringLiteral("out.ncc")));
    // The same dialog is configured a second time without kOverwritePrompt, so the option must
    // follow the flags of the latest request.
    request.flags = kHideReadOnly;
    ConfigureFileDialog(dialog, request);
    QVERIFY(dialog.testOption(QFileDialog::DontConfirmOverwrite));
}

// Qt's own dialogs take Qt's translations of the language chosen: German for German and
// Austrian German hosts, English again after.
void tst_FileDialogs::qtsDialogsSpeakTheHostsLanguage() {
    // Each call builds a new dialog, so its button text is made under the language then in force.
    // A missing button gives an empty string, which fails the comparison instead of dereferencing
    // null.
    const auto cancelText = [] {
        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        const auto* buttons = dialog.findChild<QDialogButtonBox*>();
        return buttons && buttons->button(QDialogButtonBox::Cancel)
                   ? buttons->button(QDialogButtonBox::Cancel)->text()
                   : QString();
    };
    for (const int32_t language : {1031, 3079}) {
        const test::LanguageScope german(language);
        QCOMPARE(cancelText(), QStringLiteral("Abbrechen"));
    }
    const test::LanguageScope english(1033);
    QCOMPARE(cancelText(), QStringLiteral("Cancel"));
}

QTEST_MAIN(tst_FileDialogs)
#include "tst_FileDialogs.moc"
