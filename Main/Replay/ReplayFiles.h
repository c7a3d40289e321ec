#pragma once

#include "Main/Replay/ReplaySystem.h"
#include "Main/StartOptions.h"

#include <cstdint>
#include <string>

// Replay file names, the game replay's header and the replay system's start-up.
namespace GK3VTools {

// The header of a game replay: the map identity through its field table.
class CMapDataHeader : public ECore::IReplayStreamExtension {
public:
    CMapDataHeader() = default;
    explicit CMapDataHeader(const CMapData& map) : m_map(map) {}

    void WriteHeader(QN::IStream* stream, QN::IBinarySerializer* serializer) override;
    bool ReadHeader(QN::IStream* stream, QN::IBinarySerializer* serializer) override;
    const CMapData& GetMap() const { return m_map; }
    void SetMap(const CMapData& map) { m_map = map; }

private:
    CMapData m_map;
};

// A local date and time.
struct CReplayTime {
    int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// "grp" for GUI replays, else "rpl".
const char* GetReplayExtension(bool gui);

// "<folder>\Replay_YYYY-MM-DD_hh-mm-ss.<rpl|grp>" at the local time. A name
// given before in this run or lying on disk gets "_2", "_3", ... in front of
// the extension, so two replays begun in one second keep both.
std::string MakeReplayFileName(const std::string& replayFolder, bool gui);
std::string MakeReplayFileName(const std::string& replayFolder, bool gui, const CReplayTime& time);

// A name holding "\" or "/" is a path taken as it is (empty when longer than
// 259 characters); a bare name lies in the replay folder (at most 1000 characters of it).
std::string ResolveReplayPath(const std::string& name, const std::string& replayFolder);

// Loads the replay into the manager of the index, its header into `header`;
// false (logged) when it cannot be read or there is no such manager.
bool ReadReplayHeader(const std::string& name, ECore::IReplayStreamExtension& header,
                      const std::string& replayFolder, int32_t managerIndex);

// Creates the replay system with managers 0 (game) and 1 (GUI); Destroy ends it.
void CreateReplaySystem();
void DestroyReplaySystem();
// Keeps the nine newest ".rpl" and the nine newest ".grp" files of the folder.
void PruneReplays(const std::string& replayFolder);

}  // namespace GK3VTools
