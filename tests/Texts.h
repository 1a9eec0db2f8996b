// The texts of the language libraries as an agent of a given language sees them.
#pragma once

#include <QString>

#include <cstdint>

#include "StringRes.h"

namespace tervane::test {

// Uses the string service in `language` for the lifetime of the object, as an agent does.
class LanguageScope {
public:
    explicit LanguageScope(int32_t language = 1033) {
        ResetStrings();
        SetLanguage(language);
    }
    ~LanguageScope() { ReleaseStrings(); }
    LanguageScope(const LanguageScope&) = delete;
    LanguageScope& operator=(const LanguageScope&) = delete;
};

inline QString TextOf(int32_t id, int32_t language = 1033) {
    const LanguageScope scope(language);
    return GetResString(id);
}

}  // namespace tervane::test
