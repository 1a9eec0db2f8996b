/*
 * Yields one broken-down time for file headers, from a pinned second count if the environment
 * gives a usable one, otherwise from the clock.
 */
#include "FileTime.h"

#include <charconv>
#include <cstdlib>
#include <string_view>
#include <system_error>

namespace tervane {

std::tm FileTime() {
    std::tm time{};
    if (const char* pinned = std::getenv("SOURCE_DATE_EPOCH"); pinned && *pinned) {
        const std::string_view text(pinned);
        long long seconds = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
        // The whole text must parse, so "12x", "-5" or an overflowing number is passed over
        // without a report.
        if (error == std::errc() && end == text.data() + text.size() && seconds >= 0) {
            const auto when = static_cast<std::time_t>(seconds);
            gmtime_r(&when, &time);
            return time;
        }
    }
    const std::time_t now = std::time(nullptr);
    localtime_r(&now, &time);
    return time;
}

}  // namespace tervane
