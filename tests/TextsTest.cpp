// Every text a window or reader asks for by name has a text of its own.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tervane
