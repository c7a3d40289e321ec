// "GDB.bin", the options database: loaded from a scratch file as the program loads it; a
// file that loads is saved again, and that loads and saves to the same bytes.
#include "Main/GDB.h"
#include "Main/GDBFile.h"
#include "support/FuzzSupport.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string ReadWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path path = QnFuzz::WriteScratch("GDB.bin", data, size);
    GDB::CList options;
    options.SetValueByPath("Config\\Sound\\MusicVolume", 0.5f);
    if (!GDB::LoadFile(options, path.c_str())) {
        return 0;
    }
    const std::filesystem::path saved = QnFuzz::ScratchFolder() / "Saved.bin";
    const std::filesystem::path savedAgain = QnFuzz::ScratchFolder() / "SavedAgain.bin";
    if (!GDB::SaveFile(options, saved.c_str())) {
        QnFuzz::Violated("options that loaded cannot be saved");
    }
    GDB::CList reloaded;
    if (!GDB::LoadFile(reloaded, saved.c_str()) || !GDB::SaveFile(reloaded, savedAgain.c_str())) {
        QnFuzz::Violated("saved options do not load back");
    }
    if (ReadWhole(saved) != ReadWhole(savedAgain)) {
        QnFuzz::Violated("options loaded back save differently");
    }
    return 0;
}
