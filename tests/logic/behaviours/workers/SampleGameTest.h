/*
 * Brings up the log, the file system with the sample archive and the props managers for a test,
 * and takes them down in reverse. Start() and End() bracket one game logic and its script state
 * within that, so a test can play several games in turn on the same props. End() has to come
 * before another Start(), which overwrites both pointers without releasing them.
 */
#pragma once

#include "core/FileSystemMgr.h"
#include "core/Log.h"
#include "logic/game/GLGameLogic.h"
#include "logic/glue/GluePropsMgr.h"
#include "script/LuaState.h"
#include "support/TempDir.h"

#include <memory>
#include <string>

namespace WorkersTest {

// A fixture base running the game logic on the game tree's sample data, with
// one script state for both script slots. Base is testing::Test or a
// parameterised test.
template <class Base>
class SampleGameTest : public Base {
protected:
    void SetUp() override {
        QN::InitLog((m_dir.Path() / "test.log").c_str(), 0);
        QN::CFileSystemMgr* files = QN::CFileSystemMgr::CreateInstance();
        files->EnableDataPrefixStripping();
        files->AddArchive((std::string(QN_TEST_GAME_DIR) + "/base/data.qna").c_str(), false);
        m_props = std::make_unique<GGlue::CGluePropsMgr>();
        m_props->CreateManagers();
    }
    void TearDown() override {
        End();
        m_props.reset();
        QN::CFileSystemMgr::DestroyInstance();
        QN::CloseLogFile();
    }
    GGL::CGLGameLogic* Start() {
        m_script = EScr::CreateLuaState(nullptr, false);
        GGL::SGameLogicInitData init;
        m_props->FillGameLogicInitData(init);
        init.callbackScriptState = m_script;
        init.secondScriptState = m_script;
        m_logic = GGL::CGLGameLogic::Create(init);
        return m_logic;
    }
    // Releases the logic before closing the script state it was given. Both pointers go back to
    // null, so the call from TearDown() does nothing after a test that already ended its game.
    void End() {
        if (m_logic)
            m_logic->Release();
        m_logic = nullptr;
        if (m_script)
            EScr::CloseLuaState(m_script);
        m_script = nullptr;
    }

    QNTest::TempDir m_dir;
    std::unique_ptr<GGlue::CGluePropsMgr> m_props;
    EScr::CLuaState* m_script = nullptr;
    GGL::CGLGameLogic* m_logic = nullptr;
};

}  // namespace WorkersTest
