// Any bytes given to the language library reader give a string table or a PeError.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "PeStrings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const auto strings =
            tervane::PeStrings::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
        (void)strings.String(112050);
    } catch (const tervane::PeError&) {
    }
    return 0;
}
