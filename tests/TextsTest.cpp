// Every text a window or reader asks for by name has a text of its own.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

#include "ErrorTexts.h"
#include "FileErrors.h"
#include "StatusWindow.h"
#include "StringRes.h"
#include "TextIds.h"
#include "Texts.h"

namespace tervane {
namespace {

TEST(Texts, EveryNamedIdentifierHasItsOwnText) {
    const test::LanguageScope english;
    for (const int32_t id : ids::kAll) {
        SCOPED_TRACE(id);
        const QString text = GetResString(id);
        EXPECT_FALSE(text.isEmpty());
        EXPECT_NE(text, QStringLiteral("Error: Resource File Not Found"));
        if (id % 1000 != 0) {
            // A missing identifier would give its block's text with the number put in.
            EXPECT_NE(text, FormatResString(id / 1000 * 1000, {QString::number(id)}));
        }
    }
}

TEST(Texts, MissingIdentifierGivesItsBlockText) {
    {
        const test::LanguageScope english;
        EXPECT_EQ(GetResString(124999), QStringLiteral("Text 124999 is missing."));
    }
    EXPECT_EQ(GetResString(ids::kButtonOk), QString());
}

QSet<QString> PlaceholdersOf(const QString& text) {
    QSet<QString> found;
    for (const auto& m : QRegularExpression(QStringLiteral("%\\d+%")).globalMatch(text)) {
        found << m.captured(0);
    }
    return found;
}

// The readers' errors: the English library says what the code declares, every language has
// each text with the same values, and the pseudo-language brackets them.
TEST(Texts, EveryErrorTextIsInEveryLanguageWithItsValues) {
    for (const ids::ErrorTextEntry& entry : ids::kErrorTexts) {
        SCOPED_TRACE(entry.id);
        const QString english = QString::fromUtf8(entry.english);
        {
            const test::LanguageScope scope(1033);
            EXPECT_EQ(LibraryText(entry.id), english);
        }
        {
            const test::LanguageScope scope(1031);
            const QString german = LibraryText(entry.id);
            ASSERT_FALSE(german.isNull());
            EXPECT_NE(german, english);
            EXPECT_EQ(PlaceholdersOf(german), PlaceholdersOf(english)) << german.toStdString();
        }
        {
            const test::LanguageScope scope(-1);
            const QString pseudo = LibraryText(entry.id);
            EXPECT_TRUE(pseudo.startsWith(u'[') && pseudo.endsWith(u']')) << pseudo.toStdString();
        }
    }
}

// An error a reader raises reads in the operator's language, values and frame included; where
// the libraries have no text, or give a value that looks like a placeholder, nothing goes astray.
TEST(Texts, ReadersErrorsSpeakTheOperatorsLanguage) {
    const FileError error = FieldError(kErrNotANumber, "%1% abc", 7, "/data/scan.csv");
    EXPECT_EQ(error.description, "Not a number: \"%1% abc\" (line 7) in /data/scan.csv");
    QtFileUi ui;
    {
        const test::LanguageScope german(1031);
        EXPECT_EQ(Describe(ui, error), "Keine Zahl: \"%1% abc\" (Zeile 7) in /data/scan.csv");
        const FileError whole = ErrorOf(kErrNoPoint, Say(ids::kMsgDxfNoPoint, "/d/a.dxf"));
        EXPECT_EQ(Describe(ui, whole), "Keine POINT-Elemente im Modellbereich in /d/a.dxf");
        // An error without texts keeps its words.
        EXPECT_EQ(Describe(ui, FileError{kErrDamagedFile, "as it stands"}), "as it stands");
    }
    {
        const test::LanguageScope english(1033);
        EXPECT_EQ(Describe(ui, error), error.description);
    }
    // No library (the service not ready): the English the reader wrote.
    EXPECT_EQ(Describe(ui, error), error.description);
}

}  // namespace
}  // namespace tervane
