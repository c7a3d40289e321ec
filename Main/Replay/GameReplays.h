#pragma once

#include "Main/Replay/ReplayFiles.h"
#include "Main/Services/GameModeServices.h"

namespace Framework {

// The game modes' view of the game replay manager (index 0 of the replay
// system): the map identity is the header. Does nothing while there is no
// replay system.
class CGameReplays : public IReplayManager {
public:
    bool IsPlayingBack() const override;
    void BeginTurn() override;
    QN::IPostEvent* CreateHandler(QN::IPostEvent& next, const GK3VTools::CMapData& map, const char* fileName,
                                  int32_t turn) override;
    void StopPlayback() override;
    void RecordStart(const QN::CEvent& record) override;

private:
    GK3VTools::CMapDataHeader m_header;
};

}  // namespace Framework
