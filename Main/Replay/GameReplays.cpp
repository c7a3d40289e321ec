/*
 * Passes the game modes' replay calls on to manager 0, looked up anew on each call, so the replay
 * system may come and go between calls. Without a manager, queries answer false or null and the
 * other calls do nothing.
 */
#include "Main/Replay/GameReplays.h"

#include "Main/Replay/ReplayEvents.h"
#include "Main/Replay/ReplayHandler.h"

namespace Framework {

namespace {

ECore::IReplayMgr* GameReplayManager() {
    ECore::IReplaySystem* system = ECore::GetReplaySystem();
    return system ? system->GetReplayManager(0) : nullptr;
}

}  // namespace

bool CGameReplays::IsPlayingBack() const {
    ECore::IReplayMgr* manager = GameReplayManager();
    return manager && manager->IsPlayingBack();
}

void CGameReplays::BeginTurn() {
    if (ECore::IReplayMgr* manager = GameReplayManager())
        manager->BeginTurn();
}

QN::IPostEvent* CGameReplays::CreateHandler(QN::IPostEvent& next, const GK3VTools::CMapData& map,
                                            const char* fileName, int32_t turn) {
    ECore::IReplayMgr* manager = GameReplayManager();
    if (!manager)
        return nullptr;
    // Set before CreateHandler, which gets the address of m_header and not a copy; this object
    // must therefore outlive the handler's use of it.
    m_header.SetMap(map);
    return manager->CreateHandler(&next, &m_header, fileName, turn);
}

void CGameReplays::RecordStart(const QN::CEvent& record) {
    // The cast also yields null for a null manager. Records with an id other than StartRecordId
    // are ignored.
    if (auto* manager = dynamic_cast<ECore::CReplayMgr*>(GameReplayManager()); manager && ECore::IsStartRecord(record))
        manager->GetReplayHandler().PostEvent(record);
}

void CGameReplays::StopPlayback() {
    if (auto* manager = dynamic_cast<ECore::CReplayMgr*>(GameReplayManager()))
        manager->GetReplayHandler().SetPlayingBack(false);
}

}  // namespace Framework
