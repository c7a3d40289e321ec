#pragma once

#include "core/Event.h"
#include "core/Signal.h"
#include "logic/engine/HandlerTables.h"
#include "logic/interfaces/GLEGameLogic.h"
#include "script/ScriptTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace QN {
class IIDManager;
class IObject;
}


namespace EScr {
class CScriptTriggerSystem;
}

namespace EGL {

class CGLEAnimSetMgr;
class CGLEEntitiesProps;
class CGLEEntityCreator;
class CGLEEntityManager;
class CGLETaskListMgr;
class CGLEPlayers;
class CMapProps;
class CDistanceChecks;
class CGLEEffectCreator;
class CGLELandscape;
class CRegionArray;
class CLandscapeLink;
class CGLETerrainHiRes;
class CGLETerrainLowRes;
class CTerrainDisplay;
class ITerrainDisplay;
class CPlayerExplorationHandler;
class IPlayerExplorationView;
class IGLEScripting;
struct C2DVector;
class IEntitiesSound;
class IGLEGUIInterface;
class IEntitiesDisplay;
class IGLEEffectsDisplay;
class IGLEEditingInterfaces;
class IGLEEntitiesEditing;
class IRegionInfo;
class CEntitiesSound;
class CGLEGUIInterface;
class CGLEEntitiesDisplay;
class CGLEEffectsDisplay;
class CGLEEditingInterfaces;
class CRegionInfo;

// What the game logic hands the world when a game starts: ten words, in this
// order. None is owned by the world.
struct CGLEGameLogicParams {
    const void* terrainTypeProps = nullptr;     // 256 CTerrainTypeLogicProps: first byte 1 = blocks walking
    CGLEEntitiesProps* entitiesProps = nullptr; // entity type props (type ids, categories, logic props)
    const void* effectsProps = nullptr;         // effect type props: a CGLEEffectsProps
    const void* animationProps = nullptr;       // per animation: length in turns, follows speed
    const uint8_t* waterTypeProps = nullptr;    // per water type: 1 = walkable
    EScr::CLuaState* guiScriptState = nullptr;  // the second script state
    EScr::CLuaState* logicScriptState = nullptr;
    QN::IPostEvent* soundSink = nullptr;
    QN::IIDManager* animSetIds = nullptr;
    QN::IIDManager* modelIds = nullptr;
};

// The game's clock in turns of 100 ms, and the movement's global speed factor.
struct CGameTime {
    uint32_t currentTurn = 0;
    uint32_t turnLength = 100;
    float globalMoveSpeedModifier = 1.0f;
};

// Processor cycles spent in each step of the turn, added up over turns.
struct CGLEProfile {
    enum Step { EnM, EfM, Scr, PM, DO, EDC, StepCount };
    uint64_t lastReading = 0;
    uint64_t cycles[StepCount] = {};
};

// The one engine-logic world of a running game. Made by Create when a game
// starts and deleted when it ends; GetCurrent answers it in between (null
// otherwise). Owns the entity store, the player manager, the game time and
// the deferred deletions and the task-list manager, whose lists the game logic
// loads (CGLETaskListMgr::LoadAll) once the world is made. Making a world
// rebuilds the category table and resolves the named static ids from the
// data loaded at that time.
class CGLEGameLogic final : public IGLEGameLogic {
public:
    // The new world; null when one exists. Throws QN::CInvalidIDException when
    // two registered task types share an id or a name (no world is left then).
    static CGLEGameLogic* Create(const CGLEGameLogicParams& params);
    static CGLEGameLogic* GetCurrent();

    ~CGLEGameLogic() override;
    CGLEGameLogic(const CGLEGameLogic&) = delete;
    CGLEGameLogic& operator=(const CGLEGameLogic&) = delete;

    // Sets the logic's floating-point mode for the call and hands the event to
    // the game logic's sink, then to the world's handlers.
    void PostEvent(const QN::CEvent& event) override;
    void Tick(CGLEProfile* profile) override;
    uint32_t GetCurrentTurn() const override;
    CGLETerrainHiRes* GetTerrainHiRes() override;
    CGLETerrainLowRes* GetTerrainLowRes() override;
    CGLELandscape* GetLandscape() override { return m_landscape.get(); }
    ITerrainDisplay* GetTerrainDisplay() override;
    IEntitiesSound* GetEntitiesSound() override;
    IGLEGUIInterface* GetGUIInterface() override;
    IEntitiesDisplay* GetEntitiesDisplay() override;
    IGLEEffectsDisplay* GetEffectsDisplay() override;
    IGLEEditingInterfaces* GetEditingInterfaces() override;
    IGLEEntitiesEditing* GetEntitiesEditing() override;
    IRegionInfo* GetRegionInfo() override;
    void NewMap(int sizeX, int sizeY) override;
    void LoadMap(const char* path) override;
    bool Save(const char* folder) override;
    bool Load(const char* folder) override;
    CPlayerExplorationHandler* GetPlayerExplorationHandler(int player) override;
    const IPlayerExplorationView* GetPlayerExplorationView(int player) override;
    uint32_t CreateEntity(const CGLEEntityCreator& creator, bool createBehaviors) override;
    uint32_t CreateEffect(const CGLEEffectCreator& creator) override;
    void ComputeChecksum(uint32_t& out) override;
    void AddEventHandler(uint32_t eventId, IEventHandler* handler) override;
    void DispatchEvent(QN::CEvent& event) override;

    // Removes and deletes every slot of the signal whose target is the owner.
    template <class... Args>
    static void RemoveListener(QN::TSignal<Args...>& signal, const void* owner) {
        signal.DisconnectTarget(owner);
    }
    // Deletes the object at the end of the current turn, after every tick.
    void DeleteLater(QN::IObject* object);
    // Where every event posted to the world goes first; set by the game logic.
    void SetGameLogicSink(QN::IPostEvent* sink) { m_gameLogicSink = sink; }
    // Where entities post 0x20016 (announced) and 0x20017 (destroyed); null
    // (nothing is posted) until the trigger system is joined. Not owned.
    void SetTriggerSystem(QN::IPostEvent* triggers) { m_triggerSystem = triggers; }
    QN::IPostEvent* GetTriggerSystem() const { return m_triggerSystem; }

    const CGLEGameLogicParams& GetParams() const { return m_params; }
    CGameTime& GetGameTime() { return *m_gameTime; }
    CGLEEntityManager& GetEntityManager() { return *m_entityManager; }
    CGLETaskListMgr& GetTaskListMgr() { return *m_taskListMgr; }
    // The animation sets, read when the world was made.
    CGLEAnimSetMgr& GetAnimSetMgr() { return *m_animSetMgr; }
    // Null before the first map is made.
    CGLEPlayers* GetPlayers() { return m_players.get(); }
    const CMapProps* GetMapProps() const { return m_mapProps.get(); }
    uint32_t GetRandomSeed() const { return m_randomSeed; }
    // Only loading a saved game sets the seed; otherwise only draws change it.
    void SetRandomSeed(uint32_t seed) { m_randomSeed = seed; }
    // One draw of the generator: seed = seed * 0x6C078965 + 1 (mod 2^32); answers the new seed.
    uint32_t RandomDraw();
    // One draw, answered as (seed >> 16) / 65535: 0..1, both ends included.
    float RandomFloat();
    // RandomFloat() * (max - min) + min.
    float RandomRange(float min, float max);
    // The region lists; they have no regions before the first map.
    CRegionArray* GetRegionArray() { return m_regionArray.get(); }
    // The scripts' entity-in-range requests, tested in the turn's last step.
    CDistanceChecks& GetDistanceChecks() { return *m_distanceChecks; }
    // The scripting link: the engine's script tables, the map script and its
    // callbacks, the every-turn and every-second events.
    IGLEScripting* GetScripting() { return m_scripting.get(); }

private:
    explicit CGLEGameLogic(const CGLEGameLogicParams& params);
    void RunDeferredDeletions();
    // Saving and loading (WorldFiles.cpp), map loading (MapLoader.cpp).
    void SaveParts(const char* folder);
    void LoadParts(const char* folder);
    // A new landscape joined to the world: its link, type bytes and change handler.
    void InstallLandscape(std::unique_ptr<CGLELandscape> landscape);
    // The landscape reports a changed position: terrain and entity blocking around it are brought up to date.
    void OnTerrainChanged(C2DVector position);

    CGLEGameLogicParams m_params;
    std::unique_ptr<CGameTime> m_gameTime;
    std::unique_ptr<CMapProps> m_mapProps;
    std::unique_ptr<CGLEPlayers> m_players;
    std::unique_ptr<CGLELandscape> m_landscape;
    // Joins the landscape and the entities; goes before the landscape.
    std::unique_ptr<CLandscapeLink> m_landscapeLink;
    // Made with the landscape; goes before it.
    std::unique_ptr<CTerrainDisplay> m_terrainDisplay;
    CEventHandlerTable m_eventHandlers;
    std::vector<QN::IObject*> m_deferredDeletions;
    QN::IPostEvent* m_gameLogicSink = nullptr;
    QN::IPostEvent* m_triggerSystem = nullptr;
    std::unique_ptr<CDistanceChecks> m_distanceChecks;
    // The trigger system made on the logic's script state (null when one existed already).
    EScr::CScriptTriggerSystem* m_ownTriggerSystem = nullptr;
    std::unique_ptr<IGLEScripting> m_scripting;
    uint32_t m_randomSeed = 0;
    std::unique_ptr<CGLEEntityManager> m_entityManager;
    std::unique_ptr<CGLETaskListMgr> m_taskListMgr;
    std::unique_ptr<CGLEAnimSetMgr> m_animSetMgr;
    std::unique_ptr<CRegionArray> m_regionArray;
    std::unique_ptr<CGLEGUIInterface> m_guiInterface;
    std::unique_ptr<CGLEEntitiesDisplay> m_entitiesDisplay;
    std::unique_ptr<CGLEEffectsDisplay> m_effectsDisplay;
    std::unique_ptr<CEntitiesSound> m_entitiesSound;
    std::unique_ptr<CRegionInfo> m_regionInfo;
    // Made on first request; ended through its Release.
    CGLEEditingInterfaces* m_editingInterfaces = nullptr;
};

// Replaces an entity by one of the same kind for another player and answers
// the new id: the old id when the player is absent or already the entity's,
// 0 for id 0, a stale id or when the replacement could not be made.
uint32_t ChangeEntityPlayer(uint32_t entityId, int player);

}  // namespace EGL
