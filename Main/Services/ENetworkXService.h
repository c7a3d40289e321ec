#pragma once

#include "Main/Services/ENetworkXManager.h"
#include "Main/Services/GameSessionEnvironment.h"
#include "Main/Services/NetworkService.h"

namespace Framework {

// The multiplayer network's start-up data and script callback sink behind the
// framework's network service. The online session's calls go on to `online`
// (the online session's service), and so do the script states, which both
// sessions' sinks take. Creating the start-up data hands the network the
// add-on number of the mounted data and the classes it may read from peers
// besides its own: the game's player commands and the game-mode events.
// While the start-up data exists the session's managers run in the game's
// environment (texts, scripts, the logic's checksum), and the game mode
// reaches the manager that exists through GetNetworkManager.
class CENetworkXService : public INetworkService {
public:
    explicit CENetworkXService(INetworkService& online) : m_online(online) {}
    // Destroys the start-up data this service made, and a manager that is left.
    ~CENetworkXService() override;
    CENetworkXService(const CENetworkXService&) = delete;
    CENetworkXService& operator=(const CENetworkXService&) = delete;

    // Also sets the language of the game's texts (QN::GetText).
    void CreateApplicationInfo(const char* language, const char* gameVersion, const char* gameName) override;
    void SetOnlineConfigFolder(const char* folder) override;
    void DestroyApplicationInfo() override;
    void CreateStartUpData() override;
    void SetStartUpFolders(const char* networkLogFolder, const char* dataFolder) override;
    void DestroyStartUpData() override;
    void UpdateOnlineManager() override;
    void SetMenuLuaState(EScr::CLuaState* state) override;
    void SetGameLuaState(EScr::CLuaState* state) override;
    // The multiplayer session's manager when one exists, else the online layer's answer.
    INetworkManager* GetNetworkManager() override;
    // Without a session of its own, a network manager that is never started
    // holds the record's game information for the game's scripts.
    void BeginReplayedSession(const QN::CEvent& startRecord) override;
    void EndReplayedSession() override;

private:
    INetworkService& m_online;
    CGameSessionEnvironment m_environment;
    CENetworkXManager m_manager;
    bool m_madeStartUp = false;
    bool m_replayedSession = false;  // the manager that exists holds a replay's session
};

}  // namespace Framework
