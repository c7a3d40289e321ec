#pragma once

#include "net/NetworkManager.h"

#include <optional>

namespace ENetworkX {

// The program around a network manager as the scripts and the start-up data
// give it: the core clock, the game script's speed factor and player-left
// flags, the menu script's quit and start callbacks, and the start-up data's
// values. Texts are their keys until a subclass has a text table.
class CScriptSessionEnvironment : public INetworkSessionEnvironment {
public:
    double GetClock() override;
    std::string GetText(const char* key) override { return key; }
    // Paused without a game script state, or with a speed factor below 1.
    bool IsGamePaused() override;
    bool GetPlayerLeftLogicFlag(int32_t slot) override;
    void DoQuitGame() override;
    // False without start-up data.
    bool GetStartUp(CNetworkStartUp& startUp) override;
    // The start-up data's number of players becomes the game's machines; the menu learns the map.
    void OnStartGame(const CEventGameInformation& information) override;
    void OnSyncChanged(const std::string& text, int32_t inSync) override;

    // The start-up data's local machine; 0 without one. The rule-data checksum is read once.
    int32_t GetApplicationVersionID() override;
    int32_t GetStaticDataChecksum() override;
    int32_t GetInternetConnection() override;
    // 0 (missing) without a menu state.
    int32_t IsMapKnown(const std::string& name, const std::string& guid, int32_t type) override;
    void ReceivedChatMessage(const std::string& text, bool allied, int32_t player) override;
    void ReceivedMarker(int32_t player, int32_t x, int32_t y) override;
    void KickSelf(const std::string& reason) override;
    void OnPlayerLeftGame(int32_t player) override;
    int32_t AskQuitGame(int32_t player, uint32_t address) override;
    void OnClientLeftGame(uint32_t address) override;
    std::string GetRealMapName(const std::string& name, int32_t type) override;

private:
    std::optional<int32_t> m_staticDataChecksum;
};

}  // namespace ENetworkX
