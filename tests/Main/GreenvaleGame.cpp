#include "GreenvaleGame.h"

#include "core/FileSystemMgr.h"
#include "core/Log.h"

#include <string>

namespace QNTest {

void GreenvaleGame::SetUp() {
    // Drops what earlier tests in this process logged with no log open.
    QN::CloseLogFile();
    QN::InitLog((m_dir.Path() / "test.log").c_str(), 0);
    QN::CFileSystemMgr* files = QN::CFileSystemMgr::CreateInstance();
    files->EnableDataPrefixStripping();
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
    m_logic = GGL::CGLGameLogic::Create(init);
    return m_logic;
}

void GreenvaleGame::End() {
    if (m_logic)
        m_logic->Release();
    m_logic = nullptr;
    m_environment.reset();
    if (m_script)
        EScr::CloseLuaState(m_script);
    m_script = nullptr;
}

}  // namespace QNTest
