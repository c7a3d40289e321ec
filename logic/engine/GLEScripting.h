#pragma once

#include "script/ScriptTypes.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace EGL {

// The engine logic's bridge to the game's script states. Made with the world:
// it registers the engine's script tables ("Logic", "Events", "Event",
// "Feedback", "FeedbackSimple" and the id tables), runs the map script and
// its two start callbacks, and gives the trigger system the every-turn and
// every-second events from the logic turn. Script errors are reported by the
// script layer; nothing here throws.
class IGLEScripting {
public:
    virtual ~IGLEScripting() = default;
    // Keeps a copy of the text (replacing the one kept before) and runs it as
    // "Map Script" in the main state.
    virtual void RunMapScript(const char* text) = 0;
    // The main state (null when none was given).
    virtual EScr::CLuaState* GetLuaState() = 0;
    // Call the global functions "GameCallback_SetDefaultValues" and
    // "GameCallback_NewGame" of the main state, when they exist.
    virtual void CallSetDefaultValues() = 0;
    virtual void CallNewGame() = 0;
    // Once per logic turn, after the turn number grew: posts 0x20006, and
    // 0x20005 when the game time reached the next full second.
    virtual void Tick() = 0;
    // After a saved game was loaded: the next every-second event comes at the
    // next full second of the game time.
    virtual void AfterLoad() = 0;
};

class CGLEScripting final : public IGLEScripting {
public:
    // stateA is the main state (map script, triggers, commands); stateB gets
    // the queries only, and nothing when it is null or the same as stateA.
    CGLEScripting(EScr::CLuaState* stateB, EScr::CLuaState* stateA);

    void RunMapScript(const char* text) override;
    EScr::CLuaState* GetLuaState() override { return m_stateA; }
    void CallSetDefaultValues() override;
    void CallNewGame() override;
    void Tick() override;
    void AfterLoad() override;

    // The copy of the map script last run; null before the first.
    const char* GetMapScript() const { return m_mapScript ? m_mapScript->c_str() : nullptr; }
    uint32_t GetNextSecondMs() const { return m_nextSecondMs; }

private:
    void RegisterTables();

    EScr::CLuaState* m_stateA;
    EScr::CLuaState* m_stateB;
    std::optional<std::string> m_mapScript;
    uint32_t m_nextSecondMs = 0;
};

std::unique_ptr<IGLEScripting> CreateGLEScripting(EScr::CLuaState* stateB, EScr::CLuaState* stateA);

}  // namespace EGL
