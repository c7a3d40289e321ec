#pragma once

#include <cstdint>
#include <string>

namespace QN {
struct CFieldInfo;
}

// The framework's own part files of a saved game, each one segment of the
// binary object stream (self-describing, objects inline).
namespace GK3VTools {

// "SoundData.bin": the music that played (empty: none) and its volume.
struct CSoundData {
    std::string music;
    int32_t volume = 0;

    // "Music", "Volume".
    static const QN::CFieldInfo* GetFieldTable();
};

// Largest part file of the framework's that is read.
constexpr uint32_t MaxFrameworkPartSize = 1u << 20;

// Writes "<folder>\<name>"; throws QN::CFileException when it cannot be written.
void WritePart(const std::string& folder, const char* name, const void* data, const QN::CFieldInfo* table);
// Reads it into `data`; false (logged) when it is too large or damaged. A
// missing or unreadable file throws QN::CFileException.
bool ReadPartOrThrow(const std::string& folder, const char* name, void* data, const QN::CFieldInfo* table);
// The same, logging a missing file and answering false.
bool ReadPart(const std::string& folder, const char* name, void* data, const QN::CFieldInfo* table);

}  // namespace GK3VTools
