/*
 * Runs the program from the process entry to its exit code. RunProgram takes the single-instance
 * mutex and runs StartAndRun under RunWithFatalErrorHandler, which turns engine and standard
 * exceptions into a report and a failure code. StartAndRun carries SStartValues through the steps:
 * data folder, languages, user folders and log, services, CMain, window, display and frames. The
 * order is binding, because each step uses what earlier ones settled. ShutDown is called by
 * StartAndRun after the main loop or by the handler after an earlier exception, and
 * shutDownReached tells the handler which case it has.
 */
#include "Main/Entry.h"

#include "Main/CommandLine.h"
#include "Main/DataFolder.h"
#include "Main/DataFolderLanguage.h"
#include "Main/FatalError.h"
#include "Main/Framework/DisplayStartUp.h"
#include "Main/Framework/Main.h"
#include "Main/Framework/MouseCursorManager.h"
#include "Main/Framework/VideoModes.h"
#include "Main/GameModes/GameEnvironment.h"
#include "Main/GameModes/GameGui.h"
#include "Main/GameModes/GameModeProvider.h"
#include "Main/GameModes/GameScriptHost.h"
#include "Main/MainWindow.h"
#include "Main/Mounts.h"
#include "Main/ProgramState.h"
#include "Main/Services/AdapterServices.h"
#include "Main/Services/AppCameraService.h"
#include "Main/Services/CutsceneService.h"
#include "Main/Services/ENetworkXService.h"
#include "Main/Services/EScrScriptService.h"
#include "Main/Services/FrameworkParts.h"
#include "Main/Services/GuiEngineService.h"
#include "Main/Services/RenderTools.h"
#include "Main/Services/RwEngineCalls.h"
#include "Main/UserFolders.h"
#include "core/CrashReporter.h"
#include "core/ErrorReport.h"
#include "core/Exception.h"
#include "core/FileSystemMgr.h"
#include "core/Log.h"
#include "core/PlatformUtils.h"
#include "core/Registry.h"
#include "logic/game/GLGameLogic.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "platform/devices/d3d9/BackEnd.h"
#include "platform/os/win32/Locale.h"
#include "platform/os/win32/MessageBox.h"
#include "platform/os/win32/MessageQueue.h"
#include "platform/os/win32/NamedMutex.h"
#include "platform/os/win32/PureCall.h"
#include "platform/os/win32/SystemInfo.h"
#include "platform/os/win32/Window.h"
#include "render/ext/Effects.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <typeinfo>

namespace Framework {

namespace {

constexpr const char* ExecutableFolderSuffixes[] = {"\\bin\\", nullptr};
// A developer's tree: an executable in "<tree>\build\bin\" runs on "<tree>\data\".
constexpr const char* DeveloperTreeSuffixes[] = {"\\build\\bin\\", nullptr};

struct MutexCloser {
    // unique_ptr calls this only for a handle that is not null, so a mutex that could not be
    // created needs no extra test.
    void operator()(Win32::CHandle* handle) const { QN::CloseHandle(handle); }
};
using MutexHandle = std::unique_ptr<Win32::CHandle, MutexCloser>;

// What start-up settles and later steps take.
struct SStartValues {
    // The zeroed buffers read as empty strings, and empty means "not set": the language merge
    // fills such values in, and CreateMain skips empty online names.
    char language[16] = {};
    char soundtrackLanguage[16] = {};
    char documentsSubFolder[260] = {};
    bool specialVideos = true;
    bool looseFiles = false;
    char onlineGameVersion[64] = {};
    char onlineGameName[64] = {};
    uint32_t errorReportFlags = 0;
    // Takes the answer of the data folder search: 0 for the plain folder, 1 or 2 for an add-on
    // folder.
    int addOnNumber = 0;
};

// Headless runs (tests, CI) end by themselves after this many frames when
// QN_QUIT_AFTER_FRAMES is set.
long QuitAfterFrames() {
    const char* value = std::getenv("QN_QUIT_AFTER_FRAMES");
    // Unset, empty or non-numeric text gives 0, which RunFrames treats as no limit.
    return value && value[0] ? std::strtol(value, nullptr, 10) : 0;
}

void SelectLanguages(SStartValues& values) {
    char language[16];
    // A registry value counts only if it has exactly two characters. It is put in before the
    // configuration is read, and since the merge fills only an empty language, it beats the file.
    if (QN::ReadRegistryString(QN::RegistryLocalMachine, ProductKey, "Development", "Language", language,
                               sizeof language) &&
        std::strlen(language) == 2)
        std::snprintf(values.language, sizeof values.language, "%s", language);
    std::string chosen = values.language;
    std::string soundtrack = values.soundtrackLanguage;
    std::string documents = values.documentsSubFolder;
    ECore::ReadLanguageConfig(chosen, soundtrack, documents, values.specialVideos, values.looseFiles);
    // The merge works on std::string, so its results are copied back here; snprintf cuts a text
    // that exceeds its buffer and still terminates it.
    std::snprintf(values.language, sizeof values.language, "%s", chosen.c_str());
    std::snprintf(values.soundtrackLanguage, sizeof values.soundtrackLanguage, "%s", soundtrack.c_str());
    std::snprintf(values.documentsSubFolder, sizeof values.documentsSubFolder, "%s", documents.c_str());
}

// The framework main object with the start values, the command line and
// the add-on number; then the data are mounted.
std::unique_ptr<CMain> CreateMain(SStartValues& values, const std::string& commandLine,
                                  const CMainServices& services) {
    auto main = std::make_unique<CMain>(PumpMessages, services);
    CStartOptions& options = main->GetStartOptions();
    // These values go in before the command line is parsed, so that a "-LANG:" option can replace
    // the language in the options.
    options.language = values.language;
    options.soundtrackLanguage = values.soundtrackLanguage;
    if (values.onlineGameVersion[0])
        options.onlineGameVersion = values.onlineGameVersion;
    if (values.onlineGameName[0])
        options.onlineGameName = values.onlineGameName;
    ParseCommandLine(commandLine.c_str(), options);
    // The command line beats the folder: "-EXTRA2" in a tree found above "extra1\" gives 2.
    // Without the option the folder's number 1 is taken. This must be settled before the mount
    // call, which receives it.
    if (options.extraNumber == 0 && values.addOnNumber > 0)
        options.extraNumber = values.addOnNumber;
    // The language of "-LANG:" does not reach the mounts.
    ECore::MountDataFiles(values.language, options.extraNumber, values.looseFiles, QN::IsDevelopmentMachine());
    return main;
}

void ReadOnlineGameNames(SStartValues& values) {
    char text[64];
    // The text is copied only after a successful read; otherwise the field stays empty and the
    // default in the options survives.
    if (QN::ReadRegistryString(QN::RegistryLocalMachine, ProductKey, "Development", "VexlinkGameVersion", text,
                               sizeof text))
        std::snprintf(values.onlineGameVersion, sizeof values.onlineGameVersion, "%s", text);
    if (QN::ReadRegistryString(QN::RegistryLocalMachine, ProductKey, "Development", "VexlinkGameName", text,
                               sizeof text))
        std::snprintf(values.onlineGameName, sizeof values.onlineGameName, "%s", text);
}

void OpenDatedLog(const GK3VTools::CUserFolders& folders, uint32_t errorReportFlags) {
    Win32::SYSTEMTIME now = Win32::GetLocalTime();
    // Without a log folder (no documents folder) the log lies in the current folder.
    const std::string& folder = folders.GetGameLogFolder();
    // Date and time run from year to second and are padded, so that month 3 is written as 03;
    // sorting the names therefore sorts the logs by time.
    int length = std::snprintf(g_LogFilePath, sizeof g_LogFilePath,
                               "%s%sDorvainsAshgrove_%.4d-%.2d-%.2d_%.2d-%.2d-%.2d.%s", folder.c_str(),
                               folder.empty() ? "" : "\\", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
                               now.wSecond, "log");
    // A path that does not fit is not cut: the log then lies beside the executable.
    if (length < 0 || static_cast<size_t>(length) >= sizeof g_LogFilePath)
        g_LogFilePath[0] = 0;
    QN::InitLog(g_LogFilePath, errorReportFlags);
    QN::LogProgramHeader(EnglishProductTitle, nullptr, nullptr);
    QN::LogLocalTime();
}

void LogStartFacts(const SStartValues& values) {
    if (QN::IsDevelopmentMachine())
        QN::Log("This is a development machine.\n");
    char current[1024];
    QN::GetCurrentDir(current, sizeof current);
    QN::Log("\n\nThe current directory is \"%s\".\n\n", current);
    QN::Log("\n\nThe selected language is \"%s\".\n", values.language);
    QN::Log("The soundtrack language is \"%s\".\n\n", values.soundtrackLanguage);
}

std::string TypeName(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle allocates its result with malloc, so it is copied into a string and then
    // freed. When it fails, the raw type name is used, and freeing null does nothing.
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : type.name();
    std::free(demangled);
    return name.empty() ? "<NULL>" : name;
}

void ReportFatalException(const std::string& className, const char* message) {
    // The log entry comes first, so the cause is recorded before a report or a message box comes
    // up. The box appears only when no error report could be started.
    LogFatalErrorBlock(className.c_str(), message);
    if (!QN::StartErrorReport())
        ShowFatalError(message);
}

void ShutDown(MutexHandle& mutex) {
    // Letting go of the mutex first allows a new instance to start while this one finishes. The
    // two log lines below must come before the log is closed.
    mutex.reset();
    QN::LogLocalTime();
    QN::LogWrite("The program is exiting correctly\n");
    QN::CloseLogFile();
    QN::CFileSystemMgr::DestroyInstance();
}

// The services the framework runs on.
class CServiceSet {
public:
    // Members are built in the order of their declaration, not of this list. GameModeServices runs
    // while m_gameModes is being initialised and calls into m_parts, so m_parts must stay declared
    // above it.
    CServiceSet(const GK3VTools::CUserFolders& folders, const CStartOptions& options)
        : m_parts(folders),
          m_gameScripts(options.debugScripts),
          m_gameModes(GameModeServices(folders, options), GameLogicFactory()),
          m_services(m_adapters.Services()) {
        // m_services starts as a copy of the adapters' set; these assignments then put this
        // object's own services in their places, while members not named here, such as the
        // display, stay with the adapters.
        m_services.parts = &m_parts;
        m_services.script = &m_script;
        m_services.gameModes = &m_gameModes;
        m_services.gameLogic = &m_gameLogic;
        m_services.network = &m_network;
        m_services.renderTools = &m_renderTools;
        m_services.gui = &m_gui;
        SetVideoModeEngine(&m_engine);
    }
    // Takes back the engine pointer registered by the constructor before m_engine is destroyed.
    ~CServiceSet() { SetVideoModeEngine(nullptr); }
    // A copy would hold pointers to the members of the original, hence no copying.
    CServiceSet(const CServiceSet&) = delete;
    CServiceSet& operator=(const CServiceSet&) = delete;

    const CMainServices& Services() const { return m_services; }
    IRwEngine& Engine() { return m_engine; }
    IProgramResources& Resources() { return m_resources; }
    // Where the window's input goes: the GUI replay system, in front of `main`.
    QN::IPostEvent& InputSink(QN::IPostEvent& main) { return m_parts.GetInputSink(main); }
    // "Config\Display\Resolution" of the loaded options, when present.
    std::optional<std::string> OptionResolution() {
        constexpr const char* Key = "Config\\Display\\Resolution";
        // Asks first, so that a missing entry is told apart from an entry with an empty value.
        if (!m_parts.GetOptions().ExistsByPath(Key))
            return std::nullopt;
        return m_parts.GetOptions().GetStringByPath(Key);
    }

private:
    CGameModeServices GameModeServices(const GK3VTools::CUserFolders& folders, const CStartOptions& options) {
        CGameModeServices services;
        services.scripts = &m_gameScripts;
        services.cutscenes = &m_cutscenes;
        services.camera = &m_camera;
        services.gameGui = &m_gameGui;
        services.guiEngine = &m_gui;
        services.network = &m_network;
        services.replays = m_parts.GetGameReplays();
        services.screenshotFolder = folders.GetScreenshotFolder();
        services.developmentMachine = QN::IsDevelopmentMachine();
        // False only for a headless run in which D3D9 reports no seen frames and no GUI replay is
        // named.
        services.framesSeen = !Win32::IsHeadless() || D3D9::FramesAreSeen() || !options.guiReplayName.empty();
        return services;
    }

    // The game logic of the running game, as the framework hands it on.
    class CGameLogicService final : public IGameLogicService {
    public:
        // The cast fixes which base address goes into the void pointer; a receiver must cast back
        // to IGLGameLogic and to no other type.
        void* GetGameLogic() override { return static_cast<GGL::IGLGameLogic*>(GGL::GetGameLogic()); }
    };

    // Must stay first: the network, GUI and camera members below are built from its services, and
    // being first it is also destroyed last.
    CAdapterServices m_adapters;
    CENetworkXService m_network{*m_adapters.Services().network};
    CGameLogicService m_gameLogic;
    CRwEngineCalls m_engine;
    CRenderTools m_renderTools;
    CProgramResources m_resources;
    CFrameworkParts m_parts;
    CEScrScriptService m_script;
    CGameScriptHost m_gameScripts;
    CCutsceneService m_cutscenes;
    CGameGui m_gameGui;
    // The GUI engine, for the main menu and the game modes alike.
    CGuiEngineService m_gui{m_adapters.Services().display};
    CAppCameraService m_camera{true, m_adapters.Services().display, &GK3VTools::GameLandscapeCells};
    CGameModeProvider m_gameModes;
    CMainServices m_services;
};

// The user folders, the dated log in them, and the pruning of old logs and dumps.
std::unique_ptr<GK3VTools::CUserFolders> SetUpFoldersAndLog(const SStartValues& values) {
    auto folders = std::make_unique<GK3VTools::CUserFolders>();
    // Must run before OpenDatedLog, which asks the folders for the log folder.
    folders->SetupUserFolders(values.documentsSubFolder);
    OpenDatedLog(*folders, values.errorReportFlags);
    const std::string& logFolder = folders->GetGameLogFolder();
    // The fallback "." matches OpenDatedLog, which writes to the current folder when there is no
    // log folder.
    GK3VTools::DeleteOldFiles("dorvainsashgrove*.log", 10, logFolder.empty() ? "." : logFolder.c_str());
    QN::SetMiniDumpLocation(folders->GetDumpFolder().c_str(), "DorvainsAshgrove");
    GK3VTools::DeleteOldFiles("dorvainsashgrove*.dmp", 10, folders->GetDumpFolder().c_str());
    LogStartFacts(values);
    return folders;
}

// Creates and shows the window, whose input goes to `input`; false on failure.
bool OpenMainWindow(QN::IPostEvent& input) {
    // Windows creates a window only from a class that is already registered.
    if (!RegisterWindowClass())
        return false;
    g_MainWindow = CreateMainWindow();
    if (!g_MainWindow)
        return false;
    // The window keeps a plain pointer and owns nothing, so the sink must live as long as the
    // window may use it. It is stored before the window is shown, so that it is in place for the
    // messages that showing sends.
    Win32::SetWindowLongPtr(g_MainWindow, Win32::GWLP_USERDATA, reinterpret_cast<Win32::LPARAM>(&input));
    Win32::ShowWindow(g_MainWindow, Win32::SW_SHOWNORMAL);
    return true;
}

// Runs frames until the quit message comes; answers its parameter. Headless
// there is nothing to present and no one to leave time to: frames run back to
// back, so a replay or test run goes as fast as "-TICKRATE:" lets it.
int RunFrames(CMain& main) {
    const long quitAfter = QuitAfterFrames();
    const LoopKind kind = Win32::IsHeadless() ? LoopKind::Headless : LoopKind::Windowed;
    long frames = 0;
    return RunMainLoop(
        [&] {
            main.Update();
            // Frames are counted only when a limit is set. The test for equality posts the quit
            // message once: with a limit of 3, after the third Update.
            if (quitAfter > 0 && ++frames == quitAfter)
                Win32::PostQuitMessage(0);
        },
        kind);
}

// Steps after the single-instance check. Answers the exit code; sets
// `shutDownReached` once the main loop has ended.
int StartAndRun(MutexHandle& mutex, bool& shutDownReached, const std::string& commandLine) {
    char version[256];
    QN::GetVersionString(version, sizeof version);
    QN::SetErrorReportArguments(EnglishProductTitle, InstanceMutexName, version);
    // Must precede the calls of IsDevelopmentMachine in the log, the game mode services and the
    // mounts.
    QN::InitDevelopmentMachineFlag(ProductKey);

    SStartValues values;
    // Comes before SelectLanguages because the language archive is opened by a path relative to
    // the current folder.
    int dataFolder = ChangeToQ7DataDirectory(ExecutableFolderSuffixes, DeveloperTreeSuffixes);
    if (dataFolder < 0) {
        char text[2048];
        GetErrorText(text, sizeof text, "ErrDataDirNotFound");
        ShowFatalError(text);
        return ExitNotStarted;
    }
    values.addOnNumber = dataFolder;
    Win32::SetPureCallHandler(PureCallHandler);

    // Also settles the documents sub-folder, without which SetUpFoldersAndLog could not place the
    // log.
    SelectLanguages(values);
    ReadOnlineGameNames(values);
    values.errorReportFlags = QN::ReadSuppressErrorReports(ProductKey, 0);
    std::unique_ptr<GK3VTools::CUserFolders> folders = SetUpFoldersAndLog(values);

    uint32_t forceFFP = 0;
    // Needs both a readable value and exactly 1; a missing value or a 2 leaves the flag off.
    g_ForceFFP = QN::ReadRegistryDword(QN::RegistryLocalMachine, ProductKey, nullptr, "ForceFFP", forceFFP) &&
                 forceFFP == 1;
    // Read when the engine starts: the driver hides the device's shaders, the
    // effect manager takes the fixed-function pipeline.
    QNRw::SetForceFFP(g_ForceFFP);

    // The line is parsed twice. The services need some options, such as debugScripts and
    // guiReplayName, before CMain exists, while CMain holds the lasting options and needs the
    // services to be built. This first set serves the constructor only.
    CStartOptions scriptOptions;
    ParseCommandLine(commandLine.c_str(), scriptOptions);
    // Declared before main, so on every way out the services outlive the object that was given
    // pointers to them.
    CServiceSet services(*folders, scriptOptions);
    std::unique_ptr<CMain> main = CreateMain(values, commandLine, services.Services());
    if (!OpenMainWindow(services.InputSink(*main)))
        return ExitFailed;
    CreateCursorManager(services.Resources());
    g_MouseCursorManager->SetCursor(2);
    g_MouseCursorManager->SetVisible(true);
    // Must come before InitDisplay, whose resolution argument is read from the loaded options.
    main->LoadOptions();
    CEngineStartRecord record;
    bool userLeft = false;
    if (!InitDisplay(g_MainWindow, services.Engine(), services.OptionResolution(), record, g_ForceFFP, userLeft)) {
        Win32::DestroyWindow(g_MainWindow);
        // The handle is dead after DestroyWindow, so the global must not keep it.
        g_MainWindow = nullptr;
        // Leaving the device dialog is the user's choice; any other failure is a failed start.
        return userLeft ? ExitNormal : ExitFailed;
    }
    // Uses the record that InitDisplay has filled, so it can follow only a successful display
    // start.
    main->StartUp(record, values.specialVideos);
    QN::LogLocalTime();
    g_MouseCursorManager->SetCursor(10);

    const int exitCode = RunFrames(*main);
    // Set before the clean-up below, which calls ShutDown itself; the handler then does not call
    // it as well if an exception follows.
    shutDownReached = true;
    // CMain goes first, while the services, the folders and the open log still exist for its
    // destructor.
    main.reset();
    folders.reset();
    ShutDown(mutex);
    return exitCode;
}

}  // namespace

int RunWithFatalErrorHandler(const std::function<int(bool& shutDownReached)>& steps,
                             const std::function<void()>& shutDown) {
    bool shutDownReached = false;
    std::string className;
    char message[1024] = "Unknown error!";
    try {
        return steps(shutDownReached);
    } catch (const QN::CException& exception) {
        // typeid on the reference gives the thrown class, not the caught base, so the log names
        // the actual exception.
        className = TypeName(typeid(exception));
        // Copied into a local buffer because the exception object is gone once the catch block
        // ends.
        exception.GetMessage(message, sizeof message);
    } catch (const std::exception& exception) {
        className = TypeName(typeid(exception));
        const char* what = exception.what();
        std::snprintf(message, sizeof message, "%s", what && what[0] ? what : "Unknown error!");
    }
    // Reporting must come before the shutdown, which closes the log that the report writes to.
    ReportFatalException(className, message);
    if (!shutDownReached)
        shutDown();
    return ExitFailed;
}

int RunProgram(int argc, char** argv) {
    char language[256];
    Win32::GetUserIso639Language(language, sizeof language);
    SelectProductTitle(language);

    bool alreadyRunning = false;
    // Lives in this function so that it outlasts both lambdas below, which capture it by
    // reference.
    MutexHandle mutex(Win32::CreateNamedMutex(InstanceMutexName, alreadyRunning));
    // A second instance leaves here, before it touches the data folder, the log or the display. If
    // the mutex could not be created, the program starts without this check.
    if (mutex && alreadyRunning)
        return ExitNotStarted;

    // The arguments are joined inside the lambda, so that an exception thrown there reaches the
    // handler too.
    return RunWithFatalErrorHandler(
        [&](bool& shutDownReached) { return StartAndRun(mutex, shutDownReached, JoinArguments(argc, argv)); },
        [&] { ShutDown(mutex); });
}

}  // namespace Framework
