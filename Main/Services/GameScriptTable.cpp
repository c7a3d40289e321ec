// The script table "Game": the game mode's flags, the game clock, screenshots
// and debug helpers. Registered into game states only.
#include <algorithm>
#include <cstdio>
#include <string>

#include "Main/Framework/Main.h"
#include "Main/GameModes/GameModeEvents.h"
#include "Main/Services/FrameworkScriptTables.h"
#include "core/Event.h"
#include "core/FileSystemMgr.h"
#include "core/PlatformUtils.h"
#include "core/TextFunctions.h"
#include "script/LuaFunctionEntry.h"
#include "script/LuaValues.h"
#include "script/cutscene/CutsceneManager.h"

namespace Framework {

// The head is a local static, so it is set up on the first call. The entries below are built
// during static initialisation and can use it whatever order the source files are initialised in.
// It is returned by reference so that an entry's constructor gets the head itself, not a copy.
EScr::CLuaFunctionEntry*& GameTableList() {
    static EScr::CLuaFunctionEntry* head = nullptr;
    return head;
}

// The new number is one above the highest found, and gaps are not filled: with K3V00001.bmp and
// K3V00007.bmp present the next is K3V00008.bmp. With no matching file, no file system or an empty
// folder name the numbering starts at K3V00001.bmp; an empty folder also gives the bare file name
// without a path.
std::string NextScreenshotPath(const std::string& folder) {
    QN::FileNameSet names;
    if (QN::IFileSystemMgr* files = QN::CFileSystemMgr::Instance(); files != nullptr && !folder.empty()) {
        files->FindFiles(names, folder.c_str(), QN::IFileSystem::FindNoFolders);
    }
    int highest = 0;
    for (const std::string& name : names) {
        // "K3V?????.bmp": five digits after the prefix.
        // The file-system manager lists names in lower case.
        if (name.size() != 12 || !QN::StrEqualNoCase(name.substr(0, 3).c_str(), "K3V") ||
            !QN::StrEqualNoCase(name.substr(8).c_str(), ".bmp") ||
            !std::all_of(name.begin() + 3, name.begin() + 8, [](char c) { return c >= '0' && c <= '9'; })) {
            continue;
        }
        // The test above let only digits through, so the conversion cannot throw. Leading zeros do
        // no harm: "00042" reads as 42.
        highest = std::max(highest, std::stoi(name.substr(3, 5)));
    }
    char file[32];
    std::snprintf(file, sizeof file, "K3V%05i.bmp", highest + 1);
    return folder.empty() ? std::string(file) : folder + "\\" + file;
}

namespace {

// Null both before the main object exists and while no game runs, so every user of this has to
// test the result.
IGameMode* CurrentGameMode() {
    CMain* main = CMain::GetInstance();
    return main != nullptr ? main->GetGameMode() : nullptr;
}

// Posts the new factor to the game mode, only when it changes.
void ChangeSpeed(double (*change)(double), double argument, bool absolute) {
    IGameMode* mode = CurrentGameMode();
    if (mode == nullptr) {
        return;
    }
    const double current = mode->GetSpeed();
    // With `absolute` set only the argument is used and `change` is not called, which is why
    // callers may pass null for it. Otherwise the argument is ignored and the step starts from the
    // mode's present speed.
    const double next = absolute ? ClampSpeedFactor(argument) : change(current);
    if (next != current) {
        // The factor is posted as an event instead of being set on the clock, so it travels the
        // same chain as the game's other commands.
        mode->PostCommand(CEventGameSpeed(next));
    }
}

// Like each function of this table, it sets the floating-point mode before doing anything else, so
// the arithmetic that follows does not depend on the mode the caller left. The returned integer
// tells Lua how many results were pushed, here none.
int GameTimeSpeedUp(EScr::CLuaState*) {
    QN::SetFloatingPointMode();
    ChangeSpeed(&SpeedUpFactor, 0.0, false);
    return 0;
}

int GameTimeSlowDown(EScr::CLuaState*) {
    QN::SetFloatingPointMode();
    ChangeSpeed(&SlowDownFactor, 0.0, false);
    return 0;
}

int GameTimeReset(EScr::CLuaState*) {
    QN::SetFloatingPointMode();
    ChangeSpeed(nullptr, 1.0, true);
    return 0;
}

// The script's number is limited inside ChangeSpeed, not here. It is read as a 32-bit float and
// then widened, so 0.1 arrives as about 0.1000000015 and counts as a change from an exact double
// 0.1.
int GameTimeSetFactor(EScr::CLuaState* L) {
    QN::SetFloatingPointMode();
    ChangeSpeed(nullptr, static_cast<double>(EScr::LuaGetFloat(L, 1)), true);
    return 0;
}

int GameTimeGetFactor(EScr::CLuaState* L) {
    QN::SetFloatingPointMode();
    IGameMode* mode = CurrentGameMode();
    // Without a game the script still gets a usable factor, that of normal speed.
    EScr::LuaPushDouble(L, mode != nullptr ? mode->GetSpeed() : 1.0);
    return 1;
}

int GameTimeSetFixedUpdateTime(EScr::CLuaState* L) {
    QN::SetFloatingPointMode();
    if (IGameMode* mode = CurrentGameMode()) {
        // Negative steps become 0, which means real-time play: -5 gives 0, while 40 gives a step
        // of 40 milliseconds. Unlike the speed factor, the step is set on the mode directly and
        // not posted.
        mode->SetFixedStep(std::max(0.0, static_cast<double>(EScr::LuaGetFloat(L, 1))));
    }
    return 0;
}

// The answer is the number 0, not a boolean. Lua treats 0 as true in a condition, so a script has
// to compare it with 0.
int IsDebugVersion(EScr::CLuaState* L) {
    QN::SetFloatingPointMode();
    EScr::LuaPushInt(L, 0);
    return 1;
}



// A negative number toggles, 0 clears, a positive number sets.
bool FlagFromNumber(bool current, int32_t number) {
    // With the flag on, -1 gives off, 0 gives off and 5 gives on; with it off, -1 gives on.
    return number < 0 ? !current : number > 0;
}

int GUIActivate(EScr::CLuaState* L) {
    QN::SetFloatingPointMode();
    if (IGameMode* mode = CurrentGameMode()) {
        mode->SetShowGui(FlagFromNumber(mode->GetShowGui(), EScr::LuaGetInt(L, 1)));
    }
    return 0;
}

int ShowFPS(EScr::CLuaState* L) {
    QN::SetFloatingPointMode();
    if (IGameMode* mode = CurrentGameMode()) {
        mode->SetShowDebugStatistics(FlagFromNumber(mode->GetShowDebugStatistics(), EScr::LuaGetInt(L, 1)));
    }
    return 0;
}

int RealTimeGetMs(EScr::CLuaState* L) {
    QN::SetFloatingPointMode();
    IGameMode* mode = CurrentGameMode();
    // The mode counts in seconds, so 12.5 becomes 12500. The value is pushed as a double and keeps
    // fractions of a millisecond.
    EScr::LuaPushDouble(L, mode != nullptr ? mode->GetTime() * 1000.0 : 0.0);
    return 1;
}

int SaveScreenShot(EScr::CLuaState*) {
    QN::SetFloatingPointMode();
    CMain* main = CMain::GetInstance();
    IGameMode* mode = CurrentGameMode();
    if (main == nullptr || mode == nullptr) {
        return 0;
    }
    const std::string& folder = main->GetFrameworkParts()->GetUserFolders().screenshots;
    // The folder is created when first needed, before the file is written into it. An empty folder
    // name skips this, and the picture's path is then relative.
    if (!folder.empty() && !QN::DirectoryExists(folder.c_str())) {
        QN::CreateDirectory(folder.c_str());
    }
    mode->WriteScreenshot(NextScreenshotPath(folder).c_str());
    return 0;
}

// Needs only the main object, so it also works while no game mode is running.
int ShowTriggerDlg(EScr::CLuaState*) {
    QN::SetFloatingPointMode();
    if (CMain* main = CMain::GetInstance()) {
        main->GetFrameworkParts()->ShowDebugView();
    }
    return 0;
}

int HideTriggerDlg(EScr::CLuaState*) {
    QN::SetFloatingPointMode();
    if (CMain* main = CMain::GetInstance()) {
        main->GetFrameworkParts()->HideDebugView();
    }
    return 0;
}

int SaveCutscenes(EScr::CLuaState*) {
    QN::SetFloatingPointMode();
    CMain* main = CMain::GetInstance();
    ECS::ICutsceneManager* cutscenes = ECS::GetCutsceneManager();
    if (main == nullptr || cutscenes == nullptr) {
        return 0;
    }
    const GK3VTools::CMapData& map = main->GetStartOptions().startMap;
    const std::string folder = main->GetFrameworkParts()->ResolveMapFolder(map);
    // An empty result means the map's folder could not be resolved, and nothing is saved.
    // Otherwise the map's name is appended, so folder "A" and map "B" give the path "A\B".
    if (!folder.empty()) {
        cutscenes->Save((folder + "\\" + map.mapName).c_str());
    }
    return 0;
}

int Escape(EScr::CLuaState*) {
    QN::SetFloatingPointMode();
    if (IGameMode* mode = CurrentGameMode()) {
        // The event goes through the command chain, not through the mode's PostEvent, which takes
        // input events.
        mode->PostCommand(QN::CEvent(EventIdEscape));
    }
    return 0;
}

int DumpLoopCounters(EScr::CLuaState*) {
    QN::SetFloatingPointMode();
    if (IGameMode* mode = CurrentGameMode()) {
        mode->DumpLoopCounters();
    }
    return 0;
}

int IsMapDebugSet(EScr::CLuaState* L) {
    QN::SetFloatingPointMode();
    CMain* main = CMain::GetInstance();
    uint32_t value = 0;
    // The value counts only when the read succeeds and it is not 0, so a missing entry and an
    // entry of 0 both answer false.
    const bool set =
        main != nullptr && main->GetFrameworkParts()->ReadDevelopmentDword("MapDebug", value) && value != 0;
    EScr::LuaPushBool(L, set ? 1 : 0);
    return 1;
}

// Each row passes the shared list head to its entry, so a new script function needs only a new row
// here. The array is static because the entries must outlive every state they are registered into.
// The name scripts call is the text in the row and may differ from the C++ function: SaveCutscenes
// is called as Dbg_SaveCutscenes.
EScr::CLuaFunctionEntry s_game[] = {
    {GameTableList(), "Game", "GameTimeSpeedUp", &GameTimeSpeedUp, "Speeds the game clock up."},
    {GameTableList(), "Game", "GameTimeSlowDown", &GameTimeSlowDown, "Slows the game clock down."},
    {GameTableList(), "Game", "GameTimeReset", &GameTimeReset, "The game clock at normal speed."},
    {GameTableList(), "Game", "GameTimeSetFactor", &GameTimeSetFactor, "The game clock's speed, 0..20."},
    {GameTableList(), "Game", "GameTimeGetFactor", &GameTimeGetFactor, "The game clock's speed."},
    {GameTableList(), "Game", "GameTimeSetFixedUpdateTime", &GameTimeSetFixedUpdateTime,
     "The game clock's fixed step in milliseconds."},
    {GameTableList(), "Game", "IsDebugVersion", &IsDebugVersion, "Always 0."},
    {GameTableList(), "Game", "GUIActivate", &GUIActivate, "The GUI: negative toggles, 0 hides, positive shows."},
    {GameTableList(), "Game", "ShowFPS", &ShowFPS, "The debug statistics: negative toggles, 0 hides, positive shows."},
    {GameTableList(), "Game", "RealTimeGetMs", &RealTimeGetMs, "The game clock's real time in milliseconds."},
    {GameTableList(), "Game", "SaveScreenShot", &SaveScreenShot, "Saves a screenshot into the screenshot folder."},
    {GameTableList(), "Game", "ShowTriggerDlg", &ShowTriggerDlg, "Shows the trigger debug view."},
    {GameTableList(), "Game", "HideTriggerDlg", &HideTriggerDlg, "Hides the trigger debug view."},
    {GameTableList(), "Game", "Dbg_SaveCutscenes", &SaveCutscenes, "Saves the cutscenes into the map's folder."},
    {GameTableList(), "Game", "Escape", &Escape, "Posts the escape event to the game."},
    {GameTableList(), "Game", "DbgDumpLoopCounters", &DumpLoopCounters, "Logs the frame-statistics history."},
    {GameTableList(), "Game", "IsMapDebugSet", &IsMapDebugSet, "The development value MapDebug."},
};

}  // namespace

}  // namespace Framework
