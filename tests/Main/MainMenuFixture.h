#pragma once
// The main menu in process: the game tree's data and texts mounted, the GUI
// engine loads the real "MainMenu.xml" and the real menu script runs in a
// script state where tables of the test stand in for the program's. Mouse
// and keys go through the GUI engine as the framework hands them on.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

struct lua_State;

namespace EGUIX {
class CBaseWidget;
}

namespace QN {
class CFileSystemMgr;
}

namespace QNTest {

class MainMenuFixture : public testing::Test {
protected:
    MainMenuFixture();
    ~MainMenuFixture() override;

    void SetUp() override;
    void TearDown() override;
    virtual const char* Language() const { return "en"; }
    // Lua run before the menu script: by default "Requests" and a Framework
    // table that appends the menu's StartMap and ExitGame calls to it.
    virtual std::string Tables() const;
    // Registers more of the program's script tables before the menu script loads.
    virtual void RegisterTables() {}

    static bool Mouse(uint32_t type, uint32_t buttons, int32_t x, int32_t y, int32_t delta = 0);
    static void Click(int32_t x, int32_t y);
    // A key pressed down only.
    static void Key(uint32_t keyData);
    // A key pressed and released.
    static void Press(uint32_t key);
    // A typed key as the window layer sends it: key down, the character, key up.
    static void Type(char character);
    static EGUIX::CBaseWidget* Widget(const char* name);
    static bool Shown(const char* name);
    static std::string TextOf(const char* name);
    // A global of the script state as text ("nil" for none).
    std::string Global(const char* name);
    // The value of a Lua expression as text ("nil" for none).
    std::string Eval(const std::string& expression);

    lua_State* L = nullptr;

private:
    std::unique_ptr<QN::CFileSystemMgr> m_files;
};

}  // namespace QNTest
