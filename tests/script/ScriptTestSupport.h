#pragma once

#include "script/LuaCompat.h"
#include "script/LuaState.h"
#include "script/ScriptRun.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

namespace QNScriptTest {

// A global of the state as text: its string or number, "nil", "true"/"false", or its type name.
std::string GlobalText(EScr::CLuaState* L, const char* name);

// A fresh script state per test.
class StateTest : public ::testing::Test {
protected:
    void SetUp() override { L = EScr::CreateLuaState(nullptr, false); }
    void TearDown() override { EScr::CloseLuaState(L); }

    void Run(const char* text) { EScr::RunString(L, text, "test"); }
    std::string Global(const char* name) { return GlobalText(L, name); }

    EScr::CLuaState* L = nullptr;
};

// Sends the log to a file of its own for the object's life.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    std::string Text() const;

private:
    QNTest::TempDir m_dir;
};

}  // namespace QNScriptTest
