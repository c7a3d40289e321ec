// libFuzzer harness: the bytes read as "AutoUpdate.ini" beside the program,
// whose "UseAutoUpdate" decides whether the menu offers the update tool.
#include "Main/Services/FrameworkScriptTables.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Framework::ReadAutoUpdateSetting(text);
    return 0;
}
