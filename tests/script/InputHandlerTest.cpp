/*
 * Binds script text to keys through the Input table and posts key events to a CInputHandler to see
 * which bindings run. Each binding adds its own amount to the global hits, so the total shows
 * which ones ran and how often. A binding runs if its key code matches exactly and its flags share
 * a bit with the current mode. The tests also cover how the handler is published in its Lua state,
 * the codes in the Keys table and the unlocking of debug keys.
 */
#include "ScriptTestSupport.h"

#include "core/InputEvent.h"
#include "script/InputHandler.h"
#include "script/LuaCompat.h"

#include <memory>

namespace {

using EScr::CInputHandler;
using QNScriptTest::StateTest;

// The same code as Keys.F5, counting up from Keys.F1 at 112; F5 + 1 is therefore F6.
constexpr uint32_t F5 = 116;

class InputHandler : public StateTest {
protected:
    void SetUp() override {
        StateTest::SetUp();
        Run("hits = 0");
    }
    // The handler works on L, so it has to go before the base class closes that state.
    void TearDown() override {
        handler.reset();
        StateTest::TearDown();
    }
    // The new handler is built before the old one is destroyed. A test that wants the new one
    // published must reset `handler` first.
    void Make(bool developmentMachine = false) { handler = std::make_unique<CInputHandler>(L, developmentMachine); }
    void Press(uint32_t key) { handler->PostEvent(QN::CKeyEvent(QN::EventKeyDown, key)); }
    void Release(uint32_t key) { handler->PostEvent(QN::CKeyEvent(QN::EventKeyUp, key)); }

    std::unique_ptr<CInputHandler> handler;
};

struct ModeRow {
    const char* name;
    // Mode bits given to KeyBindDown; a negative value leaves the argument out, so the default
    // applies.
    int flags;
    const char* mode;  // the Input function switching the mode
    bool debugMachine;
    bool runs;
};

class InputHandlerModes : public InputHandler, public ::testing::WithParamInterface<ModeRow> {};

// Flags 2 match game mode and not cutscene mode, while 6 matches both because it adds the bit 4.
// Video mode shares no bit with 6. Without flags, the binding runs in game mode only if the
// handler was made for a development machine.
TEST_P(InputHandlerModes, BindingRunsWhenModeSharesABit) {
    const ModeRow& row = GetParam();
    Make(row.debugMachine);
    const std::string flags = row.flags < 0 ? "" : ", " + std::to_string(row.flags);
    Run(("Input.KeyBindDown(Keys.F5, 'hits = hits + 1'" + flags + ") Input." + row.mode + "()").c_str());
    Press(F5);
    EXPECT_EQ(Global("hits"), row.runs ? "1" : "0");
}

// The name in each row becomes the end of the test name, so it must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Rows, InputHandlerModes,
    ::testing::Values(ModeRow{"GameFlagsInGame", 2, "GameMode", false, true},
                      ModeRow{"GameFlagsInCutscene", 2, "CutsceneMode", false, false},
                      ModeRow{"BothInGame", 6, "GameMode", false, true},
                      ModeRow{"BothInCutscene", 6, "CutsceneMode", false, true},
                      ModeRow{"BothInVideo", 6, "VideoMode", false, false},
                      ModeRow{"DefaultWithoutDebugKeys", -1, "GameMode", false, false},
                      ModeRow{"DefaultWithDebugKeys", -1, "GameMode", true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InputHandler, SecondBindingReplacesFirstAndEmptyTextRemoves) {
    Make();
    // If both bindings stayed, the press would give 11; the expected 10 shows that the second
    // replaced the first.
    Run("Input.KeyBindDown(Keys.F5, 'hits = hits + 1', 2) Input.KeyBindDown(Keys.F5, 'hits = hits + 10', 2)");
    Press(F5);
    EXPECT_EQ(Global("hits"), "10");
    // Bindings for press and release are kept apart, so releasing adds 100 to the 10 already
    // counted. Empty text then removes the release binding, and the total stays at 110.
    Run("Input.KeyBindUp(Keys.F5, 'hits = hits + 100', 2)");
    Release(F5);
    EXPECT_EQ(Global("hits"), "110");
    Run("Input.KeyBindUp(Keys.F5, '')");
    Release(F5);
    EXPECT_EQ(Global("hits"), "110");
}

TEST_F(InputHandler, KeyCodesAreComparedWithModifiers) {
    Make();
    Run("Input.KeyBindDown(Keys.F5, 'hits = hits + 1', 2)"
        "Input.KeyBindDown(Keys.F6 + Keys.ModifierShift, 'hits = hits + 10', 2)");
    // F5 with shift does not run the plain F5 binding, nor does plain F6 run the one that asks for
    // shift. The two exact matches afterwards add 1 and 10.
    Press(F5 | QN::ModifierShift);
    Press(F5 + 1);
    EXPECT_EQ(Global("hits"), "0");
    Press(F5);
    Press((F5 + 1) | QN::ModifierShift);
    EXPECT_EQ(Global("hits"), "11");
}

TEST_F(InputHandler, OnlyKeyEventsRunBindings) {
    Make();
    // The binding on code 0 would catch an event without a usable key being read as key 0.
    Run("Input.KeyBindDown(0, 'hits = hits + 1', 2) Input.KeyBindDown(Keys.F5, 'hits = hits + 10', 2)");
    // Has the type of a key press but is not a CKeyEvent, so it carries no key code to read.
    handler->PostEvent(QN::CEvent(QN::EventKeyDown));
    handler->PostEvent(QN::CKeyPressEvent(F5, 0));
    handler->PostEvent(QN::CKeyEvent(QN::EventCharacter, F5));
    Press(0);
    EXPECT_EQ(Global("hits"), "0");
}

TEST_F(InputHandler, BindingMayRebindItsOwnKeyWhileItRuns) {
    Make();
    // The running text replaces itself, so it must stay valid until it has finished. The first
    // press adds 1 and the second runs the new text and adds 10.
    Run("Input.KeyBindDown(Keys.F5, \"hits = hits + 1 Input.KeyBindDown(Keys.F5, 'hits = hits + 10', 2)\", 2)");
    Press(F5);
    Press(F5);
    EXPECT_EQ(Global("hits"), "11");
    // Here the binding removes itself: one more hit makes 12, and the second press does nothing.
    Run("Input.KeyBindDown(Keys.F5, \"hits = hits + 1 Input.KeyBindDown(Keys.F5, '')\", 2)");
    Press(F5);
    Press(F5);
    EXPECT_EQ(Global("hits"), "12");
}

TEST_F(InputHandler, SecondHandlerLeavesTheFirstPublished) {
    Make();
    {
        // A second handler on the same state neither takes over nor, when destroyed, clears the
        // entry of the first.
        CInputHandler second(L, false);
        EXPECT_EQ(EScr::GetInputHandler(L), handler.get());
    }
    EXPECT_EQ(EScr::GetInputHandler(L), handler.get());
    handler.reset();
    // The global remains a userdata after the handler is gone, but the lookup gives null instead
    // of a dangling pointer.
    Run("cleared = type(_QNIH)");
    EXPECT_EQ(Global("cleared"), "userdata");
    EXPECT_EQ(EScr::GetInputHandler(L), nullptr);
    Make();
    EXPECT_EQ(EScr::GetInputHandler(L), handler.get());
    EXPECT_EQ(EScr::CreateInputHandler(nullptr), nullptr);
}

TEST_F(InputHandler, KeysTableHoldsTheCodes) {
    Make();
    // Modifiers lie above the 16 bits of the key code, so a key and its modifiers can be added
    // without overlap. MaskModifiers reads as -65536 because its top bit is set in a signed 32-bit
    // number.
    const std::pair<const char*, const char*> rows[] = {
        {"Keys.Back", "8"},        {"Keys.Pause", "19"},          {"Keys.Down", "40"},
        {"Keys.Delete", "46"},     {"Keys.D9", "57"},             {"Keys.Z", "90"},
        {"Keys.NumPad9", "105"},   {"Keys.Divide", "111"},        {"Keys.F1", "112"},
        {"Keys.F12", "123"},       {"Keys.OemTilde", "192"},      {"Keys.OemQuotes", "222"},
        {"Keys.OemBackslash", "226"}, {"Keys.MouseMButton", "4"}, {"Keys.ModifierAlt", "262144"},
        {"Keys.MaskCode", "65535"}, {"Keys.MaskModifiers", "-65536"},
    };
    for (const auto& [expression, value] : rows) {
        Run((std::string("v = ") + expression).c_str());
        EXPECT_EQ(Global("v"), value) << expression;
    }
}

TEST_F(InputHandler, DebugKeysUnlockOnlyOnDevelopmentMachine) {
    const char* unlock = "for i = 1847, 1850 do Input.EnableDebugKeys(i) end on = Input.AreDebugKeysEnabled()";
    Make(false);
    Run(unlock);
    EXPECT_EQ(Global("on"), "false");
    // Removes the first handler, so that the next one becomes the one the Input functions reach.
    handler.reset();

    Make(true);
    Run("Input.EnableDebugKeys(-1) on = Input.AreDebugKeysEnabled()");
    EXPECT_EQ(Global("on"), "false");
    // One wrong number in the middle breaks the sequence, and finishing it does not help; the
    // whole run has to be entered again.
    Run("Input.EnableDebugKeys(1847) Input.EnableDebugKeys(5) Input.EnableDebugKeys(1849)"
        "Input.EnableDebugKeys(1850) on = Input.AreDebugKeysEnabled()");
    EXPECT_EQ(Global("on"), "false");
    Run(unlock);
    EXPECT_EQ(Global("on"), "true");
}

TEST_F(InputHandler, NoHandlerMakesTheFunctionsDoNothing) {
    Make();
    handler.reset();
    // The Input table outlives the handler. Its functions can still be called, and the query gives
    // nil here instead of false.
    Run("Input.KeyBindDown(Keys.F5, 'hits = 1', 2) Input.GameMode() on = Input.AreDebugKeysEnabled()");
    EXPECT_EQ(Global("on"), "nil");
}

}  // namespace
