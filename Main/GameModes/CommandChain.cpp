/*
 * Sorts posted events by id and lets each link act on its own kind. PostEvent either hands an
 * event to the link's Take or passes it on, so the first link with a matching id consumes it and
 * no later sink sees it. What a link acts on, a script host and state or the game logic, is set
 * beforehand; while it is null, the event is still consumed, just without the script call or the
 * comparison.
 */
#include "Main/GameModes/CommandChain.h"

#include "Main/GameModes/GameModeEvents.h"
#include "logic/interfaces/GameLogicInterface.h"
#include "Main/Services/GameModeServices.h"
#include "core/ErrorReport.h"
#include "core/Log.h"

namespace Framework {

void ACommandFilter::PostEvent(const QN::CEvent& event) {
    if (event.GetEventType() == m_eventId)
        Take(event);
    else if (m_next)
        m_next->PostEvent(event);
}

CEventTimeManager::CEventTimeManager(SecondsSource source) : ACommandFilter(EventIdGameSpeed), CTimeManager(source) {}

void CEventTimeManager::Take(const QN::CEvent& event) {
    const CEventGameSpeed* speed = QN::CastByClassId<CEventGameSpeed>(&event);
    if (!speed)
        return;  // an id without its payload: nothing to apply
    // The speed is applied before the script is told, so a callback already runs under the new
    // speed.
    SetSpeed(speed->GetSpeed());
    if (m_scriptHost && m_scriptState)
        m_scriptHost->CallNumber(m_scriptState, "GameCallback_GameSpeedChanged", speed->GetSpeed());
}

CCheckSumCalculator::CCheckSumCalculator() : ACommandFilter(EventIdCheckSum) {}

void CCheckSumCalculator::Init(QN::IPostEvent* next, GGL::IGLGameLogic* logic) {
    SetNextSink(next);
    m_logic = logic;
    m_mismatches = 0;
    m_skips = 0;
}

void CCheckSumCalculator::Take(const QN::CEvent& event) {
    // The skip is used up before the payload is looked at: with a count of 2, the next two events
    // of this id are dropped whatever they carry.
    if (m_skips > 0) {
        --m_skips;
        return;
    }
    const EGL::CEventValueInt* recorded = QN::CastByClassId<EGL::CEventValueInt>(&event);
    if (!recorded || !m_logic)
        return;
    uint32_t current = 0;
    m_logic->GetSyncChecksum(&current);
    // The recorded value is signed; the cast compares bit patterns, so a recorded -1 matches
    // 0xFFFFFFFF.
    if (current == static_cast<uint32_t>(recorded->GetValue()))
        return;
    if (++m_mismatches == 1)
        QN::ReportDebugError(1, __FILE__, __LINE__, nullptr,
                             "Checksum in replay is not same as current logic checksum!Async!\n");
    QN::Log("*** REPLAY DESYNC ***\n");
}

CEscapeEventHandler::CEscapeEventHandler() : ACommandFilter(EventIdEscape) {}

void CEscapeEventHandler::Init(QN::IPostEvent* next, IGameScriptHost* host, EScr::CLuaState* state) {
    SetNextSink(next);
    m_scriptHost = host;
    m_scriptState = state;
}

void CEscapeEventHandler::Take(const QN::CEvent&) {
    if (m_scriptHost && m_scriptState)
        m_scriptHost->Call(m_scriptState, "GameCallback_Escape");
}

}  // namespace Framework
