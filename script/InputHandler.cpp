/*
 * Binds script texts to keys and runs them when key events arrive. Scripts fill the bindings
 * through the "Input" functions, which look up their handler in a global of the Lua state on each
 * call and do nothing when none is published. The handler keeps one map for key-down and one for
 * key-up, and a posted event runs its binding only if the binding's flags share a bit with the
 * current mode mask. The Lua state must outlive the handler, whose destructor still reads that
 * global.
 */
#include "script/InputHandler.h"

#include "core/InputEvent.h"
#include "core/Log.h"
#include "script/LuaCompat.h"
#include "script/LuaFunctionEntry.h"
#include "script/LuaValues.h"

namespace EScr {

namespace {

constexpr const char* HandlerGlobal = "_QNIH";
// The unlock sequence of the debug keys: successive calls with these values.
constexpr int32_t UnlockFirst = 1847;
// The values rise by one from UnlockFirst, so the last is UnlockFirst + 3.
constexpr uint32_t UnlockLength = 4;

// The event id picks the map the binding goes to. Key code 0 is ignored. Flags that are left out
// or nil become 1, the debug-keys bit; an explicit 0 is passed on, and such a binding never runs
// because 0 shares no bit with any mask.
int KeyBind(CLuaState* L, uint32_t eventId) {
    CInputHandler* handler = GetInputHandler(L);
    if (!handler)
        return 0;
    const int32_t keyCode = LuaGetInt(L, 1);
    const char* text = LuaGetString(L, 2);
    const int32_t flags = lua_gettop(L) >= 3 && !lua_isnil(L, 3) ? LuaGetInt(L, 3) : 1;
    if (keyCode != 0)
        handler->Bind(eventId, keyCode, text, flags);
    return 0;
}

int KeyBindDown(CLuaState* L) {
    return KeyBind(L, QN::EventKeyDown);
}

int KeyBindUp(CLuaState* L) {
    return KeyBind(L, QN::EventKeyUp);
}

int SetMode(CLuaState* L, uint32_t mode) {
    if (CInputHandler* handler = GetInputHandler(L))
        handler->SetMode(mode);
    return 0;
}

int GameMode(CLuaState* L) {
    return SetMode(L, CInputHandler::ModeGame);
}

int CutsceneMode(CLuaState* L) {
    return SetMode(L, CInputHandler::ModeCutscene);
}

int VideoMode(CLuaState* L) {
    return SetMode(L, CInputHandler::ModeVideo);
}

// Without a handler there is no result at all, which a script sees as nil and not as false.
int AreDebugKeysEnabled(CLuaState* L) {
    CInputHandler* handler = GetInputHandler(L);
    if (!handler)
        return 0;
    LuaPushBool(L, (handler->GetModeMask() & CInputHandler::ModeDebugKeys) != 0);
    return 1;
}

int EnableDebugKeys(CLuaState* L) {
    if (CInputHandler* handler = GetInputHandler(L))
        handler->EnableDebugKeys(LuaGetInt(L, 1));
    return 0;
}

// A static inside a function is ready at its first use, so the entries of s_input can take the
// head while static objects are still being built. The handler's constructor registers the list
// from this same head.
CLuaFunctionEntry*& InputScriptFunctions() {
    static CLuaFunctionEntry* head = nullptr;
    return head;
}

CLuaFunctionEntry s_input[] = {
    {InputScriptFunctions(), nullptr, "KeyBindDown", &KeyBindDown,
     "Runs a script text when a key goes down (key code, text, mode flags; default 1)."},
    {InputScriptFunctions(), nullptr, "KeyBindUp", &KeyBindUp,
     "Runs a script text when a key goes up (key code, text, mode flags; default 1)."},
    {InputScriptFunctions(), nullptr, "GameMode", &GameMode, "Switches the key bindings to game mode."},
    {InputScriptFunctions(), nullptr, "CutsceneMode", &CutsceneMode, "Switches the key bindings to cutscene mode."},
    {InputScriptFunctions(), nullptr, "VideoMode", &VideoMode, "Switches the key bindings to video mode."},
    {InputScriptFunctions(), nullptr, "AreDebugKeysEnabled", &AreDebugKeysEnabled,
     "Whether the debug key bindings run."},
    {InputScriptFunctions(), nullptr, "EnableDebugKeys", &EnableDebugKeys,
     "A negative value turns the debug key bindings off."},
};

// Modifier bits lie above the 16 bits of the key code, so a script can add them to a key: A with
// Control is 65 + 0x20000 = 131137. MaskModifiers is 0xFFFF0000 as a signed number.
struct CKeyName {
    const char* name;
    int value;
};

// Names of single keys whose codes are not a run.
constexpr CKeyName KeyNames[] = {
    {"Back", 8}, {"Tab", 9}, {"Enter", 13}, {"Shift", 16}, {"Control", 17}, {"Menu", 18}, {"Pause", 19},
    {"Escape", 27}, {"Space", 32}, {"Prior", 33}, {"Next", 34}, {"End", 35}, {"Home", 36}, {"Left", 37},
    {"Up", 38}, {"Right", 39}, {"Down", 40}, {"Print", 42}, {"Snapshot", 44}, {"Insert", 45}, {"Delete", 46},
    {"Multiply", 106}, {"Add", 107}, {"Separator", 108}, {"Subtract", 109}, {"Decimal", 110}, {"Divide", 111},
    {"NumLock", 144}, {"Scroll", 145}, {"OemSemicolon", 186}, {"OemPlus", 187}, {"OemComma", 188},
    {"OemMinus", 189}, {"OemPeriod", 190}, {"OemQuestion", 191}, {"OemTilde", 192}, {"OemOpenBrackets", 219},
    {"OemPipe", 220}, {"OemCloseBrackets", 221}, {"OemQuotes", 222}, {"OemBackslash", 226},
    {"MouseLButton", 1}, {"MouseRButton", 2}, {"MouseMButton", 4}, {"ModifierShift", 0x10000},
    {"ModifierControl", 0x20000}, {"ModifierAlt", 0x40000}, {"MaskCode", 0xFFFF}, {"MaskModifiers", -65536},
};

// Runs of keys named prefix + index: "D0".."D9", "NumPad0".."NumPad9", "F1".."F12".
struct CKeyRun {
    const char* prefix;
    int firstIndex;
    int count;
    int firstCode;
};

// firstCode belongs to firstIndex, not to index 0: F1 is 112 and F12 is 112 + 11 = 123.
constexpr CKeyRun KeyRuns[] = {{"D", 0, 10, 48}, {"NumPad", 0, 10, 96}, {"F", 1, 12, 112}};

void FillKeysTable(CLuaState* L) {
    for (const CKeyName& key : KeyNames)
        SetTableNumber(L, "Keys", key.name, key.value, nullptr);
    for (const CKeyRun& run : KeyRuns) {
        for (int i = 0; i < run.count; ++i) {
            const std::string name = run.prefix + std::to_string(run.firstIndex + i);
            SetTableNumber(L, "Keys", name.c_str(), run.firstCode + i, nullptr);
        }
    }
    // Letters have their character codes as key codes, 65 for A to 90 for Z.
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const char name[2] = {letter, '\0'};
        SetTableNumber(L, "Keys", name, letter, nullptr);
    }
}

void SetHandlerGlobal(CLuaState* L, CInputHandler* handler) {
    lua_pushlightuserdata(L, handler);
    lua_setglobal(L, HandlerGlobal);
}

}  // namespace

// The mask is built from the parameter, because m_developmentMachine is declared after m_modeMask
// and has no value yet at that point. The mask starts as 3 on a development machine and as 2
// elsewhere.
CInputHandler::CInputHandler(CLuaState* L, bool developmentMachine)
    : m_state(L), m_modeMask(ModeGame | (developmentMachine ? ModeDebugKeys : 0)),
      m_developmentMachine(developmentMachine) {
    // A global left null by a destroyed handler counts as unset.
    if (!GetInputHandler(L))
        SetHandlerGlobal(L, this);
    // A second handler on the same state registers the functions again, but they still reach the
    // published one.
    RegisterLuaFunctionList(InputScriptFunctions(), L, "Input");
    FillKeysTable(L);
}

CInputHandler::~CInputHandler() {
    // A second handler going leaves the published one working.
    if (GetInputHandler(m_state) == this)
        SetHandlerGlobal(m_state, nullptr);
}

// Needs a handler made with new, as CreateInputHandler does.
void CInputHandler::Destroy() {
    delete this;
}

void CInputHandler::PostEvent(const QN::CEvent& event) {
    const uint32_t id = event.GetEventType();
    // The id alone does not make a key event: anything can be posted with it.
    if ((id != QN::EventKeyDown && id != QN::EventKeyUp) || event.GetClassIdentifier() != QN::CKeyEvent::ClassId)
        return;
    const auto& key = static_cast<const QN::CKeyEvent&>(event);
    BindingMap& bindings = id == QN::EventKeyDown ? m_downBindings : m_upBindings;
    const auto found = bindings.find(static_cast<int32_t>(key.GetKeyData()));
    // Flags of 6 (game and cutscene) run under mask 4 but not under mask 8.
    if (found == bindings.end() || (static_cast<uint32_t>(found->second->GetValue()) & m_modeMask) == 0)
        return;
    // The binding may replace itself while it runs: the copy keeps it alive.
    const CLuaFuncRefCommandPtr command = found->second;
    command->Call(0, 0);
}

void CInputHandler::Bind(uint32_t eventId, int32_t keyCode, const char* text, int32_t flags) {
    BindingMap* bindings = eventId == QN::EventKeyDown ? &m_downBindings
                           : eventId == QN::EventKeyUp ? &m_upBindings
                                                       : nullptr;
    if (!bindings)
        return;
    if (!text || !text[0]) {
        // Harmless for a key without a binding.
        bindings->erase(keyCode);
        return;
    }
    (*bindings)[keyCode] = CLuaFuncRefCommandPtr(new CLuaFuncRefCommand(m_state, text, flags));
}

// The three modes exclude each other, so all are cleared before one is set: mask 3 (debug keys and
// game) with mode 4 becomes 5.
void CInputHandler::SetMode(uint32_t mode) {
    m_modeMask = (m_modeMask & ~(ModeGame | ModeCutscene | ModeVideo)) | mode;
}

// m_unlockProgress counts the values matched so far, and the next one expected is UnlockFirst plus
// that count. Four matches in a row set the debug bit.
void CInputHandler::EnableDebugKeys(int32_t value) {
    if (value < 0) {
        m_modeMask &= ~ModeDebugKeys;
        m_unlockProgress = 0;
        return;
    }
    // Anyone can call this; the sequence opens the debug keys only where developers work.
    if (!m_developmentMachine)
        return;
    if (value != UnlockFirst + static_cast<int32_t>(m_unlockProgress)) {
        // A wrong value that equals UnlockFirst already counts as the first step of a new try, so
        // after two right values it leaves the progress at 1 and not 0.
        m_unlockProgress = value == UnlockFirst ? 1 : 0;
        return;
    }
    if (++m_unlockProgress == UnlockLength) {
        m_unlockProgress = 0;
        m_modeMask |= ModeDebugKeys;
    }
}

CInputHandler* CreateInputHandler(CLuaState* L) {
    return L ? new CInputHandler(L, QN::IsDevelopmentMachine()) : nullptr;
}

// The pop balances the push on each path, so a calling script function still finds its arguments
// at their indices. Anything but a light userdata, such as an unset global, gives null.
CInputHandler* GetInputHandler(CLuaState* L) {
    lua_getglobal(L, HandlerGlobal);
    void* handler = lua_islightuserdata(L, -1) ? lua_touserdata(L, -1) : nullptr;
    lua_pop(L, 1);
    return static_cast<CInputHandler*>(handler);
}

}  // namespace EScr
