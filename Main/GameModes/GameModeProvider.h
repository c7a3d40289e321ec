#pragma once

#include "Main/GameModes/GameDisplayAdapter.h"
#include "logic/interfaces/GameLogicInterface.h"
#include "Main/Services/GameModeService.h"
#include "Main/Services/GameModeServices.h"
#include "Main/Services/SoundService.h"

#include <memory>

namespace Framework {

class CGameEnvironment;

// Makes the game modes for the framework. InitEnvironment makes the game
// environment (the type-property databases and the game display) at the
// first game start; it stays up between games until DestroyEnvironment. The
// modes run with the services and the game logic given here, with the game
// display and the sound object kept from InitEnvironment.
class CGameModeProvider : public IGameModeService {
public:
    CGameModeProvider(const CGameModeServices& services, GGL::GameLogicFactory logicFactory);
    ~CGameModeProvider() override;

    // False (logged with the file and what was wrong) when the environment cannot be made.
    bool InitEnvironment(const CEngineStartRecord& record, ISoundSystem* sound, IServiceObject* engine) override;
    bool IsEnvironmentUp() override { return m_environmentUp; }
    void DestroyEnvironment() override;
    // The user's display options reach the game display's render options.
    void ApplyDisplayOptions() override;
    std::unique_ptr<IGameMode> CreateSinglePlayerMode(IGameCallBacks& callbacks) override;
    std::unique_ptr<IGameMode> CreateMultiPlayerMode(IGameCallBacks& callbacks) override;

    CGameEnvironment* GetEnvironment() const { return m_environment.get(); }

private:
    // The services with the sound object kept from InitEnvironment, when it
    // drives games, and the game display while the environment has one.
    CGameModeServices ModeServices();

    CGameModeServices m_services;
    ISoundSystem* m_sound = nullptr;
    GGL::GameLogicFactory m_logicFactory;
    std::unique_ptr<CGameEnvironment> m_environment;
    CGameDisplayAdapter m_display;
    bool m_environmentUp = false;
};

}  // namespace Framework
