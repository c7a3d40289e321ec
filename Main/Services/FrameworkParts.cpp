/*
 * Joins the framework's service interface to the modules that do the work: the options database,
 * the map lists, the save-game manager and the replay systems. Most methods forward one call and
 * turn a missing object or a failed read into false, null or an empty value. The constructor
 * copies the user folders first, because the save-game manager, the replay pruning and later the
 * listings all take their paths from m_folders. GUI replays share one object, m_guiReplays, which
 * both receives the window's input and holds what was last opened or recorded.
 */
#include "Main/Services/FrameworkParts.h"

#include "Main/Framework/LoadingProgress.h"
#include "Main/Framework/Main.h"
#include "Main/Framework/MouseCursorManager.h"
#include "Main/Framework/TriggerDebugView.h"
#include "Main/GDBFile.h"
#include "Main/MainWindow.h"
#include "Main/Framework/NameChecks.h"
#include "Main/Mounts.h"
#include "Main/Replay/ReplayFiles.h"
#include "Main/Replay/ReplayHandler.h"
#include "Main/SaveGames/SaveGameManager.h"
#include "Main/Services/FrameworkScriptTables.h"
#include "Main/ProgramState.h"
#include "Main/UserFolders.h"
#include "core/Exception.h"
#include "core/FileSystemMgr.h"
#include "core/PlatformUtils.h"
#include "core/Registry.h"
#include "platform/os/win32/MessageQueue.h"
#include "script/ScriptTriggerSystem.h"

namespace Framework {

namespace {

// The usual clock of the GUI replays. StartGuiRecording puts another in its place and
// StopGuiReplay brings this one back.
double WallClock() {
    return QN::GetTimeSeconds();
}

}  // namespace

CFrameworkParts::CFrameworkParts(const GK3VTools::CUserFolders& folders) : m_guiReplays(WallClock) {
    m_folders.data = folders.GetDataFolder();
    m_folders.script = folders.GetScriptFolder();
    m_folders.saveGames = folders.GetSaveGameFolder();
    m_folders.debugSave = folders.GetDebugSaveFolder();
    m_folders.screenshots = folders.GetScreenshotFolder();
    m_folders.replays = folders.GetReplayFolder();
    m_folders.networkLogs = folders.GetNetworkLogFolder();
    m_folders.online = folders.GetOnlineLogFolder();
    GK3VTools::GetSaveGameManager().SetFolders(m_folders.saveGames, m_folders.debugSave);
    GK3VTools::CreateReplaySystem();
    GK3VTools::PruneReplays(m_folders.replays);
    // The script state is looked up at each call instead of being captured here, so a state that
    // is replaced later is still found. Without a main object the answer is null.
    CreateLoadingProgress([] {
        CMain* main = CMain::GetInstance();
        return main != nullptr ? main->GetScriptState() : nullptr;
    });
}

// This body runs before the members are destroyed, so the replay system ends while m_gameReplays
// and m_guiReplays still exist.
CFrameworkParts::~CFrameworkParts() {
    GK3VTools::DestroyReplaySystem();
    DestroyLoadingProgress();
}

double CFrameworkParts::GetTimeSeconds() {
    return QN::GetTimeSeconds();
}

void CFrameworkParts::PostQuitMessage(int exitCode) {
    Win32::PostQuitMessage(exitCode);
}

void CFrameworkParts::PostVideoEndMessage() {
    Win32::PostMessage(g_MainWindow, WM_BREAK_PUMP, 0, 0);
}

bool CFrameworkParts::ReadDevelopmentDword(const char* name, uint32_t& value) {
    return QN::ReadRegistryDword(QN::RegistryLocalMachine, ProductKey, "Development", name, value);
}

// Reads into a fixed buffer of 260 bytes, terminator included. `value` is written only on success,
// so a caller's default survives a missing entry.
bool CFrameworkParts::ReadDevelopmentString(const char* name, std::string& value) {
    char buffer[260];
    if (!QN::ReadRegistryString(QN::RegistryLocalMachine, ProductKey, "Development", name, buffer, sizeof buffer)) {
        return false;
    }
    value = buffer;
    return true;
}

void CFrameworkParts::LoadOptions(const char* path) {
    GDB::LoadFile(m_options, path);
}

void CFrameworkParts::SaveOptions(const char* path) {
    GDB::SaveFile(m_options, path);
}

CSoundOptions CFrameworkParts::ReadSoundOptions() {
    return ReadSoundVolumes(*this);
}

// False means only that the key is missing, and `value` is then left alone. A stored number that
// does not fit still answers true, with 0.
bool CFrameworkParts::ReadOptionInt(const char* key, int32_t& value) {
    if (!m_options.ExistsByPath(key)) {
        return false;
    }
    // The file is the user's: a value out of the int range must not reach the conversion.
    const float stored = m_options.GetValueByPath(key);
    // The cast drops the fraction: 7.9 gives 7 and -7.9 gives -7, while 3000000000 gives 0. NaN
    // fails both comparisons and gives 0 too. The upper bound is exclusive because 2147483647 has
    // no float of its own; the nearest one is 2147483648, already out of range.
    value = stored >= -2147483648.0f && stored < 2147483648.0f ? static_cast<int32_t>(stored) : 0;
    return true;
}

// The database holds numbers as floats, which are exact for whole numbers up to 16777216. Beyond
// that neighbours merge: 16777217 is stored as 16777216.
void CFrameworkParts::WriteOptionInt(const char* key, int32_t value) {
    m_options.SetValueByPath(key, static_cast<float>(value));
}

bool CFrameworkParts::ReadOptionString(const char* key, std::string& value) {
    if (!m_options.ExistsByPath(key)) {
        return false;
    }
    value = m_options.GetStringByPath(key);
    return true;
}

void CFrameworkParts::WriteOptionString(const char* key, const std::string& value) {
    m_options.SetStringByPath(key, value);
}

bool CFrameworkParts::HasOption(const char* key) {
    return m_options.ExistsByPath(key);
}

float CFrameworkParts::ReadOptionValue(const char* key) {
    return m_options.GetValueByPath(key);
}

void CFrameworkParts::WriteOptionValue(const char* key, float value) {
    m_options.SetValueByPath(key, value);
}

// Does nothing while no cursor manager exists, so the mode is not remembered for one made later.
void CFrameworkParts::SetCursorDisplayMode(int mode) {
    if (g_MouseCursorManager != nullptr)
        g_MouseCursorManager->SetDisplayMode(mode);
}

void CFrameworkParts::DestroyCursorManager() {
    Framework::DestroyCursorManager();
}

void CFrameworkParts::ResetLoadingProgress() {
    if (CLoadingProgress* progress = CLoadingProgress::GetInstance())
        progress->Reset();
}

// The view gets a function instead of a pointer, so the trigger system need not exist yet when the
// view is made. Later calls reuse the same view.
void CFrameworkParts::ShowDebugView() {
    if (!m_debugView)
        m_debugView = std::make_unique<CTriggerDebugView>([] { return EScr::GetScriptTriggerSystem(); });
    m_debugView->Show();
}

void CFrameworkParts::HideDebugView() {
    if (m_debugView)
        m_debugView->Hide();
}

void CFrameworkParts::BuildMapLists() {
    m_maps.BuildAll(ECore::GetExtraNumber());
}

// The name goes in through `map` and the search fills in the rest. `map.mapName` is therefore
// overwritten even when the answer is false.
bool CFrameworkParts::FindMap(const std::string& name, GK3VTools::CMapData& map) {
    map.mapName = name;
    return m_maps.FindMapAnywhere(map);
}

std::string CFrameworkParts::ResolveMapFolder(const GK3VTools::CMapData& map) {
    std::string folder;
    return m_maps.GetMapFolder(map, folder) ? folder : std::string();
}

// Finds the one list whose folder equals `folder`, then copies its names. Map types are tried
// before campaigns and the first match wins; an unknown folder gives an empty result.
std::vector<std::string> CFrameworkParts::ListMaps(const std::string& folder) {
    const GK3VTools::CMapEntries* list = nullptr;
    for (int type = 0; type < GK3VTools::CMapList::TypeCount && !list; ++type) {
        const std::string typeFolder = GK3VTools::CMapList::GetTypeFolder(type);
        // Equal length plus an equal beginning makes this a comparison of the whole text that
        // ignores case. For a campaign named Main, "maps\campaign\main" matches with 18
        // characters, but a trailing backslash makes 19 and does not.
        if (folder.size() == typeFolder.size() && StartsWithNoCase(folder, typeFolder))
            list = &m_maps.GetList(type);
    }
    for (const GK3VTools::CCampaignInfo& campaign : m_maps.GetCampaigns()) {
        const std::string campaignFolder = "Maps\\Campaign\\" + campaign.name;
        if (!list && folder.size() == campaignFolder.size() && StartsWithNoCase(folder, campaignFolder))
            list = &campaign.mapList;
    }
    std::vector<std::string> names;
    if (list) {
        for (const GK3VTools::CMapEntry& entry : *list)
            names.push_back(entry.name);
    }
    return names;
}

// A null folder is passed on as an empty text.
void CFrameworkParts::SetSaveFolders(const char* saveGames, const char* debugSave) {
    GK3VTools::GetSaveGameManager().SetFolders(saveGames ? saveGames : "", debugSave ? debugSave : "");
}

bool CFrameworkParts::SavedGameExists(const std::string& name) {
    return GK3VTools::GetSaveGameManager().Exists(name);
}

// Answers a copy, or default map data when there is no current saved game.
GK3VTools::CMapData CFrameworkParts::GetSavedGameMapData() {
    const GK3VTools::CSaveGameInfo* info = GK3VTools::GetSaveGameManager().GetCurrentInfo();
    return info ? info->mapData : GK3VTools::CMapData();
}

bool CFrameworkParts::SaveGame(const std::string& name, const std::string& description,
                               const GK3VTools::CMapData& map, GGL::IGLGameLogic* logic, bool debug) {
    // The manager takes the map before the description and the debug flag before the logic, unlike
    // this method's own order.
    return GK3VTools::GetSaveGameManager().SaveGame(name, map, description.c_str(), debug, logic);
}

bool CFrameworkParts::PeekSavedGame(const std::string& name, GK3VTools::CMapData& map, std::string& description) {
    return GK3VTools::GetSaveGameManager().PeekSaveGameInfo(name, map, description);
}

std::vector<std::string> CFrameworkParts::ListSavedGames() {
    QN::FileNameSet names;
    // Without a file system or a save folder nothing is searched and the list stays empty.
    if (QN::IFileSystemMgr* files = QN::CFileSystemMgr::Instance(); files != nullptr && !m_folders.saveGames.empty()) {
        files->FindFiles(names, m_folders.saveGames.c_str(), 0);
    }
    return std::vector<std::string>(names.begin(), names.end());
}

// `map` is written only after the header was read, so a failure leaves the caller's data as it
// was.
bool CFrameworkParts::ReadReplayHeader(const std::string& name, GK3VTools::CMapData& map) {
    GK3VTools::CMapDataHeader header;
    if (!GK3VTools::ReadReplayHeader(name, header, m_folders.replays, 0))
        return false;
    map = header.GetMap();
    return true;
}

std::string CFrameworkParts::MakeReplayFileName() {
    return GK3VTools::MakeReplayFileName(m_folders.replays, false);
}

std::unique_ptr<QN::CEvent> CFrameworkParts::ReadReplayStartRecord(const std::string& name) {
    GK3VTools::CMapDataHeader header;
    ECore::IReplaySystem* system = ECore::GetReplaySystem();
    auto* manager = system ? dynamic_cast<ECore::CReplayMgr*>(system->GetReplayManager(0)) : nullptr;
    // The manager is tested first, so without one the replay's header is not read at all. The
    // start record is looked for only after the header of the named replay was read.
    if (!manager || !GK3VTools::ReadReplayHeader(name, header, m_folders.replays, 0))
        return nullptr;
    return manager->GetReplayHandler().FindStartRecord();
}

void CFrameworkParts::StartReplayPlayback() {
    ECore::IReplaySystem* system = ECore::GetReplaySystem();
    if (ECore::IReplayMgr* manager = system ? system->GetReplayManager(0) : nullptr) {
        manager->StartPlayback();
        QN::Log("The replay plays back.\n");
    }
}

void CFrameworkParts::SetGuiReplayScreenSize(int width, int height) {
    m_guiReplays.SetScreenSize(width, height);
}

// The replay stays loaded in m_guiReplays for a later StartGuiPlayback. On failure neither output
// is touched.
bool CFrameworkParts::OpenGuiReplay(const std::string& name, GK3VTools::CMapData& map, std::string& savedGame) {
    if (!m_guiReplays.ReadGUIReplay(name, m_folders.replays))
        return false;
    map = m_guiReplays.GetMapData();
    savedGame = m_guiReplays.GetSaveGameName();
    return true;
}

bool CFrameworkParts::IsGuiReplayPlaying() {
    return m_guiReplays.GetState() == GK3VTools::CGUIReplaySystem::Playing;
}

void CFrameworkParts::StartGuiPlayback(double seconds) {
    m_guiReplays.StartPlayback(seconds);
    QN::Log("The GUI replay plays back.\n");
}

void CFrameworkParts::StartGuiRecording(const CStartOptions& options, const std::string& savedGame,
                                        std::function<double()> inputTime) {
    // The clock must be set before the recording starts, so that its first input is already
    // stamped with `inputTime`.
    m_guiReplays.SetClock(std::move(inputTime));
    try {
        // This service must not throw, so a recording that cannot start is only logged and the
        // program goes on without it.
        m_guiReplays.StartRecording(options.startMap, m_folders.replays, savedGame);
    } catch (const QN::CException&) {
        QN::Log("The GUI replay could not be recorded.\n");
    }
}

void CFrameworkParts::SetGuiPlaybackTime(double seconds) {
    m_guiReplays.Tick(seconds);
}

double CFrameworkParts::GetGuiPlaybackLimit() {
    return m_guiReplays.GetNextInputTime();
}

void CFrameworkParts::StopGuiReplay() {
    m_guiReplays.Stop();
    // Restored only after the stop, so one recording does not mix two clocks. It also lets go of
    // the function given to StartGuiRecording, which may refer to the caller's objects.
    m_guiReplays.SetClock(WallClock);
}

// `sink` is kept by pointer and must stay alive as long as input can arrive. The answer is
// m_guiReplays itself, so it must not be used after this object is gone.
QN::IPostEvent& CFrameworkParts::GetInputSink(QN::IPostEvent& sink) {
    m_guiReplays.SetInputSink(&sink);
    return m_guiReplays;
}

}  // namespace Framework
