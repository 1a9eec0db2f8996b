// Every text a window or reader asks for by name has a text of its own.
#include <gtest/gtest.h>

#include "StringRes.h"
#include "TextIds.h"

namespace tervane {
namespace {

TEST(Texts, EveryNamedIdentifierHasItsOwnText) {
    ResetStrings();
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
    ReleaseStrings();
}

TEST(Texts, MissingIdentifierGivesItsBlockText) {
    ResetStrings();
    EXPECT_EQ(GetResString(124999), QStringLiteral("Text 124999 is missing."));
    ReleaseStrings();
    EXPECT_EQ(GetResString(ids::kButtonOk), QString());
}

}  // namespace
}  // namespace tervane
