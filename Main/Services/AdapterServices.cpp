/*
 * Builds the adapters and publishes them as plain pointers in one service table, which is
 * therefore valid only as long as this object lives.
 */
#include "Main/Services/AdapterServices.h"

#include "Main/Services/GameDisplayService.h"
#include "Main/Services/MainMenuGuiService.h"

namespace Framework {

CAdapterServices::CAdapterServices()
    : m_display(CreateGameDisplayService()), m_gameGui(CreateMainMenuGuiService()) {
    m_services.display = m_display.get();
    m_services.gameGui = m_gameGui.get();
    m_services.sound = &m_sound;
    m_services.network = &m_network;
}

CAdapterServices::~CAdapterServices() = default;

}  // namespace Framework
