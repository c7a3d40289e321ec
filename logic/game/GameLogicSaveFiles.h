#pragma once

#include "core/MemoryStream.h"

#include <cstdint>
#include <memory>
#include <string>

namespace QN {
struct CFieldInfo;
class IStream;
}

// The game logic's files of a saved game: "WeatherHandler.bin",
// "GGLPlayerManager.bin" and "GGL.bin" in the save folder, each one object
// written by the binary serialiser (self-describing) through its field table.
namespace GGL {

inline constexpr const char* WeatherHandlerFileName = "WeatherHandler.bin";
inline constexpr const char* PlayerManagerFileName = "GGLPlayerManager.bin";
inline constexpr const char* GameLogicFileName = "GGL.bin";

// What "GGL.bin" holds of the game logic.
struct SGameLogicFlags {
    bool globalInvulnerability = false;
    bool weatherMachineEffectsActive = false;

    // "GlobalInvulnerability", "AreWeatherMachineEffectsActive".
    static const QN::CFieldInfo* GetFieldTable();
};

class CPlayerManager;
class CWeatherHandler;

// The content of the files, read into fresh objects that Load puts in place.
struct SGameLogicParts {
    SGameLogicParts();
    ~SGameLogicParts();
    SGameLogicParts(const SGameLogicParts&) = delete;
    SGameLogicParts& operator=(const SGameLogicParts&) = delete;

    std::unique_ptr<CWeatherHandler> weather;
    std::unique_ptr<CPlayerManager> players;
    SGameLogicFlags flags;
};

// The streams of the three files, in file order.
struct SGameLogicFiles {
    QN::IStream& weather;
    QN::IStream& players;
    QN::IStream& flags;
};

// Writes the parts, each as one segment, into the streams of their files;
// the player manager's statuses as objects with their class ids.
void WriteGameLogicParts(const CWeatherHandler& weather, const CPlayerManager& players, const SGameLogicFlags& flags,
                         const SGameLogicFiles& files);
// Reads the files' streams in file order into `parts`; false at the first
// damaged one, with a log line naming it (the stream's name). The player
// statuses are made anew through the class factory.
bool ReadGameLogicParts(const SGameLogicFiles& files, SGameLogicParts& parts);

// One file of a saved game held whole in memory; the stream's name is the
// file's path ("<folder>\<name>"), so a read error names the file.
class CSavePartFile final : public QN::CMemoryStream {
public:
    // Far above what eight players' parts take.
    static constexpr uint32_t MaxSize = 64u << 20;

    // Throws QN::CFileException (invalid) when the path would be too long.
    CSavePartFile(const char* folder, const char* name);

    const char* GetName() const override { return m_path.c_str(); }
    // Writes the bytes to the path with ".tmp" appended; an older file at the
    // path stays as it was. Throws QN::CFileException naming the file.
    void WriteTemporary() const;
    // Puts the temporary file in the place of the path in one step. Throws
    // QN::CFileException naming the file, which then stays as it was.
    void ReplaceWithTemporary() const;
    // Reads the whole file from the start; false, logged with the path, when
    // it is missing, cannot be read or is larger than MaxSize.
    bool Fetch();

private:
    std::string m_path;
};

}  // namespace GGL
