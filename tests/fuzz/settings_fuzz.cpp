// Any text as a settings file: reading it never fails but by telling why, and what it
// reads, written out and read again, comes back the same, every byte of every text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "settings/settings_ini.h"

namespace {

constexpr int32_t kRates[] = {300, 9600, 115200, 2000000};

void require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const settings::ParsedSettings read = settings::parseSettings(text, kRates, 4);
    if (!read.valid) {
        require(read.problem.rfind("line ", 0) == 0);
        return 0;
    }
    const std::string written = settings::settingsText(read.settings);
    const settings::ParsedSettings again = settings::parseSettings(written, kRates, 4);
    require(again.valid);
    require(again.settings == read.settings);
    require(settings::settingsText(again.settings) == written);
    return 0;
}
