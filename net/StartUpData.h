#pragma once

#include "net/EventClassFilter.h"
#include "net/LocalMachine.h"
#include "net/LuaCallbackSink.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ENetworkX {

// What the multiplayer session needs before a network manager exists: filled
// by the menu's "StartUp_" script functions and completed by the framework
// with two folders. Owns the script callback sink and the local machine,
// made in that order and destroyed in the reverse.
class CStartUpData {
public:
    CStartUpData();
    ~CStartUpData();
    CStartUpData(const CStartUpData&) = delete;
    CStartUpData& operator=(const CStartUpData&) = delete;

    // True: this machine starts the network as the host.
    bool GetServerFlag() const { return m_serverFlag; }
    void SetServerFlag(bool server) { m_serverFlag = server; }
    // The host's IPv4 address a client connects to, most significant part first.
    const int32_t* GetServerIP() const { return m_serverIp; }
    void SetServerIP(int32_t a, int32_t b, int32_t c, int32_t d);
    int32_t GetNumberOfPlayers() const { return m_numberOfPlayers; }
    void SetNumberOfPlayers(int32_t players) { m_numberOfPlayers = players; }
    // The network library's log folder.
    const std::string& GetNetworkLogFolder() const { return m_networkLogFolder; }
    void SetNetworkLogFolder(const char* folder) { m_networkLogFolder = folder ? folder : ""; }
    // The user's "Data" folder, where "NetConfig.xml" is read.
    const std::string& GetUserDataFolder() const { return m_userDataFolder; }
    void SetUserDataFolder(const char* folder) { m_userDataFolder = folder ? folder : ""; }

    // The event classes this machine reads from peers: the session's own,
    // and what the framework adds.
    CEventClassFilter& GetEventClassFilter() { return m_eventClasses; }
    CLuaCallbackSink& GetLuaCallbackSink() { return *m_sink; }
    CLocalMachine& GetLocalMachine() { return *m_localMachine; }

private:
    bool m_serverFlag = true;
    int32_t m_serverIp[4] = {};
    int32_t m_numberOfPlayers = 2;
    std::string m_networkLogFolder;
    std::string m_userDataFolder;
    CEventClassFilter m_eventClasses;
    std::unique_ptr<CLuaCallbackSink> m_sink;
    std::unique_ptr<CLocalMachine> m_localMachine;
};

// Makes the one start-up data (nothing when it exists) and destroys it.
void CreateStartUpData();
void DestroyStartUpData();
// The start-up data, or null.
CStartUpData* GetStartUpData();
// Its local machine, or null.
CLocalMachine* GetLocalMachine();

}  // namespace ENetworkX
