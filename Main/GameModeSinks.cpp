/*
 * Two command sinks that each consume one event id and forward the rest. One compares recorded
 * checksums with the running game logic, the other turns the escape event into a script callback.
 */
#include "Main/GameModeSinks.h"

#include "Main/GameModeEvents.h"
#include "Main/GameModeServices.h"
#include "Main/Services/GameLogic.h"
#include "core/ErrorReport.h"
#include "core/Log.h"

namespace Framework {

void CCheckSumCalculator::PostEvent(const QN::CEvent& event) {
    if (event.GetEventType() != EventIdCheckSum) {
        if (m_next)
            m_next->PostEvent(event);
        return;
    }
    // A skipped checksum is used up without being compared, even when no logic is set.
    if (m_skips > 0) {
        --m_skips;
        return;
    }
    const EGL::CEventValueInt* recorded = QN::CastByClassId<EGL::CEventValueInt>(&event);
    if (!recorded || !m_logic)
        return;
    uint32_t current = 0;
    m_logic->GetCheckSum(&current);
    // Compared as unsigned, so a recorded -1 matches 0xFFFFFFFF.
    if (current == static_cast<uint32_t>(recorded->GetValue()))
        return;
    // Only the first mismatch raises the error report, while the log gets a line for each.
    if (++m_mismatches == 1)
        QN::ReportDebugError(1, __FILE__, __LINE__, nullptr,
                             "Checksum in replay is not same as current logic checksum!Async!\n");
    QN::Log("*** REPLAY DESYNC ***\n");
}

void CEscapeEventHandler::PostEvent(const QN::CEvent& event) {
    if (event.GetEventType() != EventIdEscape) {
        if (m_next)
            m_next->PostEvent(event);
        return;
    }
    if (m_scriptHost && m_scriptState)
        m_scriptHost->Call(m_scriptState, "GameCallback_Escape");
}

}  // namespace Framework
