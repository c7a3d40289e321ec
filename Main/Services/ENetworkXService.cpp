/*
 * Sets up and tears down the multiplayer session's global objects for the framework and hands the
 * online session's calls to the wrapped service. CreateStartUpData comes first, as it installs the
 * event filter and the environment that a manager works with. Teardown runs the other way round,
 * with the manager destroyed before the things it reads. A replay may borrow the manager's place
 * for its game information, and a flag keeps that case apart from a real session.
 */
#include "Main/Services/ENetworkXService.h"

#include "Main/GameModes/GameModeEvents.h"
#include "Main/Mounts.h"
#include "Main/Services/GameTexts.h"
#include "logic/interfaces/CommandEvents.h"
#include "net/NetworkContext.h"
#include "net/StartUpData.h"

namespace Framework {

namespace {

// The classes of the game's events that travel between machines.
void AdmitGameEvents(ENetworkX::CEventClassFilter& filter) {
    for (uint32_t command = GGL::FirstCommandId; command <= GGL::LastCommandId; ++command) {
        // A command id without a class answers 0 and is left out of the filter.
        if (const uint32_t classId = GGL::GetCommandClassId(command))
            filter.Add(classId);
    }
    filter.Add(CEventGameSpeed::ClassId);
    filter.Add(QN::CEvent::ClassId);  // the escape event
    // Both act on every machine at once; commands wait for their net tick.
    filter.AddImmediate(EventIdGameSpeed);
    filter.AddImmediate(EventIdEscape);
}

void SetSinkState(int index, EScr::CLuaState* state) {
    if (ENetworkX::CLuaCallbackSink* sink = ENetworkX::GetLuaCallbackSink())
        sink->SetLuaState(index, state);
}

}  // namespace

CENetworkXService::~CENetworkXService() {
    // Start-up data that this service did not make, or has already destroyed, is left alone.
    if (m_madeStartUp)
        DestroyStartUpData();
}

void CENetworkXService::CreateApplicationInfo(const char* language, const char* gameVersion, const char* gameName) {
    SetGameTextLanguage(language);
    m_online.CreateApplicationInfo(language, gameVersion, gameName);
}

void CENetworkXService::SetOnlineConfigFolder(const char* folder) {
    m_online.SetOnlineConfigFolder(folder);
}

void CENetworkXService::DestroyApplicationInfo() {
    m_online.DestroyApplicationInfo();
}

void CENetworkXService::CreateStartUpData() {
    ENetworkX::CreateStartUpData();
    ENetworkX::CStartUpData& data = *ENetworkX::GetStartUpData();
    data.GetLocalMachine().SetExtraNumberFunction(&ECore::GetExtraNumber);
    AdmitGameEvents(data.GetEventClassFilter());
    ENetworkX::GetNetworkContext().SetEnvironment(&m_environment);
    m_madeStartUp = true;
}

void CENetworkXService::SetStartUpFolders(const char* networkLogFolder, const char* dataFolder) {
    if (ENetworkX::CStartUpData* data = ENetworkX::GetStartUpData()) {
        data->SetNetworkLogFolder(networkLogFolder);
        data->SetUserDataFolder(dataFolder);
    }
}

void CENetworkXService::DestroyStartUpData() {
    m_replayedSession = false;
    // The byte totals are read through the manager, so this must come before the manager is
    // destroyed.
    m_manager.LogTraffic();
    // A manager reads the start-up data's event classes and this service's environment.
    ENetworkX::DestroyNetworkManager();
    ENetworkX::GetNetworkContext().SetEnvironment(nullptr);
    ENetworkX::DestroyStartUpData();
    m_madeStartUp = false;
}

INetworkManager* CENetworkXService::GetNetworkManager() {
    // The ENetworkX qualifier matters: without it the name would mean this method, which would
    // call itself.
    if (ENetworkX::GetNetworkManager())
        return &m_manager;
    return m_online.GetNetworkManager();
}

void CENetworkXService::BeginReplayedSession(const QN::CEvent& startRecord) {
    // A manager left from an earlier replay would otherwise make the check below refuse the new
    // record.
    EndReplayedSession();
    const auto* information = QN::CastByClassId<ENetworkX::CEventGameInformation>(&startRecord);
    // A manager that still exists now belongs to a real session and is not replaced. A record of
    // another class, or missing start-up data, also leaves everything unchanged.
    if (!information || !ENetworkX::GetStartUpData() || ENetworkX::GetNetworkManager())
        return;
    ENetworkX::CreateNetworkManager();
    ENetworkX::CNetworkManager* manager = ENetworkX::GetNetworkManager();
    if (!manager)
        return;
    manager->GetGameInformation() = *information;
    m_replayedSession = true;
}

void CENetworkXService::EndReplayedSession() {
    // Without the flag the existing manager is not a replay's, and destroying it would end a
    // running session.
    if (!m_replayedSession)
        return;
    m_replayedSession = false;
    ENetworkX::DestroyNetworkManager();
}

void CENetworkXService::UpdateOnlineManager() {
    m_online.UpdateOnlineManager();
}

void CENetworkXService::SetMenuLuaState(EScr::CLuaState* state) {
    SetSinkState(ENetworkX::CLuaCallbackSink::MenuState, state);
    m_online.SetMenuLuaState(state);
}

void CENetworkXService::SetGameLuaState(EScr::CLuaState* state) {
    SetSinkState(ENetworkX::CLuaCallbackSink::GameState, state);
    m_online.SetGameLuaState(state);
}

}  // namespace Framework
