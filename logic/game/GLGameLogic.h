#pragma once

#include "logic/interfaces/GameLogicInterface.h"
#include "core/Event.h"
#include "logic/engine/Handlers.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

namespace QN {
class CIDManagerEx;
}

namespace EGL {
class CGLEGameLogic;
struct CGLEPlayerRecord;
}

namespace GGL {

struct CLogicProfile;
class CLogicProperties;
class CPlayerManager;
class CTechnologies;
class CTechnologyTable;
class CCommandHandlers;
class CNetEventEventTechnologyPlayerIDAndEntityID;
class IGLScripting;

// The one game logic of a running game. It makes and owns the engine logic
// and the game's parts above it, publishes them through the accessors of
// GameLogicAccessors.h while it lives, receives every event that reaches the
// logic (the engine logic hands them here first), runs the logic turn and
// keeps its cycle profile. Its parts that land with their own subsystems
// (rules, interfaces, technologies, scripting, weather) join the
// construction, the turn and the destruction in their places. The game
// modes drive the engine logic through it (EGL::IEngineLogic).
class CGLGameLogic final : public IGLGameLogic, public EGL::IEngineLogic, public QN::IPostEvent {
public:
    // The new game logic with its engine logic, player hooks installed; null,
    // with nothing changed, while one exists. A step that throws (a data file
    // that cannot be read, an engine logic that exists already) leaves nothing
    // behind, and the exception goes on to the caller.
    static CGLGameLogic* Create(const SGameLogicInitData& init);
    ~CGLGameLogic() override;
    CGLGameLogic(const CGLGameLogic&) = delete;
    CGLGameLogic& operator=(const CGLGameLogic&) = delete;

    // Destroys the object, then removes the player hooks from the engine logic.
    void Release() override;
    // Null when no interface library installed its factory.
    CGLGUIInterface* GetGUIInterface() override { return m_guiInterface; }
    COPEInterface* GetOPEInterface() override { return m_opeInterface; }
    void Tick() override;
    // False (logged) when a part could not be written.
    bool Save(const char* folder) override;
    // Into a logic made for it; after a false answer the logic is not to be
    // used and the caller ends the game.
    bool Load(const char* folder) override;
    void GetSyncChecksum(uint32_t* checksum) override;
    CWeatherHandler* GetWeatherHandler() override { return m_weatherHandler.get(); }
    IWeatherSystem* GetWeatherSystem() override;
    void PrintProfile(char* buffer, size_t size) override;
    void ResetProfile() override;
    // After the handlers of equal id; the table takes the handler.
    void AddEventHandler(uint32_t eventId, EGL::IEventHandler* handler) override;
    // Calls a copy of the id's handler list in table order, so handlers added
    // meanwhile wait for the next event. An id without handlers does nothing.
    // A player command (ids 0x11002-0x1104C) first passes the check against
    // its sender (CommandCheck.h); a refused one is dropped with a log line.
    void PostEvent(const QN::CEvent& event) override;
    // The trusted path of scripts and computer players: the command acts
    // without the sender check, as its payload says.
    void PostTrustedCommand(const QN::CEvent& command);

    // EGL::IEngineLogic.
    int32_t GetTurn() const override;
    QN::IPostEvent& GetEventSink() override;
    // False (logged) when the map cannot be read.
    bool LoadMap(const char* path) override;
    void ActivateUpdateOfExplorationForAllPlayers() override {}
    // The players the exploration update cycles through.
    void SetValidPlayerRange(int32_t first, int32_t last) override;

    CLogicProfile& GetProfile() { return *m_profile; }
    CPlayerManager& GetPlayerManager() { return *m_playerManager; }
    EGL::CGLEGameLogic& GetEngine() { return *m_engine; }
    // The technologies by id; null while they are not loaded.
    const CTechnologyTable* GetTechnologies() const;
    bool GetGlobalInvulnerability() const { return m_globalInvulnerability; }
    void SetGlobalInvulnerability(bool on) { m_globalInvulnerability = on; }
    bool AreWeatherMachineEffectsActive() const { return m_weatherMachineEffectsActive; }
    void SetWeatherMachineEffectsActive(bool on) { m_weatherMachineEffectsActive = on; }
    // Switches the particle effects 0 and 1 and the rules' "WeatherTowerAnim"
    // of every present player's "PB_WeatherTower1" on, and sets the flag.
    void ActivateWeatherMachineEffects();
    // Switches them off again (animation 0) and clears the flag.
    void DeactivateWeatherMachineEffects();

    // Tests: called with each construction step's number (1-13) before it runs.
    static void SetConstructionStepHook(void (*hook)(int step));

private:
    explicit CGLGameLogic(const SGameLogicInitData& init);
    void Construct(const SGameLogicInitData& init);
    // The destruction's steps; also undoes a construction that threw part-way.
    void TearDown();
    void RemoveUnitsAnswering(uint32_t queryId);
    void OnTechnologyResearched(const CNetEventEventTechnologyPlayerIDAndEntityID& event);
    // The network's query 0x1D002 (an EGL::CEventGetValueInt): answers the sync checksum.
    void OnSyncChecksumQuery(QN::CEvent* event);
    // One handler per player-command id, and the checksum query's.
    void RegisterNetHandlers();
    void Dispatch(const QN::CEvent& event);
    static void OnPlayerAdded(int player, EGL::CGLEPlayerRecord& record);
    static void OnPlayerRemoved(int player, EGL::CGLEPlayerRecord& record);

    std::multimap<uint32_t, EGL::IEventHandler*> m_handlers;
    bool m_handlersInitialised = false;
    std::unique_ptr<CLogicProfile> m_profile;
    std::unique_ptr<CLogicProperties> m_logicProperties;
    std::unique_ptr<CPlayerManager> m_playerManager;
    std::unique_ptr<CWeatherHandler> m_weatherHandler;
    std::unique_ptr<CTechnologies> m_technologies;
    std::unique_ptr<CCommandHandlers> m_commandHandlers;
    std::unique_ptr<IGLScripting> m_scripting;
    // Made and ended through the interface factory (LogicInterfaceFactory.h).
    CGLGUIInterface* m_guiInterface = nullptr;
    COPEInterface* m_opeInterface = nullptr;
    QN::CIDManagerEx* m_attachmentTypeIds = nullptr;
    QN::CIDManagerEx* m_abilityIds = nullptr;
    EGL::CGLEGameLogic* m_engine = nullptr;
    bool m_globalInvulnerability = false;
    bool m_weatherMachineEffectsActive = false;
    // While the engine logic loads, its player hooks leave the player manager alone.
    bool m_engineLoading = false;
};

}  // namespace GGL
