/*
 * Builds and takes down a whole game for the tests. SetUp opens the log before the file system,
 * Start makes the environment, script state, game logic and computer players in that order, and
 * End undoes this. Saving, loading and RunTo work on the game that Start left in the members.
 */
#include "GreenvaleGame.h"

#include "ai/LogicQueries.h"
#include "ai/Manager.h"
#include "ai/script/ScriptTable.h"
#include "core/FileSystemMgr.h"
#include "core/Log.h"
#include "logic/game/StateDigest.h"
#include "logic/interfaces/EngineIDManagers.h"

#include <string>

namespace QNTest {

uint32_t EntityTypeId(const char* name) {
    const QN::IIDManager* types = EGL::GetIDTable(EGL::EIDTable::EntityTypes);
    // Also 0 when no type table is published, as before Start.
    return types ? types->GetIDByName(name) : 0;
}

void GreenvaleGame::SetUp() {
    // Drops what earlier tests in this process logged with no log open.
    QN::CloseLogFile();
    QN::InitLog((m_dir.Path() / "test.log").c_str(), 0);
    QN::CFileSystemMgr* files = QN::CFileSystemMgr::CreateInstance();
    files->EnableDataPrefixStripping();
    // Prefix stripping is switched on before the archive is added.
    files->AddArchive((std::string(QN_TEST_GAME_DIR) + "/base/data.qna").c_str(), false);
}

void GreenvaleGame::TearDown() {
    End();
    QN::CFileSystemMgr::DestroyInstance();
    QN::CloseLogFile();
}

GGL::CGLGameLogic* GreenvaleGame::Start() {
    m_environment = std::make_unique<Framework::CGameEnvironment>();
    m_script = EScr::CreateLuaState(nullptr, false);
    GGL::SGameLogicInitData init;
    m_environment->FillGameLogicInitData(init);
    init.callbackScriptState = m_script;
    init.secondScriptState = m_script;
    // The computer players run as in the game: the table "AI", then the manager with the logic.
    GAI::RegisterScriptFunctions(m_script);
    m_logic = GGL::CGLGameLogic::Create(init);
    if (m_logic)
        GAI::CManager::GetInstance().Create();
    return m_logic;
}

void GreenvaleGame::End() {
    if (m_logic)
        m_logic->Release();
    // Pointers are cleared because TearDown calls End again after a test that left its game
    // itself.
    m_logic = nullptr;
    GAI::CManager::GetInstance().Destroy();
    GAI::CManager::FreeInstance();
    GAI::SetScriptState(nullptr);
    m_environment.reset();
    if (m_script)
        EScr::CloseLuaState(m_script);
    m_script = nullptr;
}

bool GreenvaleGame::SaveGame(const char* folder) {
    // If the logic fails to save, the computer players are not saved either.
    if (!m_logic || !m_logic->Save(folder))
        return false;
    GAI::CManager::GetInstance().Save(folder);
    return true;
}

bool GreenvaleGame::LoadGame(const char* folder) {
    if (!m_logic || !m_logic->Load(folder))
        return false;
    GAI::CManager::GetInstance().Load(folder);
    return true;
}

std::vector<std::string> GreenvaleGame::RunTo(int32_t last, const std::function<std::string()>& describe,
                                               const std::function<void(int32_t)>& before) {
    std::vector<std::string> records;
    while (m_logic->GetTurn() < last) {
        const int32_t turn = m_logic->GetTurn();
        // Runs ahead of the record, so its changes show in it.
        if (before)
            before(turn);
        // From turn 0 to `last` 30, records are made at 0, 10 and 20, not at 30.
        if (turn % 10 == 0) {
            uint32_t checksum = 0;
            m_logic->GetSyncChecksum(&checksum);
            records.push_back(std::to_string(turn) + ": " + std::to_string(checksum) + " " +
                              GGL::ComputeStateDigest(*m_logic).ToString() + (describe ? describe() : ""));
        }
        m_logic->Tick();
    }
    return records;
}

}  // namespace QNTest
