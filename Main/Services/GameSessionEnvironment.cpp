/*
 * Answers the multiplayer session's requests for texts and for the logic's checksum, the latter
 * through a query event that is posted and then read back.
 */
#include "Main/Services/GameSessionEnvironment.h"

#include "Main/Services/GameTexts.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/events/SyncEventIds.h"

namespace Framework {

std::string CGameSessionEnvironment::GetText(const char* key) {
    const char* text = QN::GetText(key);
    return text ? text : key;
}

bool CGameSessionEnvironment::QueryGameChecksum(QN::IPostEvent& logicQuerySink, int32_t& checksum) {
    EGL::CEventGetValueInt query(GGL::SyncEvents::SyncChecksumQuery);
    logicQuerySink.PostEvent(query);
    // The answer travels back inside the posted event itself.
    checksum = query.GetValue();
    return true;
}

}  // namespace Framework
