#pragma once

#include "Main/Services/NetworkService.h"

namespace Framework {

// The online session behind the framework's network service: the online
// application information with its script callback sink, the menu's and the
// game's script states in that sink, and the frame's update of the online
// session's manager while the scripts keep one. The multiplayer start-up data
// is not its business (CENetworkXService). Destroys what is left at its end.
class CVexlinkService : public INetworkService {
public:
    CVexlinkService() = default;
    ~CVexlinkService() override;
    CVexlinkService(const CVexlinkService&) = delete;
    CVexlinkService& operator=(const CVexlinkService&) = delete;

    void CreateApplicationInfo(const char* language, const char* gameVersion, const char* gameName) override;
    void SetOnlineConfigFolder(const char* folder) override;
    // Also destroys a manager the scripts left.
    void DestroyApplicationInfo() override;
    void CreateStartUpData() override {}
    void SetStartUpFolders(const char*, const char*) override {}
    void DestroyStartUpData() override {}
    void UpdateOnlineManager() override;
    void SetMenuLuaState(EScr::CLuaState* state) override;
    void SetGameLuaState(EScr::CLuaState* state) override;
};

}  // namespace Framework
