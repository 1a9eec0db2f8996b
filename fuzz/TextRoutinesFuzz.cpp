// Any text given to the field routines of the line formats gives fields or a refusal.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Cadl.h"
#include "Iges.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto fields = tervane::SplitFields(text, size > 0 && data[0] == ';' ? ";" : ",");
    if (fields.empty()) {
        __builtin_trap();  // always one field more than delimiters
    }
    double x = 0, y = 0, z = 0;
    (void)tervane::ParseXYZ(text, x, y, z);
    if (tervane::ParseCadlPoint(text, x, y, z) && text.find(',') == std::string_view::npos) {
        __builtin_trap();  // a point needs a list
    }
    return 0;
}
