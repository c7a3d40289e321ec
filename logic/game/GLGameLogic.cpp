/*
 * Builds the engine logic and the game's parts above it in thirteen ordered steps, runs them turn
 * by turn and takes them down again. Each part is published through the shared accessors as it is
 * made, because later steps and the static player hooks find it there. Events come in through
 * PostEvent, which checks player commands, and go on to the handlers registered under their id.
 * Construct and TearDown belong together: whatever a step makes, TearDown must be able to undo
 * even when later steps never ran.
 */
#include "logic/game/GLGameLogic.h"

#include "core/Exception.h"
#include "core/IDManager.h"
#include "core/Log.h"
#include "core/PlatformUtils.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EntityProps.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/LogicFPMode.h"
#include "logic/engine/MapSignals.h"
#include "logic/engine/PlayerExploration.h"
#include "logic/engine/Players.h"
#include "logic/engine/TaskListMgr.h"
#include "logic/game/CommandHandlers.h"
#include "logic/game/EntityGameSpecifics.h"
#include "logic/game/GLScriptingHook.h"
#include "logic/game/LogicInterfaceFactory.h"
#include "logic/game/LogicProfile.h"
#include "logic/game/LogicProperties.h"
#include "logic/game/LogicTurnServices.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/ResearchDoneEvent.h"
#include "logic/game/StaticGameIDs.h"
#include "logic/game/TechnologyTables.h"
#include "logic/game/WeatherHandler.h"
#include "logic/interfaces/CommandCheck.h"
#include "logic/interfaces/CommandEvents.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/GlobalEventPoster.h"
#include "logic/interfaces/GlueIDManagers.h"
#include "logic/interfaces/TechnologyResearchedEvent.h"
#include "logic/interfaces/events/KindQueryIds.h"
#include "logic/interfaces/events/SyncEventIds.h"
#include "logic/interfaces/events/WorkerEventIds.h"
#include "script/ScriptCallbacks.h"

#include <vector>

namespace GGL {

namespace {

// True from the start of the constructor until the last line of TearDown, so Create can succeed
// again after a failed construction as well as after a normal end.
bool s_exists = false;
void (*s_stepHook)(int) = nullptr;

void Step(int step) {
    if (s_stepHook)
        s_stepHook(step);
}

// The id manager in the first word of a type-property table.
QN::IIDManager* FirstWordManager(const void* table) {
    // Reads the table's first word as a pointer, so the table must begin with a pointer to a
    // QN::IIDManager; any other layout would publish a wild pointer. A null table gives null.
    return table ? *static_cast<QN::IIDManager* const*>(table) : nullptr;
}

EGL::CGLEGameLogicParams EngineParams(const SGameLogicInitData& init) {
    EGL::CGLEGameLogicParams params;
    params.terrainTypeProps = init.terrainTypeProps;
    params.entitiesProps = init.entitiesProps;
    params.effectsProps = init.effectTypeProps;
    params.animationProps = init.animationProps;
    params.waterTypeProps = init.waterTypeProps;
    params.guiScriptState = init.callbackScriptState;
    params.logicScriptState = init.secondScriptState;
    params.soundSink = init.gameModeWord;
    params.animSetIds = init.animSetIds;
    params.modelIds = init.modelIds;
    return params;
}

// Takes the pointer by reference and clears it, so a second call does nothing.
void ReleaseManager(QN::CIDManagerEx*& manager) {
    if (manager)
        manager->Release();
    manager = nullptr;
}

}  // namespace

CGLGameLogic* CGLGameLogic::Create(const SGameLogicInitData& init) {
    if (s_exists)
        return nullptr;
    CGLGameLogic* logic = new CGLGameLogic(init);
    // The hooks go in only after the constructor has returned, so a construction that throws
    // leaves none of them behind.
    EGL::CGLEPlayers::SetPlayerAddedCallback(&CGLGameLogic::OnPlayerAdded);
    EGL::CGLEPlayers::SetPlayerRemovedCallback(&CGLGameLogic::OnPlayerRemoved);
    InstallEntityHooks();
    return logic;
}

void CGLGameLogic::SetConstructionStepHook(void (*hook)(int step)) {
    s_stepHook = hook;
}

CGLGameLogic::CGLGameLogic(const SGameLogicInitData& init) {
    s_exists = true;
    try {
        Construct(init);
    } catch (...) {
        // C++ runs no destructor for an object whose constructor threw, so the clean-up has to be
        // called here. The members are still alive at this point; they are destroyed only after
        // the exception leaves the constructor body.
        TearDown();
        throw;
    }
}

void CGLGameLogic::Construct(const SGameLogicInitData& init) {
    CGameLogicAccessors& published = PublishedAccessors();
    // Each step is announced before its work. A hook that throws at 5, for example, leaves the
    // engine made and published but the gameLogic accessor not yet set to this object, and
    // TearDown has to cope with that.
    Step(1);
    // Has to be true before step 10: while it is false, AddEventHandler deletes the handlers it is
    // given, and the net handlers would be lost.
    m_handlersInitialised = true;
    m_weatherMachineEffectsActive = false;
    Step(2);
    m_profile = std::make_unique<CLogicProfile>();
    Step(3);
    m_logicProperties = CLogicProperties::LoadFromFile();
    published.logicProperties = m_logicProperties.get();
    Step(4);
    published.headSetTable = init.headSetTable;
    m_engine = EGL::CGLEGameLogic::Create(EngineParams(init));
    // m_engine stays null in this case, so TearDown does not release the engine logic that belongs
    // to someone else.
    if (!m_engine)
        throw QN::CMessageException("The game logic needs a new engine logic, but one exists already.");
    published.engineLogic = m_engine;
    m_engine->SetGameLogicSink(this);
    Step(5);
    published.gameLogic = this;
    published.goodsIds = FirstWordManager(init.goodsTable);
    published.damageClassIds = FirstWordManager(init.damageClassTable);
    published.damageClassTable = init.damageClassTable;
    Step(6);
    // Without an installed factory both interfaces stay null, and construction goes on.
    if (const CLogicInterfaceFactory* interfaces = GetLogicInterfaceFactory()) {
        m_opeInterface = interfaces->createOPEInterface();
        m_guiInterface = interfaces->createGUIInterface();
    }
    Step(7);
    m_attachmentTypeIds = QN::CIDManagerEx::Create();
    // Published before ResolveAll, which is handed no manager of its own. The ability ids below
    // follow the same order.
    published.attachmentTypeIds = m_attachmentTypeIds;
    StaticAttachmentTypeList().ResolveAll();
    m_abilityIds = QN::CIDManagerEx::Create();
    published.abilityIds = m_abilityIds;
    StaticHeroAbilityList().ResolveAll();
    Step(8);
    m_technologies = std::make_unique<CTechnologies>();
    m_technologies->Load();
    // Taken from the glue tables and not owned here, so TearDown only clears the accessor, whereas
    // it releases the two managers made in step 7.
    published.technologyIds = GGlue::GetGlueIDTable(GGlue::EGlueIDTable::Technologies);
    published.entityCategoryIds = init.entitiesProps ? init.entitiesProps->GetCategoryIDs() : nullptr;
    Step(9);
    m_engine->GetTaskListMgr().LoadAll();
    Step(10);
    RegisterNetHandlers();
    Step(11);
    published.callbackScriptState = init.callbackScriptState;
    published.secondScriptState = init.secondScriptState;
    m_scripting.reset(CreateGLScripting(init.secondScriptState, init.callbackScriptState));
    Step(12);
    m_weatherHandler = std::make_unique<CWeatherHandler>();
    m_playerManager = std::make_unique<CPlayerManager>();
    Step(13);
    m_globalInvulnerability = false;
}

CGLGameLogic::~CGLGameLogic() {
    TearDown();
}

void CGLGameLogic::Release() {
    // Only static calls may follow, as the object is gone. The hooks stay installed during the
    // destruction, so a player removed in its course still goes through OnPlayerRemoved.
    delete this;
    EGL::CGLEPlayers::SetPlayerAddedCallback(nullptr);
    EGL::CGLEPlayers::SetPlayerRemovedCallback(nullptr);
}

IWeatherSystem* CGLGameLogic::GetWeatherSystem() {
    return m_weatherHandler.get();
}

void CGLGameLogic::RemoveUnitsAnswering(uint32_t queryId) {
    EGL::CGLEEntityManager& store = m_engine->GetEntityManager();
    // Slots start at 1, and the upper bound is read again on each pass because a kill may change
    // the store.
    for (int32_t slot = 1; slot <= store.GetHighestUsedSlot(); ++slot) {
        EGL::CGLEEntity* entity = store.GetSlot(slot).item;
        if (!entity || !entity->IsRegistered())
            continue;
        // A new query for each entity, so that no answer carries over from the one before.
        EGL::CEventGetValueBool query(queryId);
        entity->DispatchEvent(query);
        if (query.GetValue())
            entity->Kill(true);
    }
}

// Every step checks what exists, so a construction that threw part-way is undone too.
void CGLGameLogic::TearDown() {
    CGameLogicAccessors& published = PublishedAccessors();
    if (m_engine) {
        // Before anything goes: nothing removed from here on fell in play.
        NotifyGameEnding();
        // Needs the entity store and the event handling of a complete engine, so it has to come
        // before the release below. The player manager also outlives that release, which keeps it
        // available to the player hooks.
        RemoveUnitsAnswering(KindQueries::IsSoldier);
        RemoveUnitsAnswering(KindQueries::IsLeader);
        // The engine logic runs its deferred deletions as it is deleted.
        EGL::IGLEGameLogic::Release(m_engine);
        m_engine = nullptr;
    }
    m_weatherHandler.reset();
    EGL::CGLEGameLogic::RemoveListener(EGL::OnMapLoaded, this);
    EGL::CGLEGameLogic::RemoveListener(EGL::OnMapSizeChanged, this);
    published.engineLogic = nullptr;
    m_playerManager.reset();
    m_scripting.reset();
    published.technologyIds = nullptr;
    published.technologyCategoryIds = nullptr;
    m_technologies.reset();
    // The accessor is cleared before its manager is released, so nobody can fetch a pointer to a
    // freed manager; the ability ids follow the same order.
    published.attachmentTypeIds = nullptr;
    ReleaseManager(m_attachmentTypeIds);
    published.abilityIds = nullptr;
    ReleaseManager(m_abilityIds);
    if (const CLogicInterfaceFactory* interfaces = GetLogicInterfaceFactory()) {
        if (m_opeInterface)
            interfaces->destroyOPEInterface(m_opeInterface);
        if (m_guiInterface)
            interfaces->destroyGUIInterface(m_guiInterface);
    }
    m_opeInterface = nullptr;
    m_guiInterface = nullptr;
    if (published.gameLogic == this)
        published.gameLogic = nullptr;
    published.logicProperties = nullptr;
    m_logicProperties.reset();
    m_profile.reset();
    // The table owns its handlers as bare pointers, so clearing it alone would leak them. The
    // command handlers object goes after the handlers it registered.
    for (auto& [id, handler] : m_handlers)
        delete handler;
    m_handlers.clear();
    m_commandHandlers.reset();
    // From here on Dispatch ignores events, and AddEventHandler deletes what it is given.
    m_handlersInitialised = false;
    // What belongs to the type-property databases and the game mode is not
    // answered any more either: it may end before them.
    published = CGameLogicAccessors();
    s_exists = false;
}

void CGLGameLogic::Tick() {
    // Lives until the end of the function, so the engine, the weather, the players and the
    // computer players all run under the logic's floating-point mode.
    EGL::CLogicFPMode fpMode;
    CLogicProfile& profile = *m_profile;
    profile.timer.Reset();
    EGL::CGLEProfile engineLaps;
    m_engine->Tick(&engineLaps);
    // Added and not assigned, so the profile sums up the engine's steps over many turns.
    for (int lap = 0; lap < EGL::CGLEProfile::StepCount; ++lap)
        profile.laps[lap] += engineLaps.cycles[lap];
    uint64_t engineTurn = 0;
    // Closes the engine's share into a local that is not used further, since its cycles were
    // already added from engineLaps; the weather lap then does not include them.
    profile.timer.Update64(engineTurn);

    m_weatherHandler->Tick();
    profile.timer.Update64(profile.laps[CLogicProfile::Weather]);
    // Checked after the weather's own tick, so the effects go off in the same turn in which the
    // blend stops being pending.
    if (m_weatherMachineEffectsActive && !m_weatherHandler->IsBlendPending())
        DeactivateWeatherMachineEffects();
    m_playerManager->Tick();
    profile.timer.Update64(profile.laps[CLogicProfile::Players]);
    GetLogicTurnServices().UpdateComputerPlayers();
    profile.timer.Update64(profile.laps[CLogicProfile::ComputerPlayers]);
    profile.timer.AddElapsed();
}

const CTechnologyTable* CGLGameLogic::GetTechnologies() const {
    // Points into m_technologies, so the result must not be kept beyond this object's TearDown.
    return m_technologies ? &m_technologies->GetTable() : nullptr;
}

void CGLGameLogic::PrintProfile(char* buffer, size_t size) {
    m_profile->Print(buffer, size);
}

void CGLGameLogic::ResetProfile() {
    m_profile->Reset();
}

void CGLGameLogic::AddEventHandler(uint32_t eventId, EGL::IEventHandler* handler) {
    if (!m_handlersInitialised) {
        // The handler is taken over even when it is refused, so the caller must not use or delete
        // it after the call.
        delete handler;
        return;
    }
    if (handler)
        m_handlers.emplace(eventId, handler);  // a multimap puts it after those of equal id
}

void CGLGameLogic::RegisterNetHandlers() {
    m_commandHandlers = std::make_unique<CCommandHandlers>(*this);
    m_commandHandlers->Register();
    AddEventHandler(SyncEvents::SyncChecksumQuery,
                    new EGL::TEventHandler<SyncEvents::SyncChecksumQuery, QN::CEvent, CGLGameLogic>(
                        this, &CGLGameLogic::OnSyncChecksumQuery));
}

void CGLGameLogic::PostEvent(const QN::CEvent& event) {
    const uint32_t id = event.GetEventType();
    // Only ids in the command range are checked. The checksum query 0x1D002, for example, lies
    // above 0x1104C and goes straight to its handler.
    if (id >= FirstCommandId && id <= LastCommandId && !IsCommandAllowed(event, event.GetSender()))
        return;
    Dispatch(event);
}

void CGLGameLogic::PostTrustedCommand(const QN::CEvent& command) {
    if (m_commandHandlers)
        m_commandHandlers->SetTrusted(true);
    Dispatch(command);
    if (m_commandHandlers)
        m_commandHandlers->SetTrusted(false);
}

void CGLGameLogic::Dispatch(const QN::CEvent& event) {
    if (!m_handlersInitialised)
        return;
    const auto [first, last] = m_handlers.equal_range(event.GetEventType());
    if (first == last)
        return;
    // The copy keeps the loop independent of table changes made by a handler, but it holds bare
    // pointers, so no handler may be deleted while the loop runs.
    std::vector<EGL::IEventHandler*> handlers;
    for (auto it = first; it != last; ++it)
        handlers.push_back(it->second);
    // Query handlers write their answers into the event.
    QN::CEvent& changeable = const_cast<QN::CEvent&>(event);
    for (EGL::IEventHandler* handler : handlers)
        handler->Handle(&changeable);
}

void CGLGameLogic::OnSyncChecksumQuery(QN::CEvent* event) {
    // The id alone does not make the class: an event of another class under this id is left alone.
    auto* query = dynamic_cast<EGL::CEventGetValueInt*>(event);
    if (!query)
        return;
    uint32_t checksum = 0;
    GetSyncChecksum(&checksum);
    // The query carries a signed value, so the bits are kept but large sums look negative:
    // 0xFFFFFFFF is stored as -1. A reader has to convert back to unsigned.
    query->SetValue(static_cast<int>(checksum));
}

// Connected to each player's status in OnPlayerAdded. It tells the script callback first, then the
// global poster, then the map's triggers; a missing script state or trigger system skips only its
// own part.
void CGLGameLogic::OnTechnologyResearched(const CNetEventEventTechnologyPlayerIDAndEntityID& event) {
    if (EScr::CLuaState* L = GetCallbackScriptState()) {
        EScr::CallFunction3Numbers(L, "GameCallback_OnTechnologyResearched", event.playerId,
                                   static_cast<int>(event.technologyType), static_cast<int>(event.entityId));
        // Script code may have left another floating-point mode, so it is set again before the
        // logic goes on.
        QN::SetFloatingPointMode();
    }
    // The constructor takes the entity before the technology, while the script callback above gets
    // the technology before the entity.
    const CNetEventEventTechnologyPlayerIDAndEntityID feedback(FeedbackEvents::TechnologyResearched, event.playerId,
                                                               event.entityId, event.technologyType);
    EGL::CGlobalEventPoster::GetInstance().Post(feedback);
    // "LOGIC_EVENT_RESEARCH_DONE" for the map scripts' triggers.
    if (QN::IPostEvent* triggers = m_engine ? m_engine->GetTriggerSystem() : nullptr)
        triggers->PostEvent(CEventResearchDone(event.playerId, event.technologyType));
}

void CGLGameLogic::OnPlayerAdded(int player, EGL::CGLEPlayerRecord& record) {
    // The hook is static and has no object, so it finds the logic through the accessor and does
    // nothing when there is none.
    CGLGameLogic* logic = GetGameLogic();
    if (!logic || !logic->m_playerManager || logic->m_engineLoading)
        return;
    CPlayerStatus* status = OnPlayerCreated(*logic->m_playerManager, player, record);
    // Without a status nothing is connected, and the record's playerData stays as it was.
    if (!status)
        return;
    status->TechnologyResearched.Connect(logic, &CGLGameLogic::OnTechnologyResearched);
    record.playerData = status;
}

void CGLGameLogic::OnPlayerRemoved(int player, EGL::CGLEPlayerRecord& record) {
    CGLGameLogic* logic = GetGameLogic();
    if (!logic || !logic->m_playerManager || logic->m_engineLoading)
        return;
    if (CPlayerStatus* status = logic->m_playerManager->GetPlayer(player))
        status->TechnologyResearched.DisconnectTarget(logic);
    OnPlayerDestroyed(*logic->m_playerManager, player);
    record.playerData = nullptr;
}

int32_t CGLGameLogic::GetTurn() const {
    return static_cast<int32_t>(m_engine->GetCurrentTurn());
}

QN::IPostEvent& CGLGameLogic::GetEventSink() {
    // Gives the engine and not this object: the engine passes events on to its sink, which
    // Construct set to this logic.
    return *m_engine;
}

bool CGLGameLogic::LoadMap(const char* path) {
    try {
        m_engine->LoadMap(path);
        // Only exceptions derived from QN::CException become a false answer; others go on to the
        // caller.
        return true;
    } catch (const QN::CException& e) {
        // Zeroed, so the log line gets a terminated string even if GetMessage writes nothing.
        char message[512] = {};
        e.GetMessage(message, sizeof(message));
        QN::Log("The map could not be loaded: %s\n", message);
        return false;
    }
}

void CGLGameLogic::SetValidPlayerRange(int32_t first, int32_t last) {
    // Without a players object the range is dropped and not kept for later, so a caller has to set
    // it again once there is one.
    if (EGL::CGLEPlayers* players = m_engine->GetPlayers())
        players->GetExplorationUpdate().SetPlayerRange(static_cast<uint32_t>(first), static_cast<uint32_t>(last));
}

}  // namespace GGL
