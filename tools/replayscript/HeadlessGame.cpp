/*
 * Runs the game logic without a window by wiring up the file system, one Lua state, the computer
 * players and the logic itself. The calls build on each other: the constructor mounts the archive,
 * Start makes the logic, LoadMap or Load fills it, SetCommands resolves names against it, and
 * RunTo ticks it and posts each command in its turn. The logic pointer doubles as the ready flag,
 * which LoadMap, Save, Load, SetCommands and RunTo test first.
 */
#include "tools/replayscript/HeadlessGame.h"

#include "Main/GameModes/GameEnvironment.h"
#include "ai/LogicQueries.h"
#include "ai/Manager.h"
#include "ai/script/ScriptTable.h"
#include "core/Exception.h"
#include "core/FileSystemMgr.h"
#include "core/IDManager.h"
#include "core/Log.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/Goods.h"
#include "logic/interfaces/GlueIDManagers.h"
#include "script/LuaState.h"

#include <cstring>

namespace QNTools {

namespace {

// The names of a loaded map: script names, entity types and goods.
class CLoadedNames final : public ICommandNames {
public:
    explicit CLoadedNames(GGL::CGLGameLogic& logic) : m_logic(logic) {}

    uint32_t EntityId(const std::string& name) const override {
        return m_logic.GetEngine().GetEntityManager().GetEntityIDByName(name.c_str());
    }
    uint32_t UpgradeCategory(const std::string& name) const override {
        const QN::IIDManager* categories = GGlue::GetGlueIDTable(GGlue::EGlueIDTable::UpgradeCategories);
        return categories ? categories->GetIDByName(name.c_str()) : 0;
    }
    // Goods run from 1 to LastGood inclusive, which leaves 0 free for "none"; goods without a name
    // are passed over.
    uint32_t Good(const std::string& name) const override {
        for (int32_t good = 1; good <= GGL::LastGood; ++good) {
            const char* known = GGL::GetGoodName(good);
            if (known && name == known)
                return static_cast<uint32_t>(good);
        }
        return 0;
    }

private:
    GGL::CGLGameLogic& m_logic;
};

}  // namespace

CHeadlessGame::CHeadlessGame(const std::string& gameDir) : m_gameDir(gameDir) {
    QN::CFileSystemMgr::DestroyInstance();
    QN::CFileSystemMgr* files = QN::CFileSystemMgr::CreateInstance();
    files->EnableDataPrefixStripping();
    files->AddArchive((m_gameDir + "/base/data.qna").c_str(), false);
}

CHeadlessGame::~CHeadlessGame() {
    // The logic, script state and environment end while the file system they were made on still
    // exists.
    End();
    QN::CFileSystemMgr::DestroyInstance();
}

// Calls End first, so it can be called again for a fresh game. A failure part way may leave the
// environment and script state in place; the next End, from Start or the destructor, frees them.
bool CHeadlessGame::Start() {
    End();
    try {
        m_environment = std::make_unique<Framework::CGameEnvironment>();
    } catch (const QN::CException&) {
        QN::Log("The headless game's environment could not be made.\n");
        return false;
    }
    m_script = EScr::CreateLuaState(nullptr, false);
    GGL::SGameLogicInitData init;
    m_environment->FillGameLogicInitData(init);
    // Both script fields share one Lua state, so End closes it once.
    init.callbackScriptState = m_script;
    init.secondScriptState = m_script;
    // The computer players run as in the game: the table "AI", then the manager with the logic.
    GAI::RegisterScriptFunctions(m_script);
    try {
        m_logic = GGL::CGLGameLogic::Create(init);
    } catch (const QN::CException&) {
        m_logic = nullptr;
    }
    if (!m_logic) {
        QN::Log("The headless game's logic could not be made.\n");
        return false;
    }
    GAI::CManager::GetInstance().Create();
    return true;
}

// The logic goes before the Lua state and environment it was given, and the pointers are cleared
// so that a second call releases nothing twice.
void CHeadlessGame::End() {
    if (m_logic)
        m_logic->Release();
    m_logic = nullptr;
    GAI::CManager::GetInstance().Destroy();
    GAI::CManager::FreeInstance();
    GAI::SetScriptState(nullptr);
    if (m_script)
        EScr::CloseLuaState(m_script);
    m_script = nullptr;
    m_environment.reset();
}

bool CHeadlessGame::LoadMap(const char* path) {
    return m_logic && m_logic->LoadMap(path);
}

bool CHeadlessGame::Save(const char* folder) {
    if (!m_logic || !m_logic->Save(folder))
        return false;
    GAI::CManager::GetInstance().Save(folder);
    return true;
}

bool CHeadlessGame::Load(const char* folder) {
    if (!m_logic || !m_logic->Load(folder))
        return false;
    GAI::CManager::GetInstance().Load(folder);
    return true;
}

bool CHeadlessGame::SetCommands(const CCommandScript& script, std::string& error) {
    if (!m_logic) {
        error = "no game logic";
        return false;
    }
    return script.Make(CLoadedNames(*m_logic), m_commands, error);
}

void CHeadlessGame::RunTo(int32_t last, std::vector<std::pair<int32_t, uint32_t>>* checksums,
                          std::vector<std::pair<int32_t, GGL::CStateDigest>>* digests) {
    if (!m_logic)
        return;
    // The commands are in turn order: the first one not yet due is found once per call.
    size_t next = 0;
    // With the logic at turn 50 and commands at 20, 50 and 70, this passes over the one at 20, and
    // the loop below starts with 50.
    while (next < m_commands.size() && m_commands[next].turn < m_logic->GetTurn())
        ++next;
    // Turn `last` itself is not run: going from turn 0 to 100 takes checksums at 0, 10 ... 90, and
    // a later call goes on with turn 100 and its commands.
    while (m_logic->GetTurn() < last) {
        const int32_t turn = m_logic->GetTurn();
        for (; next < m_commands.size() && m_commands[next].turn == turn; ++next)
            m_logic->PostEvent(*m_commands[next].event);
        if (checksums && turn % 10 == 0) {
            uint32_t checksum = 0;
            m_logic->GetSyncChecksum(&checksum);
            checksums->emplace_back(turn, checksum);
        }
        if (digests && turn % 10 == 0)
            digests->emplace_back(turn, GGL::ComputeStateDigest(*m_logic));
        m_logic->Tick();
    }
}

lua_State* CHeadlessGame::Script() const {
    return m_script;
}

int32_t CHeadlessGame::Turn() const {
    return m_logic ? m_logic->GetTurn() : 0;
}

}  // namespace QNTools
