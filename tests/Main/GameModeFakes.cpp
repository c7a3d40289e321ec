/*
 * Supplies the logging bodies and canned answers with which a game mode can run without a real
 * display, GUI or sound. Calls become lines of text in one shared vector, from which a test reads
 * their order and arguments. Values given out by one fake are recognisable in another, as when the
 * display's listener vectors turn up in the sound's line. The Lua state is the exception: it is a
 * real one.
 */
#include "GameModeFakes.h"

#include "Main/GameModes/GameModeEvents.h"
#include "script/LuaState.h"

#include <cstdio>
#include <cstring>

namespace GameModeTest {

CallLog& Calls() {
    // Built on first use, so a call can be recorded however early it comes.
    static CallLog calls;
    return calls;
}

void Record(const std::string& call) {
    Calls().push_back(call);
}

CFakeGameLogic* CFakeGameLogic::s_current = nullptr;

GGL::IGLGameLogic* CFakeGameLogic::Create(const GGL::SGameLogicInitData&) {
    Record("logic.create");
    s_current = new CFakeGameLogic;
    return s_current;
}

GGL::CGameLogicFactory CFakeGameLogic::Factory() {
    return GGL::CGameLogicFactory{&CFakeGameLogic::Create, &CFakeGameLogic::GetEngine};
}

CFakeGameLogic::~CFakeGameLogic() {
    Record("logic.destroy");
    // A newer logic may already have taken the slot; destroying the older one must not clear it.
    if (s_current == this)
        s_current = nullptr;
}

void CFakeGameLogic::GetSyncChecksum(uint32_t* checksum) {
    Record("logic.checksum " + std::to_string(m_turn));
    *checksum = m_checksum;
}

// Logs the turn being run, then counts it: the first call logs "logic.turn 0", and a checksum
// taken next logs "logic.checksum 1".
void CFakeGameLogic::Tick() {
    Record("logic.turn " + std::to_string(m_turn));
    ++m_turn;
}

void CFakeGameLogic::PrintProfile(char* buffer, size_t size) {
    std::snprintf(buffer, size, "EnM: 1%%");
}

void (*CFakeGameLogic::s_onLoadMap)(const char* path) = nullptr;

bool CFakeGameLogic::LoadMap(const char* path) {
    Record(std::string("logic.load ") + path);
    // Runs before the result is returned, even when the load is set to fail.
    if (s_onLoadMap)
        s_onLoadMap(path);
    return m_loadSucceeds;
}

void CFakeGameLogic::PostEvent(const QN::CEvent& event) {
    Record("logic.event " + std::to_string(event.GetEventType()));
    m_received.push_back(event.GetEventType());
    m_senders.push_back(event.GetSender());
}

void CFakeDisplay::GetListener(float position[3], float first[3], float second[3]) const {
    Record("display.listener");
    // Gives position 0, 1, 2, first 10, 11, 12 and second 20, 21, 22, so a mixed-up vector shows.
    for (int i = 0; i < 3; ++i) {
        position[i] = static_cast<float>(i);
        first[i] = 10.0f + i;
        second[i] = 20.0f + i;
    }
}

bool CFakeCamera::WriteScreenshot(const char* path) {
    Record(std::string("camera.screenshot ") + path);
    return true;
}

bool CFakeGuiEngine::LoadProject(const char* path) {
    Record(std::string("gui.load ") + path);
    return m_loadSucceeds;
}

void CFakeGuiEngine::DrawText(int32_t x, int32_t y, const char* text) {
    Record("gui.text " + std::to_string(x) + "," + std::to_string(y) + " " + text);
}

// With the fake display's vectors this logs "sound.listener 1 20"; a 10 at the end would mean the
// first vector was passed as front.
void CFakeSound::SetListener(const float position[3], const float front[3], const float*) {
    // The front vector is the display's second one.
    Record("sound.listener " + std::to_string(static_cast<int>(position[1])) + " " +
           std::to_string(static_cast<int>(front[0])));
}

QN::IPostEvent* CFakeReplays::CreateHandler(QN::IPostEvent& next, const GK3VTools::CMapData&, const char* fileName,
                                            int32_t turn) {
    Record(std::string("replay.handler ") + fileName + " " + std::to_string(turn));
    m_next = &next;
    return this;
}

// Keeps the id outside the call log, then forwards at once.
void CFakeReplays::PostEvent(const QN::CEvent& event) {
    m_recorded.push_back(event.GetEventType());
    if (m_next)
        m_next->PostEvent(event);
}

namespace {

// Key bindings that log the input they are given.
class CFakeInputHandler : public Framework::IScriptInputHandler {
public:
    void PostEvent(const QN::CEvent&) override { Record("scriptinput.input"); }
};

}  // namespace

std::unique_ptr<Framework::IScriptInputHandler> CFakeScripts::CreateInputHandler(EScr::CLuaState*) {
    return std::make_unique<CFakeInputHandler>();
}

EScr::CLuaState* CFakeScripts::CreateState() {
    Record("script.create");
    // A real state: the game modes register native tables in it.
    return EScr::CreateLuaState(nullptr, false);
}

void CFakeScripts::CloseState(EScr::CLuaState* state) {
    Record("script.close");
    EScr::CloseLuaState(state);
}

bool CFakeScripts::RunFile(EScr::CLuaState*, const char* path) {
    Record(std::string("script.run ") + path);
    // Such a path is logged before it fails. The folder "User\Script" alone does not match,
    // because of its backslash.
    return std::strstr(path, "UserScript") == nullptr;  // no user script exists
}

void CFakeScripts::CallNumber(EScr::CLuaState*, const char* function, double value) {
    char text[32];
    // %g drops trailing zeros: 2.0 is logged as " 2", 0.5 as " 0.5".
    std::snprintf(text, sizeof text, " %g", value);
    Record(std::string("script.call ") + function + text);
}

Framework::CGameModeServices CFakeWorld::Services(bool withReplays) {
    Framework::CGameModeServices services;
    services.display = &display;
    services.camera = &camera;
    services.guiEngine = &guiEngine;
    services.gameGui = &gameGui;
    services.sound = &sound;
    services.cutscenes = &cutscenes;
    services.replays = withReplays ? &replays : nullptr;
    services.scripts = &scripts;
    services.network = &network;
    services.screenshotFolder = "";
    services.developmentMachine = true;
    return services;
}

}  // namespace GameModeTest
