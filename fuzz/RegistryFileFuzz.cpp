// Any bytes given to the settings parser give a settings file or a RegistryParseError.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "RegistryFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const auto file = tervane::RegistryFile::Parse(
            std::string_view(reinterpret_cast<const char*>(data), size));
        (void)file.Value("HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvath\\Common", "DefaultLanguage");
        (void)file.HasKey("HKEY_LOCAL_MACHINE\\SOFTWARE");
    } catch (const tervane::RegistryParseError&) {
    }
    return 0;
}
