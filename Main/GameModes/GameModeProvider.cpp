#include "Main/GameModes/GameModeProvider.h"

#include "Main/GameModes/SinglePlayerMode.h"
#include "core/Log.h"

namespace Framework {

bool CGameModeProvider::InitEnvironment(const CEngineStartRecord&, ISoundSystem*, IServiceObject*) {
    m_environmentUp = true;
    return true;
}

std::unique_ptr<IGameMode> CGameModeProvider::CreateSinglePlayerMode(IGameCallBacks& callbacks) {
    return std::make_unique<CSinglePlayerMode>(&callbacks, m_services, m_logicFactory);
}

std::unique_ptr<IGameMode> CGameModeProvider::CreateMultiPlayerMode(IGameCallBacks&) {
    static bool logged = false;
    if (!logged) {
        logged = true;
        QN::Log("The multiplayer game mode is not there yet.\n");
    }
    return nullptr;
}

}  // namespace Framework
