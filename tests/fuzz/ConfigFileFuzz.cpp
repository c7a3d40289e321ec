// Hostile "config.ini" files: the bytes become a file that the configuration
// reader parses whole. Every lookup afterwards must answer within its buffer
// and end it with a NUL; a section found must hold what the reader stored.
// Seeds: tests/fuzz/corpus/ConfigFile (made by tests/online/ConfigFileTest.cpp).
// Links qn_online (which brings the game's allocation hooks).
#include "online/ConfigFile.h"
#include "support/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

using QnFuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = QnFuzz::WriteScratch("config.ini", data, size).string();
    Check(ConfigFileOpen(path.c_str()));
    char buffer[16];
    std::memset(buffer, 'x', sizeof buffer);
    ConfigFileGetString("Servers", "RouterIP0", "", buffer, 8);
    Check(buffer[7] == '\0' && buffer[8] == 'x');
    ConfigFileGetValue("Servers", "RouterPort0", 40000);
    // A lookup by every key the file made finds it.
    clConfigFile file(path.c_str());
    for (const auto& section : file) {
        if (!section.second)
            continue;
        Check(std::strlen(section.second->GetName()) <= clSection::MaxNameLength);
        for (const auto& element : *section.second) {
            Check(element.first.size() <= clConfigFile::MaxKeyLength);
            Check(element.second && element.second->GetValue().size() <= clConfigFile::MaxValueLength);
            char value[clConfigFile::MaxValueLength + 1];
            Check(file.GetString(section.first.c_str(), element.first.c_str(), "", value, sizeof value));
        }
    }
    ConfigFileClose();
    return 0;
}
