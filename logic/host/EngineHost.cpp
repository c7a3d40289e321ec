/*
 * Wraps one engine world behind the game logic interfaces. Create reads the type data first, and
 * the constructor then builds the world on it, registers itself as its event sink and loads the
 * task lists. Afterwards most calls are forwarded to the world, while events go to the handlers
 * kept here by event id. Errors of the QN::CException family are logged and become null or false
 * in Create and LoadMap.
 */
#include "logic/host/EngineHost.h"

#include "core/Exception.h"
#include "core/Log.h"
#include "logic/engine/EffectStore.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/PlayerExploration.h"
#include "logic/engine/Players.h"
#include "logic/engine/TaskListMgr.h"
#include "logic/host/HostTypeData.h"

#include <cstdio>
#include <vector>

namespace GGL {

namespace {

// Set as the last step of the constructor, so a host whose construction failed is never published;
// cleared again by the destructor.
CEngineHost* s_current = nullptr;

EGL::IEngineLogic* CurrentEngine() {
    return s_current;
}

IGLGameLogic* CreateHost(const SGameLogicInitData& init) {
    return CEngineHost::Create(init);
}

void LogException(const char* what, const QN::CException& e) {
    char message[512] = {};
    e.GetMessage(message, sizeof(message));
    QN::Log("%s: %s\n", what, message);
}

}  // namespace

CGameLogicFactory CEngineHost::Factory() {
    return CGameLogicFactory{&CreateHost, &CurrentEngine};
}

CEngineHost* CEngineHost::Create(const SGameLogicInitData& init) {
    // The second test also refuses when a world exists that no host made.
    if (s_current || EGL::CGLEGameLogic::GetCurrent())
        return nullptr;
    std::unique_ptr<CHostTypeData> data;
    try {
        data = std::make_unique<CHostTypeData>();
    } catch (const QN::CException& e) {
        LogException("The engine's type data could not be read", e);
        return nullptr;
    }
    try {
        return new CEngineHost(std::move(data), init);
    } catch (const QN::CException& e) {
        LogException("The engine logic could not be made", e);
        return nullptr;
    }
}

CEngineHost* CEngineHost::GetCurrent() {
    return s_current;
}

CEngineHost::CEngineHost(std::unique_ptr<CHostTypeData> data, const SGameLogicInitData& init)
    : m_data(std::move(data)) {
    // The parameters point into m_data, which therefore has to be filled before the world is made
    // and must outlive it.
    EGL::CGLEGameLogicParams params = m_data->Params();
    // The callback state serves only when there is no second script state.
    EScr::CLuaState* state = init.secondScriptState ? init.secondScriptState : init.callbackScriptState;
    params.guiScriptState = state;
    params.logicScriptState = state;
    params.soundSink = init.gameModeWord;
    m_world = EGL::CGLEGameLogic::Create(params);
    if (!m_world)
        QN::ThrowMessageException("an engine logic exists already");
    m_world->SetGameLogicSink(this);
    m_world->GetTaskListMgr().LoadAll();
    s_current = this;
}

CEngineHost::~CEngineHost() {
    // Released in the destructor's body, before the members go: the world still reads the tables
    // owned by m_data.
    EGL::IGLEGameLogic::Release(m_world);
    if (s_current == this)
        s_current = nullptr;
}

void CEngineHost::Tick() {
    m_world->Tick(nullptr);
}

bool CEngineHost::Save(const char* folder) {
    if (m_world->Save(folder))
        return true;
    QN::Log("The game was not saved whole into %s\n", folder ? folder : "");
    return false;
}

bool CEngineHost::Load(const char* folder) {
    if (!m_world->Load(folder))
        return false;
    // Behaviours are attached only after the whole world was read, and the effects are told after
    // that. A failed load skips both.
    m_world->GetEntityManager().AttachAllBehaviors();
    if (EGL::CGLEEffectManager* effects = EGL::GetEffectManager())
        effects->NotifyLoadedAll();
    return true;
}

void CEngineHost::GetSyncChecksum(uint32_t* checksum) {
    if (checksum)
        m_world->ComputeChecksum(*checksum);
}

void CEngineHost::PrintProfile(char* buffer, size_t size) {
    // No profile is kept, so the caller gets an empty string.
    if (buffer && size > 0)
        buffer[0] = '\0';
}

void CEngineHost::AddEventHandler(uint32_t eventId, EGL::IGLEHandler<QN::CEvent, void>* handler) {
    if (handler)
        m_handlers.emplace(eventId, handler);
}

void CEngineHost::PostEvent(const QN::CEvent& event) {
    const auto range = m_handlers.equal_range(event.GetEventType());
    // Handlers added meanwhile wait for the next event.
    std::vector<EGL::IEventHandler*> handlers;
    // The pointers are copied first because a handler may call AddEventHandler, and the new entry
    // would land inside the range being walked. They stay valid during the calls, since entries
    // are never removed while the host lives.
    for (auto it = range.first; it != range.second; ++it)
        handlers.push_back(it->second.get());
    for (EGL::IEventHandler* handler : handlers)
        handler->Handle(const_cast<QN::CEvent*>(&event));
}

int32_t CEngineHost::GetTurn() const {
    return static_cast<int32_t>(m_world->GetCurrentTurn());
}

void CEngineHost::SetValidPlayerRange(int32_t first, int32_t last) {
    // Without a players object the range is dropped, not kept for later.
    if (EGL::CGLEPlayers* players = m_world->GetPlayers())
        players->GetExplorationUpdate().SetPlayerRange(static_cast<uint32_t>(first), static_cast<uint32_t>(last));
}

QN::IPostEvent& CEngineHost::GetEventSink() {
    return *m_world;
}

bool CEngineHost::LoadMap(const char* path) {
    try {
        m_world->LoadMap(path);
        return true;
    } catch (const QN::CException& e) {
        LogException("The map could not be loaded", e);
        return false;
    }
}

}  // namespace GGL
