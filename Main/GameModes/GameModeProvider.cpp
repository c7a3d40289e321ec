/*
 * Holds what outlasts a single game and makes the single-player and multiplayer modes from it.
 * InitEnvironment has to come first if the modes are to get its sound and the shared environment.
 * They receive that environment as a plain pointer and still use it in EndGame, so
 * DestroyEnvironment must wait until they have ended.
 */
#include "Main/GameModes/GameModeProvider.h"

#include "Main/Framework/Main.h"
#include "Main/GameModes/GameEnvironment.h"
#include "Main/GameModes/MultiPlayerMode.h"
#include "Main/GameModes/SinglePlayerMode.h"
#include "Main/ProgramState.h"
#include "Main/Services/FrameworkScriptTables.h"
#include "core/Exception.h"
#include "core/Log.h"
#include "display/GameDisplay.h"
#include "media/SoundDriver.h"

namespace Framework {

CGameModeProvider::CGameModeProvider(const CGameModeServices& services, GGL::GameLogicFactory logicFactory)
    : m_services(services), m_logicFactory(logicFactory) {}

CGameModeProvider::~CGameModeProvider() = default;

bool CGameModeProvider::InitEnvironment(const CEngineStartRecord&, ISoundSystem* sound, IServiceObject*) {
    m_sound = sound;
    // A repeated call keeps the existing environment. Without type databases none is made, yet the
    // provider still counts as up.
    if (m_logicFactory.withTypeDatabases && !m_environment) {
        IDisplayService* displayService = nullptr;
        if (CMain* main = CMain::GetInstance())
            displayService = main->GetServices().display;
        try {
            m_environment = std::make_unique<CGameEnvironment>(displayService);
        } catch (const QN::CException& e) {
            char message[512] = {};
            e.GetMessage(message, sizeof(message));
            QN::Log("The game environment could not be made: %s\n", message);
            // The exception ends here as a logged false, and m_environmentUp keeps its earlier
            // value.
            return false;
        }
        if (m_sound)
            ESnd::RegisterAILShutdownAtExit();
    }
    m_environmentUp = true;
    return true;
}

void CGameModeProvider::DestroyEnvironment() {
    m_environment.reset();
    m_environmentUp = false;
}

void CGameModeProvider::ApplyDisplayOptions() {
    CMain* main = CMain::GetInstance();
    if (!main || !main->GetFrameworkParts())
        return;
    IDisplayService& display = *main->GetServices().display;
    if (display.Exists())
        display.ApplyOptions(ReadDisplayOptions(*main->GetFrameworkParts(), display.GetDefaultOptions(g_ForceFFP)));
}

// Works on a copy, so m_services stays as configured. The game sound of the sound system replaces
// a configured one, whereas m_display only fills an empty place, and only when an environment
// exists.
CGameModeServices CGameModeProvider::ModeServices() {
    CGameModeServices services = m_services;
    if (m_sound != nullptr && m_sound->GetGameSound() != nullptr) {
        services.sound = m_sound->GetGameSound();
    }
    if (m_environment && !services.display)
        services.display = &m_display;
    return services;
}

std::unique_ptr<IGameMode> CGameModeProvider::CreateSinglePlayerMode(IGameCallBacks& callbacks) {
    auto mode = std::make_unique<CSinglePlayerMode>(&callbacks, ModeServices(), m_logicFactory);
    mode->SetEnvironment(m_environment.get());
    return mode;
}

std::unique_ptr<IGameMode> CGameModeProvider::CreateMultiPlayerMode(IGameCallBacks& callbacks) {
    auto mode = std::make_unique<CMultiPlayerMode>(&callbacks, ModeServices(), m_logicFactory);
    mode->SetEnvironment(m_environment.get());
    return mode;
}

}  // namespace Framework
