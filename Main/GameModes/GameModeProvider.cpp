#include "Main/GameModes/GameModeProvider.h"

#include "Main/GameModes/MultiPlayerMode.h"
#include "Main/GameModes/SinglePlayerMode.h"

namespace Framework {

bool CGameModeProvider::InitEnvironment(const CEngineStartRecord&, ISoundSystem*, IServiceObject*) {
    m_environmentUp = true;
    return true;
}

std::unique_ptr<IGameMode> CGameModeProvider::CreateSinglePlayerMode(IGameCallBacks& callbacks) {
    return std::make_unique<CSinglePlayerMode>(&callbacks, m_services, m_logicFactory);
}

std::unique_ptr<IGameMode> CGameModeProvider::CreateMultiPlayerMode(IGameCallBacks& callbacks) {
    return std::make_unique<CMultiPlayerMode>(&callbacks, m_services, m_logicFactory);
}

}  // namespace Framework
