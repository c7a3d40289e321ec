/*
 * Owns the one running world and moves it forward turn by turn. Create builds it and s_current
 * makes it reachable for the rest of the engine. The constructor makes the stores and services,
 * while landscape and players are installed later, as by NewMap, so their accessors can return
 * null. Tick raises the turn number and then updates the parts in a fixed order. Objects that die
 * wait in m_deferredDeletions until Tick or the destructor frees them. The random seed and turn
 * number are shared state that ComputeChecksum folds into its sum.
 */
#include "logic/engine/GameLogic.h"

#include "core/ClassFactory.h"
#include "core/Crc32.h"
#include "core/Log.h"
#include "logic/engine/AnimSet.h"
#include "logic/engine/CGLEGUIInterface.h"
#include "logic/engine/CategoryTable.h"
#include "logic/engine/DistanceChecks.h"
#include "logic/engine/Effect.h"
#include "logic/engine/EffectProps.h"
#include "logic/engine/EffectStore.h"
#include "logic/engine/EntitiesSound.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EntityTypeInfo.h"
#include "logic/engine/GLEEditingInterfaces.h"
#include "logic/engine/GLEEffectsDisplay.h"
#include "logic/engine/GLEEntitiesDisplay.h"
#include "logic/engine/GLEScripting.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/LandscapeLink.h"
#include "logic/engine/LogicFPMode.h"
#include "logic/engine/MapProps.h"
#include "logic/engine/MapSignals.h"
#include "logic/engine/PlayerExploration.h"
#include "logic/engine/Players.h"
#include "logic/engine/RegionInfo.h"
#include "logic/engine/TerrainDisplay.h"
#include "logic/engine/RegionLists.h"
#include "logic/engine/StaticEntry.h"
#include "logic/engine/TaskListMgr.h"
#include "logic/engine/TerrainHiRes.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "logic/interfaces/GlobalEventPoster.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "script/ScriptTriggerSystem.h"

#include <x86intrin.h>

namespace EGL {

QN::TSignal<int, int> OnMapSizeChanged;
QN::TSignal<> OnMapLoaded;

namespace {

// Set first and cleared last in a world's life, so code that runs during construction or teardown
// can still reach the world. It does not own it.
CGLEGameLogic* s_current = nullptr;

// Adds the cycles of each finished step to its counter; costs nothing without a profile.
class CProfileSteps {
public:
    explicit CProfileSteps(CGLEProfile* profile) : m_profile(profile) {
        if (m_profile)
            m_profile->lastReading = __rdtsc();
    }

    // Each step is charged the cycles since the reading before it: readings of 1000, 1400 and 1500
    // add 400 to the first step and 100 to the second. The counters add up over ticks.
    void Finished(CGLEProfile::Step step) {
        if (!m_profile)
            return;
        const uint64_t now = __rdtsc();
        m_profile->cycles[step] += now - m_profile->lastReading;
        m_profile->lastReading = now;
    }

private:
    CGLEProfile* m_profile;
};

}  // namespace

CGLEGameLogic* CGLEGameLogic::Create(const CGLEGameLogicParams& params) {
    // One world at a time: a second request gets null until the first world is deleted.
    if (s_current)
        return nullptr;
    // When a constructor throws, the destructor does not run. Members already built clean up after
    // themselves, but the globals must be undone by hand, or s_current would point to freed memory
    // and block later calls.
    try {
        return new CGLEGameLogic(params);
    } catch (...) {
        // A world that could not be built leaves no stores behind.
        CGLEEffectManager::Destroy();
        SetEntityTypePropsTable(nullptr);
        s_current = nullptr;
        throw;
    }
}

CGLEGameLogic* CGLEGameLogic::GetCurrent() {
    return s_current;
}

IGLEGameLogic* GetCurrentEngineLogic() {
    return s_current;
}

CGLEGameLogic::CGLEGameLogic(const CGLEGameLogicParams& params) : m_params(params) {
    s_current = this;
    SetEntityTypePropsTable(m_params.entitiesProps);
    m_entityManager = std::make_unique<CGLEEntityManager>();
    m_regionArray = std::make_unique<CRegionArray>();
    CGLEEffectManager::Create();
    RebuildCategoryTable(m_params.entitiesProps);
    m_guiInterface = std::make_unique<CGLEGUIInterface>();
    m_entitiesDisplay = std::make_unique<CGLEEntitiesDisplay>();
    m_effectsDisplay = std::make_unique<CGLEEffectsDisplay>();
    m_entitiesSound = std::make_unique<CEntitiesSound>();
    m_gameTime = std::make_unique<CGameTime>();
    m_regionInfo = std::make_unique<CRegionInfo>();
    m_animSetMgr = std::make_unique<CGLEAnimSetMgr>(m_params.animSetIds);
    SetAnimSetMgr(m_animSetMgr.get());
    m_animSetMgr->LoadAll();
    m_taskListMgr = std::make_unique<CGLETaskListMgr>(GetIDTable(EIDTable::TaskLists));
    SetTaskListMgr(m_taskListMgr.get());
    // The trigger system comes before the scripting object, whose constructor registers event
    // getters on the system it finds. Two pointers are kept so that the destructor can stop
    // posting through m_triggerSystem early and still destroy the system late through
    // m_ownTriggerSystem.
    if (m_params.logicScriptState) {
        m_ownTriggerSystem = EScr::CScriptTriggerSystem::CreateInstance(m_params.logicScriptState);
        m_triggerSystem = m_ownTriggerSystem;
    }
    m_scripting = CreateGLEScripting(m_params.guiScriptState, m_params.logicScriptState);
    ResolveStaticIDs();
    m_distanceChecks = std::make_unique<CDistanceChecks>();
}

CGLEGameLogic::~CGLEGameLogic() {
    // The game is over: the entities removed below call no map script, which
    // could make new ones in a world being taken down.
    m_triggerSystem = nullptr;
    m_distanceChecks.reset();
    m_scripting.reset();
    // Hook: the landscape's change signal is disconnected.
    for (int32_t s = 1; s <= m_entityManager->GetHighestUsedSlot(); ++s) {
        CGLEEntity* entity = m_entityManager->GetSlot(s).item;
        if (entity && entity->IsRegistered())
            entity->Kill(true);
    }
    // Kill can queue objects for deletion, so the queue is emptied while the entity manager still
    // exists.
    RunDeferredDeletions();
    m_entityManager->Clear();
    m_entityManager.reset();
    CGLEEffectManager::Destroy();
    m_regionArray.reset();
    m_guiInterface.reset();
    m_taskListMgr.reset();
    // Hook: the animation-set database is deleted.
    m_animSetMgr.reset();
    m_gameTime.reset();
    if (m_players)
        m_players->RemoveAllPlayers();
    m_players.reset();
    m_mapProps.reset();
    // The link and the display were built over the landscape, so they go before it.
    m_landscapeLink.reset();
    m_terrainDisplay.reset();
    m_landscape.reset();
    m_entitiesSound.reset();
    m_regionInfo.reset();
    m_entitiesDisplay.reset();
    m_effectsDisplay.reset();
    if (m_editingInterfaces)
        m_editingInterfaces->Release();
    m_editingInterfaces = nullptr;
    if (m_ownTriggerSystem)
        m_ownTriggerSystem->Destroy();
    CGlobalEventPoster::Destroy();
    SetEntityTypePropsTable(nullptr);
    s_current = nullptr;
}

void CGLEGameLogic::PostEvent(const QN::CEvent& event) {
    CLogicFPMode fpMode;
    // The sink gets the event first, before the world's own handlers can write answers into it.
    if (m_gameLogicSink)
        m_gameLogicSink->PostEvent(event);
    // Handlers take events as changeable (queries write answers into them).
    DispatchEvent(const_cast<QN::CEvent&>(event));
}

void CGLEGameLogic::Tick(CGLEProfile* profile) {
    CLogicFPMode fpMode;
    CProfileSteps steps(profile);
    // The turn grows first, so the steps below, including the scripts' second clock, work with the
    // new number.
    ++m_gameTime->currentTurn;
    m_entityManager->Update();
    steps.Finished(CGLEProfile::EnM);
    if (CGLEEffectManager* effects = GetEffectManager())
        effects->Update();
    steps.Finished(CGLEProfile::EfM);
    m_scripting->Tick();
    steps.Finished(CGLEProfile::Scr);
    if (m_players)
        m_players->Tick();
    steps.Finished(CGLEProfile::PM);
    // Deletion waits until entities, effects, scripts and players are done, so pointers to objects
    // killed in this turn hold through those steps. What the distance checks queue afterwards
    // stays until the next tick.
    RunDeferredDeletions();
    steps.Finished(CGLEProfile::DO);
    m_distanceChecks->Update(m_gameTime->currentTurn, *m_entityManager, m_triggerSystem);
    steps.Finished(CGLEProfile::EDC);
}

IEntitiesSound* CGLEGameLogic::GetEntitiesSound() {
    return m_entitiesSound.get();
}

IGLEGUIInterface* CGLEGameLogic::GetGUIInterface() {
    return m_guiInterface.get();
}

IEntitiesDisplay* CGLEGameLogic::GetEntitiesDisplay() {
    return m_entitiesDisplay.get();
}

IGLEEffectsDisplay* CGLEGameLogic::GetEffectsDisplay() {
    return m_effectsDisplay.get();
}

IGLEEditingInterfaces* CGLEGameLogic::GetEditingInterfaces() {
    // Made on first use and then kept until the destructor, so the proxies of its entity editor
    // last as long as the world.
    if (!m_editingInterfaces)
        m_editingInterfaces = new CGLEEditingInterfaces;
    return m_editingInterfaces;
}

IGLEEntitiesEditing* CGLEGameLogic::GetEntitiesEditing() {
    return GetEditingInterfaces()->GetEntitiesEditing();
}

IRegionInfo* CGLEGameLogic::GetRegionInfo() {
    return m_regionInfo.get();
}

uint32_t CGLEGameLogic::GetCurrentTurn() const {
    // The time object is made after the entity manager and dropped before the players, so a turn
    // asked for outside its life reads as 0.
    return m_gameTime ? m_gameTime->currentTurn : 0;
}

CGLETerrainHiRes* CGLEGameLogic::GetTerrainHiRes() {
    return m_landscape ? &m_landscape->GetTerrainHiRes() : nullptr;
}

CGLETerrainLowRes* CGLEGameLogic::GetTerrainLowRes() {
    return m_landscape ? &m_landscape->GetTerrainLowRes() : nullptr;
}

ITerrainDisplay* CGLEGameLogic::GetTerrainDisplay() {
    return m_terrainDisplay.get();
}

void CGLEGameLogic::NewMap(int sizeX, int sizeY) {
    CLogicFPMode fpMode;
    // An impossible size leaves the present map as it is.
    if (!CGLELandscape::IsValidSize(sizeX, sizeY)) {
        QN::Log("NewMap: a map of %d x %d nodes is not possible (1 to 831 on each axis)\n", sizeX, sizeY);
        return;
    }
    InstallLandscape(std::make_unique<CGLELandscape>(static_cast<uint32_t>(sizeX), static_cast<uint32_t>(sizeY)));
    m_distanceChecks = std::make_unique<CDistanceChecks>();
    m_mapProps = std::make_unique<CMapProps>();
    if (m_players)
        m_players->RemoveAllPlayers();
    // The players take their size from the new terrain, so the landscape must be installed by now.
    // Their ids start at 1: a numberOfPlayer of 4 adds players 1 to 4.
    m_players = std::make_unique<CGLEPlayers>(m_landscape->GetTerrainHiRes().GetSizeX(),
                                              m_landscape->GetTerrainHiRes().GetSizeY());
    for (uint32_t player = 1; player <= m_mapProps->numberOfPlayer; ++player)
        m_players->AddPlayer(static_cast<int>(player));
    m_regionArray->Rebuild(sizeX, sizeY);
    if (CGLEEffectManager* effects = GetEffectManager())
        effects->GetBlockLists().Rebuild(sizeX, sizeY);
    m_scripting->CallNewGame();
    // Blocking and tiling follow the new-game callback, so they work on the landscape as the
    // script left it. The size signal comes last, when the map is complete.
    m_landscape->ResetTerrainBlocking(true);
    m_landscape->BuildTiling();
    OnMapSizeChanged.Raise(sizeX, sizeY);
}

// The link and display of the old landscape go before it is replaced, since they were built over
// it. The blocking signal belongs to the landscape, so each new one needs its own connection.
void CGLEGameLogic::InstallLandscape(std::unique_ptr<CGLELandscape> landscape) {
    m_landscapeLink.reset();
    m_terrainDisplay.reset();
    m_landscape = std::move(landscape);
    m_landscapeLink = std::make_unique<CLandscapeLink>(*m_landscape);
    m_terrainDisplay = std::make_unique<CTerrainDisplay>(*m_landscape);
    m_landscape->SetTypeBytes({static_cast<const CTerrainTypeLogicProps*>(m_params.terrainTypeProps),
                               m_params.waterTypeProps});
    m_landscape->GetBlockingRemovedSignal().Connect(this, &CGLEGameLogic::OnTerrainChanged);
}

CPlayerExplorationHandler* CGLEGameLogic::GetPlayerExplorationHandler(int player) {
    return m_players ? m_players->GetExplorationHandler(player) : nullptr;
}

const IPlayerExplorationView* CGLEGameLogic::GetPlayerExplorationView(int player) {
    return GetPlayerExplorationHandler(player);
}

// Returns the new id, or 0 when the type is 0, no entity of the class can be made or the store is
// full. The creator's data goes in before the behaviors are made, and Announce comes last, so
// others hear only of a finished entity.
uint32_t CGLEGameLogic::CreateEntity(const CGLEEntityCreator& creator, bool createBehaviors) {
    if (creator.type == 0)
        return 0;
    uint32_t classId = GetEntityTypeClassId(creator.type);
    // A type without a class of its own becomes a plain CGLEEntity.
    if (classId == 0)
        classId = CGLEEntity::ClassId;
    QN::IObject* object = QN::GetClassFactory()->CreateObject(classId);
    // Entity classes are told apart by their run-time type.
    CGLEEntity* entity = dynamic_cast<CGLEEntity*>(object);
    if (!entity) {
        // The factory may have made an object of another kind, which is freed here; if it made
        // none, deleting null does nothing.
        delete object;
        return 0;
    }
    entity->InitFromCreator(creator);
    if (createBehaviors)
        entity->CreateBehaviors();
    if (!entity->IsRegistered()) {
        // The store was full: nothing can reach the entity, so it goes at the turn's end.
        entity->Kill(false);
        return 0;
    }
    entity->Announce();
    return entity->GetID();
}

uint32_t CGLEGameLogic::CreateEffect(const CGLEEffectCreator& creator) {
    const CGLEEffectProps* props = GetEffectTypeProps(creator.effectType);
    // Without props, or with a class of 0 in them, the effect becomes a plain CEffect.
    const uint32_t classId = props && props->effectClass != 0 ? props->effectClass : CEffect::ClassId;
    QN::IObject* object = QN::GetClassFactory()->CreateObject(classId);
    // Effect classes are told apart by their run-time type.
    CEffect* effect = dynamic_cast<CEffect*>(object);
    if (!effect) {
        delete object;
        return 0;
    }
    // The effect has its id before InitFromCreator runs, so a full store is noticed before any
    // data is filled in.
    if (effect->GetID() == 0) {
        // The store was full.
        delete effect;
        return 0;
    }
    const uint32_t id = effect->GetID();
    effect->InitFromCreator(creator);
    return id;
}

// One step of a linear congruential generator, wrapping modulo 2^32: a seed of 0 gives 1, then
// 0x6C078966. Each draw changes the seed that the checksum includes, so one extra draw alters the
// sum.
uint32_t CGLEGameLogic::RandomDraw() {
    m_randomSeed = m_randomSeed * 0x6C078965u + 1u;
    return m_randomSeed;
}

// Takes the upper 16 bits, 0 to 65535, and scales them by about 1/65535, so the result runs from 0
// to about 1; 32768 gives roughly 0.50001.
float CGLEGameLogic::RandomFloat() {
    return static_cast<float>(RandomDraw() >> 16) * 1.5259022e-5f;
}

// With min 2 and max 6, a random value of 0.25 gives 0.25 * 4 + 2 = 3.
float CGLEGameLogic::RandomRange(float min, float max) {
    CLogicFPMode fpMode;
    return RandomFloat() * (max - min) + min;
}

// Different sums show that two worlds have drifted apart. Equal sums prove less, since entities
// enter by id only, without position or health. The order of the feeds is part of the result.
void CGLEGameLogic::ComputeChecksum(uint32_t& out) {
    uint32_t crc = 0xFFFFFFFF;
    const auto feed = [&crc](uint32_t word) {
        // The bytes are taken lowest first by shifting, so the sum does not depend on the
        // machine's byte order: 0x01020304 is fed as 04 03 02 01.
        const uint8_t bytes[4] = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8),
                                  static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 24)};
        QN::CRC32Update(crc, bytes, 4);
    };
    const int32_t highest = m_entityManager->GetHighestUsedSlot();
    feed(static_cast<uint32_t>(highest));
    uint32_t count = 0;
    // The highest used slot itself is left out.
    for (int32_t s = 1; s < highest; ++s) {
        if (const CGLEEntity* entity = m_entityManager->GetSlot(s).item) {
            feed(entity->GetID());
            ++count;
        }
    }
    const CGLEEffectManager* effects = GetEffectManager();
    feed(static_cast<uint32_t>(effects ? effects->GetHighestUsedSlot() : 0));
    feed(count);
    feed(m_randomSeed);
    feed(m_gameTime->currentTurn);
    out = crc;
}

void CGLEGameLogic::AddEventHandler(uint32_t eventId, IEventHandler* handler) {
    m_eventHandlers.Add(eventId, handler);
}

void CGLEGameLogic::DispatchEvent(QN::CEvent& event) {
    m_eventHandlers.Dispatch(event);
}

// InstallLandscape connects this to the landscape's blocking-removed signal.
void CGLEGameLogic::OnTerrainChanged(C2DVector position) {
    if (m_landscape)
        m_landscape->UpdateBlockingAround(position, 3000.0f);
}

// Takes over the object: it must be queued once only and not be deleted elsewhere. Null is
// ignored.
void CGLEGameLogic::DeleteLater(QN::IObject* object) {
    if (object)
        m_deferredDeletions.push_back(object);
}

void CGLEGameLogic::RunDeferredDeletions() {
    // By index: a destructor may queue further objects, which go in this pass too.
    for (size_t i = 0; i < m_deferredDeletions.size(); ++i)
        delete m_deferredDeletions[i];
    m_deferredDeletions.clear();
}

// Changes the owner by replacing the entity, so callers must go on with the returned id. The old
// id comes back when the player is not present or already owns the entity; 0 means that the entity
// is gone or the replacement could not be made.
uint32_t ChangeEntityPlayer(uint32_t entityId, int player) {
    CGLEGameLogic* world = CGLEGameLogic::GetCurrent();
    if (!world || !world->GetPlayers() || !world->GetPlayers()->IsPlayerPresent(player))
        return entityId;
    CGLEEntity* entity = GetEntityByID(entityId);
    if (!entity)
        return 0;
    if (entity->GetPlayer() == player)
        return entityId;
    entity->OnBeforePlayerChange();
    // Creator and health are read before Kill, while the entity still has its state; the health is
    // then set on the replacement by hand.
    CGLEEntityCreator creator;
    entity->FillCreator(creator);
    const int32_t health = entity->GetHealth();
    QN::CEvent beforeReplace(EventId::BeforeReplace);
    entity->DispatchEvent(beforeReplace);
    entity->Kill(false);
    creator.playerId = player;
    const uint32_t newId = world->CreateEntity(creator, true);
    if (CGLEEntity* replacement = GetEntityByID(newId))
        replacement->SetHealth(health);
    return newId;
}

}  // namespace EGL
