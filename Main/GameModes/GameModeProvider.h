#pragma once

#include "logic/game/GameLogicInterface.h"
#include "Main/Services/GameModeService.h"
#include "Main/Services/GameModeServices.h"
#include "Main/Services/SoundService.h"

namespace Framework {

// Makes the game modes for the framework. The game environment holds its
// started flag and the sound object; both modes run with the services and the
// game logic given here, and with that sound object.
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
    // The services with the sound object kept from InitEnvironment, when it drives games.
    CGameModeServices ModeServices() const;

    CGameModeServices m_services;
    ISoundSystem* m_sound = nullptr;
    GGL::GameLogicFactory m_logicFactory;
    bool m_environmentUp = false;
};

}  // namespace Framework
