#pragma once

#include "logic/game/GameLogicInterface.h"
#include "Main/Services/GameModeService.h"
#include "Main/Services/GameModeServices.h"

namespace Framework {

// Makes the game modes for the framework. The game environment holds nothing
// yet beyond its started flag; both modes run with the services and the game
// logic given here.
class CGameModeProvider : public IGameModeService {
public:
    CGameModeProvider(const CGameModeServices& services, GGL::GameLogicFactory logicFactory)
        : m_services(services), m_logicFactory(logicFactory) {}

    bool InitEnvironment(const CEngineStartRecord& record, ISoundSystem* sound, IServiceObject* engine) override;
    bool IsEnvironmentUp() override { return m_environmentUp; }
    void DestroyEnvironment() override { m_environmentUp = false; }
    void ApplyDisplayOptions() override {}
    std::unique_ptr<IGameMode> CreateSinglePlayerMode(IGameCallBacks& callbacks) override;
    std::unique_ptr<IGameMode> CreateMultiPlayerMode(IGameCallBacks& callbacks) override;

private:
    CGameModeServices m_services;
    GGL::GameLogicFactory m_logicFactory;
    bool m_environmentUp = false;
};

}  // namespace Framework
