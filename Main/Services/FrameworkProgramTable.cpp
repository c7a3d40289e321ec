// "Framework" functions about the program: version, videos, the update tool,
// debug helpers, the time and the game results.
#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "Main/Framework/Main.h"
#include "Main/Framework/NameChecks.h"
#include "Main/Services/FrameworkScriptTables.h"
#include "core/FileSystemMgr.h"
#include "core/Log.h"
#include "platform/os/win32/Process.h"
#include "platform/os/win32/SystemInfo.h"
#include "core/PlatformUtils.h"
#include "logic/game/GameResult.h"
#include "script/LuaFunctionEntry.h"
#include "script/LuaValues.h"

namespace Framework {

// Goes through the text line by line and answers the first UseAutoUpdate with an equals sign
// inside [AutoUpdate]. Without one, as with an empty text, the answer is 2. Section and key must
// match in exact case.
int32_t ReadAutoUpdateSetting(const std::string& iniText) {
    constexpr int32_t Default = 2;
    bool inSection = false;
    size_t start = 0;
    while (start < iniText.size()) {
        size_t end = iniText.find('\n', start);
        if (end == std::string::npos) {
            end = iniText.size();
        }
        std::string line = iniText.substr(start, end - start);
        // For a last line without a line break this is one past the size, which ends the loop.
        start = end + 1;
        const size_t first = line.find_first_not_of(" \t\r");
        const size_t last = line.find_last_not_of(" \t\r");
        // Trimming the carriage return as well lets files with Windows line ends compare equal to
        // the plain names below.
        line = first == std::string::npos ? std::string() : line.substr(first, last - first + 1);
        if (line.empty() || line[0] == ';') {
            continue;
        }
        if (line[0] == '[') {
            // A different section header switches this off again, so the same key elsewhere is
            // passed over.
            inSection = line == "[AutoUpdate]";
            continue;
        }
        const size_t equals = line.find('=');
        if (!inSection || equals == std::string::npos) {
            continue;
        }
        std::string key = line.substr(0, equals);
        // Allows blanks before the equals sign: "UseAutoUpdate = 1" leaves "UseAutoUpdate " here,
        // and the blank is cut. For a blank key the search gives npos, and npos + 1 is 0, so the
        // whole key is erased.
        key.erase(key.find_last_not_of(" \t") + 1);
        if (key != "UseAutoUpdate") {
            continue;
        }
        // The number at the value's start, as the profile reader takes it; 0 when there is none.
        const long number = std::strtol(line.c_str() + equals + 1, nullptr, 10);
        // Where long has 64 bits the number may exceed the result type, so it is clamped first:
        // 5000000000 gives 2147483647. Trailing text is ignored, so "1abc" gives 1.
        return static_cast<int32_t>(std::clamp<long>(number, INT32_MIN, INT32_MAX));
    }
    return Default;
}

// Keeps at most 32 characters of the version and names only add-ons 1 to 9. "1.5" with 2 gives
// "1.5 Extra2"; with 0 or 10 it stays "1.5". A null version counts as empty.
std::string MakeProgramVersion(const char* version, int32_t addOnNumber) {
    std::string text = std::string(version != nullptr ? version : "").substr(0, 32);
    if (addOnNumber > 0 && addOnNumber <= 9) {
        text += " Extra" + std::to_string(addOnNumber);
    }
    return text;
}

namespace {

// Bounds how much of the settings file is kept in memory, whatever its size.
constexpr size_t MaxIniBytes = 64 * 1024;

// The folder comes without a trailing slash, so callers add their own. An empty answer means that
// no folder is known, and both callers test for it.
std::string ExecutableFolder() {
    const std::string executable = Win32::GetModuleFileName();
    const size_t slash = executable.rfind('/');
    return slash == std::string::npos ? std::string() : executable.substr(0, slash);
}

bool DevelopmentMachine() {
    return QN::IsDevelopmentMachine();
}

int SpecialVideosExisting(EScr::CLuaState* L) {
    QN::SetFloatingPointMode();
    CMain* main = CMain::GetInstance();
    // Without a main object the answer is true.
    EScr::LuaPushBool(L, main == nullptr || main->GetSpecialVideos() ? 1 : 0);
    return 1;
}

// Starts our update tool, which tells that no update exists. Only the menu's
// own state may start it: a map's script answers -1 and starts nothing.
int StartAutoupdate(EScr::CLuaState* L) {
    QN::SetFloatingPointMode();
    CMain* main = CMain::GetInstance();
    const std::string folder = ExecutableFolder();
    int32_t result = -1;
    if (main != nullptr && L == main->GetScriptState() && !folder.empty()) {
        // Cuts the executable's own folder and goes to its sibling: "/games/app/bin" gives
        // "/games/app/Support/AutoUpdate/QNAutoUpdate".
        const std::string tool = folder.substr(0, folder.rfind('/')) + "/Support/AutoUpdate/QNAutoUpdate";
        // By convention the first argument is the program itself, and the null ends the list.
        const char* const args[] = {tool.c_str(), nullptr};
        result = Win32::StartProcessAndReap(tool.c_str(), args) ? 0 : -1;
    }
    EScr::LuaPushInt(L, result);
    return 1;
}

// Turns the setting into the script's answer: below 1 gives -1, anything else 0. A missing file
// leaves the text empty, which reads as 2 and so gives 0. "UseAutoUpdate=" without a number reads
// as 0 and gives -1.
int GetShowAutoupdate(EScr::CLuaState* L) {
    QN::SetFloatingPointMode();
    std::string text;
    const std::string folder = ExecutableFolder();
    if (!folder.empty()) {
        std::ifstream file(folder + "/AutoUpdate.ini", std::ios::binary);
        char buffer[4096];
        while (file && text.size() < MaxIniBytes) {
            file.read(buffer, sizeof buffer);
            // The last read usually comes up short and fails the stream, but gcount still tells
            // how many bytes arrived, so the file's end is not lost.
            text.append(buffer, static_cast<size_t>(file.gcount()));
        }
        text.resize(std::min(text.size(), MaxIniBytes));
    }
    EScr::LuaPushInt(L, ReadAutoUpdateSetting(text) < 1 ? -1 : 0);
    return 1;
}

int ShouldPlayVideos(EScr::CLuaState* L) {
    QN::SetFloatingPointMode();
    CMain* main = CMain::GetInstance();
    uint32_t value = 1;
    if (main == nullptr || !main->GetFrameworkParts()->ReadDevelopmentDword("PlayIntroVideos", value)) {
        // Set again so that a failed read cannot leave another value behind. Videos are thus on
        // unless the registry holds an explicit 0.
        value = 1;
    }
    EScr::LuaPushBool(L, value != 0 ? 1 : 0);
    return 1;
}

// A folder of that name does not count as a file, and without a file system nothing exists.
bool IsDataFile(const char* path) {
    QN::IFileSystemMgr* files = QN::CFileSystemMgr::Instance();
    return files != nullptr && QN::IFileSystem::Exists(*files, path, QN::IFileSystem::ExistsNoFolders);
}

// Plays the video to its end before the script goes on. It pushes no result, so a script cannot
// tell a refused or missing video from one that played.
int PlayVideo(EScr::CLuaState* L) {
    QN::SetFloatingPointMode();
    CMain* main = CMain::GetInstance();
    const char* path = EScr::LuaGetString(L, 1);
    if (main == nullptr || path == nullptr || path[0] == '\0') {
        return 0;
    }
    // The path comes from a script, so it is checked before it reaches the file system or the
    // player.
    if (!IsRelativeDataPath(path)) {
        QN::Log("PlayVideo: \"%.200s\" is no path within the data.\n", path);
        return 0;
    }
    if (EScr::LuaGetBool(L, 2) && !IsDataFile(path)) {
        // The same line as a video that is not found when it is opened.
        QN::Log("The video \"%.200s\" is not found.\n", path);
        return 0;
    }
    std::unique_ptr<IVideoPlayer> player = main->GetServices().sound->CreateVideoPlayer();
    if (player && player->Open(path)) {
        main->SetVideoPlaying(true);
        // Play is handed the main object's message pump, so window messages are still handled
        // while this call blocks. The flag is set around exactly this stretch.
        player->Play([main] { return main->PumpMessages(); });
        main->SetVideoPlaying(false);
    }
    return 0;
}

int GetProgramVersion(EScr::CLuaState* L) {
    QN::SetFloatingPointMode();
    char version[64];
    QN::GetVersionString(version, sizeof version);
    CMain* main = CMain::GetInstance();
    // Without a main object the add-on number is 0, which leaves the version text without a
    // suffix.
    const std::string text = MakeProgramVersion(version, main != nullptr ? main->GetStartOptions().extraNumber : 0);
    EScr::LuaPushString(L, text.c_str());
    return 1;
}

int DbgCppException(EScr::CLuaState*) {
    QN::SetFloatingPointMode();
    CMain* main = CMain::GetInstance();
    if (main != nullptr && DevelopmentMachine()) {
        // Only asks the main object to throw once the frame is over, so the exception does not
        // unwind through the running script call.
        main->ThrowAfterFrame("Debug error");
    }
    return 0;
}

int DbgException(EScr::CLuaState*) {
    QN::SetFloatingPointMode();
    if (DevelopmentMachine()) {
        // Raised on the spot, inside the script call, unlike the error of DbgCppException.
        std::raise(SIGSEGV);
    }
    return 0;
}

// Calls its pure function from the constructor, before the derived part exists.
class CPureCaller {
public:
    CPureCaller() { Call(); }
    virtual ~CPureCaller() = default;
    // The detour through Call keeps the virtual dispatch. A direct call of Pure in the constructor
    // could be bound at compile time and fail at link time instead.
    void Call() { Pure(); }
    virtual void Pure() = 0;
};

class CPureCallee : public CPureCaller {
public:
    void Pure() override {}
};

int DbgPureVirtualFunctionCall(EScr::CLuaState*) {
    QN::SetFloatingPointMode();
    if (DevelopmentMachine()) {
        // Constructing the object is the whole test, as the base constructor makes the call.
        CPureCallee callee;
    }
    return 0;
}

int GetSystemTimeDateString(EScr::CLuaState* L) {
    QN::SetFloatingPointMode();
    const Win32::SYSTEMTIME now = Win32::GetLocalTime();
    char text[64];
    // Fixed widths with leading zeros, such as 03 for March, make the texts sort in time order.
    // The hyphens, also between the time's parts, keep the text usable in a file name.
    std::snprintf(text, sizeof text, "%.4d-%.2d-%.2d-%.2d-%.2d-%.2d", now.wYear, now.wMonth, now.wDay, now.wHour,
                  now.wMinute, now.wSecond);
    EScr::LuaPushString(L, text);
    return 1;
}

int GameResultUpdate(EScr::CLuaState*) {
    QN::SetFloatingPointMode();
    GGL::CGameResult::Collect();
    return 0;
}

// Scripts call these functions by the quoted names, so changing one breaks the scripts that use
// it, while the C++ names are free. GameResult_Update is the one whose two names differ.
EScr::CLuaFunctionEntry s_program[] = {
    {FrameworkTableList(), "Framework", "SpecialVideosExisting", &SpecialVideosExisting,
     "Whether the special videos exist."},
    {FrameworkTableList(), "Framework", "StartAutoupdate", &StartAutoupdate,
     "Starts the update tool from the menu; 0 when started, else -1."},
    {FrameworkTableList(), "Framework", "GetShowAutoupdate", &GetShowAutoupdate,
     "0 when the update is offered, else -1."},
    {FrameworkTableList(), "Framework", "ShouldPlayVideos", &ShouldPlayVideos, "Whether the intro videos play."},
    {FrameworkTableList(), "Framework", "PlayVideo", &PlayVideo, "Plays a video of the data (file, must exist)."},
    {FrameworkTableList(), "Framework", "GetProgramVersion", &GetProgramVersion, "The program's version text."},
    {FrameworkTableList(), "Framework", "DbgCppException", &DbgCppException,
     "Development machines: a fatal error after this frame."},
    {FrameworkTableList(), "Framework", "DbgException", &DbgException,
     "Development machines: triggers the crash reporter."},
    {FrameworkTableList(), "Framework", "DbgPureVirtualFunctionCall", &DbgPureVirtualFunctionCall,
     "Development machines: a pure virtual call."},
    {FrameworkTableList(), "Framework", "GetSystemTimeDateString", &GetSystemTimeDateString,
     "The local time as year-month-day-hour-minute-second."},
    {FrameworkTableList(), "Framework", "GameResult_Update", &GameResultUpdate,
     "Collects the game statistics of the players."},
};

}  // namespace
}  // namespace Framework
