#include "Main/GameModes/GameModeProvider.h"

#include "Main/GameModes/MultiPlayerMode.h"
#include "Main/GameModes/SinglePlayerMode.h"

namespace Framework {

bool CGameModeProvider::InitEnvironment(const CEngineStartRecord&, ISoundSystem* sound, IServiceObject*) {
    m_sound = sound;
    m_environmentUp = true;
    return true;
}

CGameModeServices CGameModeProvider::ModeServices() const {
    CGameModeServices services = m_services;
    if (m_sound != nullptr && m_sound->GetGameSound() != nullptr) {
        services.sound = m_sound->GetGameSound();
    }
    return services;
}

std::unique_ptr<IGameMode> CGameModeProvider::CreateSinglePlayerMode(IGameCallBacks& callbacks) {
    return std::make_unique<CSinglePlayerMode>(&callbacks, ModeServices(), m_logicFactory);
}

std::unique_ptr<IGameMode> CGameModeProvider::CreateMultiPlayerMode(IGameCallBacks& callbacks) {
    return std::make_unique<CMultiPlayerMode>(&callbacks, ModeServices(), m_logicFactory);
}

}  // namespace Framework
