#pragma once

#include "net/NetworkManager.h"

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
};

}  // namespace ENetworkX
