#pragma once

#include <memory>

#include "Main/Services/MainServices.h"
#include "Main/Services/SoundSystemService.h"
#include "Main/Services/VexlinkService.h"

namespace Framework {

// The adapters through which the framework reaches the display, the game
// GUI's main-menu tables, the sound and the online session. Services() sets
// those four and leaves the others null: the program (and a test) sets the
// game logic, the rendering tools, the GUI engine, the scripting, the game
// modes and the framework's parts itself.
class CAdapterServices {
public:
    CAdapterServices();
    ~CAdapterServices();
    CAdapterServices(const CAdapterServices&) = delete;
    CAdapterServices& operator=(const CAdapterServices&) = delete;

    const CMainServices& Services() const { return m_services; }

private:
    std::unique_ptr<IDisplayService> m_display;
    std::unique_ptr<IGameGuiService> m_gameGui;
    CSoundService m_sound;
    // The online session; CENetworkXService passes the online calls on to it.
    CVexlinkService m_network;
    CMainServices m_services;
};

}  // namespace Framework
