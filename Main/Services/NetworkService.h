#pragma once

#include "Main/Services/ServiceTypes.h"

namespace Framework {

class INetworkManager;

// The multiplayer network and the online session as the framework uses them.
// Operations on objects that do not exist do nothing. Never throws.
class INetworkService {
public:
    virtual ~INetworkService() = default;
    virtual void CreateApplicationInfo(const char* language, const char* gameVersion, const char* gameName) = 0;
    virtual void SetOnlineConfigFolder(const char* folder) = 0;
    virtual void DestroyApplicationInfo() = 0;
    virtual void CreateStartUpData() = 0;
    // The network-log folder and the user data folder.
    virtual void SetStartUpFolders(const char* networkLogFolder, const char* dataFolder) = 0;
    virtual void DestroyStartUpData() = 0;
    // Runs the online layer's per-frame work when its manager exists.
    virtual void UpdateOnlineManager() = 0;
    // Sets the menu state (index 0) of both script callback holders; null clears it.
    virtual void SetMenuLuaState(EScr::CLuaState* state) = 0;
    // Sets the game state (index 1) of both script callback holders; null clears it.
    virtual void SetGameLuaState(EScr::CLuaState* state) = 0;
    // The network manager of the multiplayer session, or null.
    virtual INetworkManager* GetNetworkManager() { return nullptr; }
    // A replay of a multiplayer game plays back: the game's scripts read the
    // session its start record holds, without a network. Ended by
    // EndReplayedSession or the next Begin.
    virtual void BeginReplayedSession(const QN::CEvent& /*startRecord*/) {}
    virtual void EndReplayedSession() {}
};

}  // namespace Framework
