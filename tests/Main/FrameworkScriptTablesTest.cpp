// The framework's script tables over a mounted data folder, the user folders
// and the saved-game manager: saves, screenshots, script files, options and
// the program functions.
#include "FakeRwEngine.h"

#include "Main/Framework/Main.h"
#include "Main/Framework/VideoModes.h"
#include "Main/Maps/MapList.h"
#include "Main/SaveGames/SaveGameInfo.h"
#include "Main/SaveGames/SaveGameManager.h"
#include "Main/SaveGames/SaveParts.h"
#include "Main/Services/FrameworkParts.h"
#include "Main/Services/FrameworkScriptTables.h"
#include "NullServices.h"
#include "Main/Services/SoundSystemService.h"
#include "Main/UserFolders.h"
#include "core/ErrorReport.h"
#include "core/FileSystemMgr.h"
#include "core/Log.h"
#include "logic/game/GameResult.h"
#include "script/LuaFuncRef.h"
#include "script/LuaState.h"
#include "script/ScriptRun.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Only the GUID varies between calls, so a test can turn the same map into a different one by
// rewriting its file. The text goes in unescaped, so it must hold no XML markup characters. The
// fixed values come back in the map tests: the flag as 1, the player count as 4 and the option
// flags as 3.
std::string InfoXml(const std::string& guid) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<root>\n<Name>Greenvale</Name>\n<Desc>Green hills</Desc>\n"
           "<MPFlag>true</MPFlag>\n<MPPlayerCount>4</MPPlayerCount>\n<MPGameOptionFlagSet>3</MPGameOptionFlagSet>\n"
           "<MiniMapTextureName>maps\\pics\\greenvale</MiniMapTextureName>\n<GUID><Data>" +
           guid + "</Data></GUID>\n</root>\n";
}

// The framework parts over user folders below a temporary home, with map
// lists built from a temporary data folder.
class CTestParts : public Framework::CFrameworkParts {
public:
    explicit CTestParts(const GK3VTools::CUserFolders& folders) : CFrameworkParts(folders) {}
    // The lists stay owned by this object and are empty until BuildAll runs on them. A rebuild
    // happens in place, so the pointer handed out here stays the same.
    const GK3VTools::CMapList* GetMapLists() override { return &lists; }
    GK3VTools::CMapList lists;
};

// Plays a video by calling the pump once; records what it was asked.
class CFakeVideoPlayer : public Framework::IVideoPlayer {
public:
    explicit CFakeVideoPlayer(std::vector<std::string>& log) : m_log(log) {}
    // Opening succeeds for every path, even one with no file behind it. A video that must not play
    // therefore has to be turned down before the player is asked, and an empty log proves that it
    // was.
    bool Open(const char* path) override {
        m_log.push_back(std::string("open ") + path);
        return true;
    }
    void Play(const std::function<bool()>& pump) override {
        // A bare "play" is logged only when the pump answered true and a CMain exists without a
        // sound system. A false pump adds " ended"; a live sound system, or no CMain at all, adds
        // " with sound".
        Framework::CMain* main = Framework::CMain::GetInstance();
        m_log.push_back(std::string("play") + (pump() ? "" : " ended") +
                        (main != nullptr && main->GetSoundSystem() == nullptr ? "" : " with sound"));
    }

private:
    // Borrowed from the CFakeSound that made the player, so that service must outlive it.
    std::vector<std::string>& m_log;
};

// Creates no sound manager, so the program runs without a sound system, but still hands out video
// players.
class CFakeSound : public Framework::ISoundService {
public:
    std::unique_ptr<Framework::ISoundSystem> CreateSoundManager(const Framework::CSoundOptions&) override {
        return nullptr;
    }
    void StopVideo() override {}
    std::unique_ptr<Framework::IVideoPlayer> CreateVideoPlayer() override {
        return std::make_unique<CFakeVideoPlayer>(log);
    }
    // Kept in the service rather than in the player, because the caller owns each player and may
    // destroy it before the test reads what was logged.
    std::vector<std::string> log;
};

// A game display that takes the options and has limits.
class CFakeDisplay : public Framework::IDisplayService {
public:
    void* GetFrameCallback() override { return nullptr; }
    std::unique_ptr<Framework::IMainMenuDisplay> CreateMainMenuDisplay(int, int, int) override { return nullptr; }
    Framework::IDisplayCamera* GetGameCamera() override { return nullptr; }
    void SetGameDisplayFlag(bool) override {}
    int GetCameraCount() override { return 0; }
    void RegisterTables(EScr::CLuaState*) override {}
    void PositionCamera(const void*) override {}
    void ShutDown() override {}
    bool Exists() override { return true; }
    void ApplyOptions(const Framework::CDisplayOptions& options) override { applied = options; }
    // The maximum comes before the minimum in the parameters. Both are derived from the option
    // number so that a test can tell which option was asked for: option 3 gives 13 and 3, option 0
    // gives 10 and 0.
    bool GetHardwareMinMax(int option, bool, int32_t& max, int32_t& min) override {
        max = 10 + option;
        min = option;
        return true;
    }
    Framework::CDisplayOptions applied;
};

// Each test gets its own temporary home and data folder, a CMain over fake services and one Lua
// state with the framework's tables. The file-system manager and the documents variable are
// process-wide, so the constructor replaces them and the destructor puts them back or removes
// them.
class FrameworkTables : public ::testing::Test {
protected:
    FrameworkTables() {
        QN::SetErrorReportsSuppressed(true);
        // Copied into a string before setenv runs, since the pointer from getenv may not survive
        // the change. A variable that was unset and one that was empty both end up as an empty
        // string here, and the destructor unsets the variable in either case.
        m_previousDocuments = std::getenv("XDG_DOCUMENTS_DIR") ? std::getenv("XDG_DOCUMENTS_DIR") : "";
        // Must come before SetupUserFolders, so that the user folders land below the temporary
        // home and not in the real documents folder.
        setenv("XDG_DOCUMENTS_DIR", (m_home.Path() / "Docs").string().c_str(), 1);
        m_folders.SetupUserFolders("Sub");
        m_parts = std::make_unique<CTestParts>(m_folders);
        WriteData("maps/singleplayer/Greenvale/Info.xml", InfoXml("guid-greenvale"));
        // Each script appends its own letter to a global, so the final string shows both which
        // files ran and in what order. The text file next to them would overwrite it with 'never'
        // if it were run as a script.
        WriteData("script/tables/b.lua", "order = (order or '') .. 'b'");
        WriteData("script/tables/A.LUA", "order = (order or '') .. 'A'");
        WriteData("script/tables/notes.txt", "order = 'never'");
        WriteData("script/one.lua", "loaded = (loaded or 0) + 1");
        WriteData("script/broken.lua", "this is no script");
        // Drops an instance that an earlier test may have left behind, so that only this fixture's
        // data folder is mounted.
        QN::CFileSystemMgr::DestroyInstance();
        QN::CFileSystemMgr* files = QN::CFileSystemMgr::CreateInstance();
        // Lets a script name a file with a leading "Data\", as the load of 'Data\Script\ONE.lua'
        // does for script/one.lua.
        files->EnableDataPrefixStripping();
        files->AddDirectory(m_data.Path().string().c_str(), false, {});
        // The lists are read through the file-system manager, so the folder has to be mounted and
        // Info.xml written before this call.
        m_parts->lists.BuildAll(0);
        m_services = m_nulls.Services();
        // These replace three of the null services with raw pointers to fixture members. CMain
        // works through them, which is why the destructor resets it while those members still
        // exist.
        m_services.parts = m_parts.get();
        m_services.sound = &m_sound;
        m_services.display = &m_display;
        m_main = std::make_unique<Framework::CMain>([] { return true; }, m_services);
        m_state = EScr::CreateLuaState(nullptr, false);
        Framework::RegisterFrameworkScriptTables(m_state, false);
    }
    ~FrameworkTables() override {
        // Teardown runs against the order of construction: first the Lua state whose functions
        // reach into CMain, then CMain, then the file-system manager.
        EScr::CloseLuaState(m_state);
        m_main.reset();
        QN::CFileSystemMgr::DestroyInstance();
        if (m_previousDocuments.empty())
            unsetenv("XDG_DOCUMENTS_DIR");
        else
            setenv("XDG_DOCUMENTS_DIR", m_previousDocuments.c_str(), 1);
    }

    void WriteData(const std::string& path, const std::string& text) { m_data.WriteFile(path, text); }
    // A save's "MapData.bin" as a game of the map would write it.
    void WriteSave(const std::string& name, const std::string& guid, const std::string& description) {
        // An empty GUID makes a save that names no particular map, which the validity check treats
        // differently from one with a wrong GUID.
        GK3VTools::CSaveGameInfo info;
        info.mapData.mapName = "Greenvale";
        info.mapData.mapType = 0;
        info.mapData.guid = guid;
        info.additionalInfo = description;
        // The path is in the game's backslash form. WritePart takes it like that, but
        // create_directories needs the host's form, hence the ResolvePath call. The folder is made
        // before the part is written into it.
        const std::string folder = m_folders.GetSaveGameFolder() + "\\" + name;
        fs::create_directories(Files::ResolvePath(folder.c_str()));
        GK3VTools::WritePart(folder, "MapData.bin", &info, GK3VTools::CSaveGameInfo::GetFieldTable());
    }
    // A failing assert inside the Lua text makes this return false, so the checks can be written
    // in Lua itself. Globals stay in the state between calls, and some tests count on that.
    bool Run(const std::string& text) { return EScr::DoString(m_state, text.c_str()); }

    // The two temporary folders are declared first and so are destroyed last, after the members
    // that use paths inside them.
    QNTest::TempDir m_home;
    QNTest::TempDir m_data;
    std::string m_previousDocuments;
    GK3VTools::CUserFolders m_folders;
    std::unique_ptr<CTestParts> m_parts;
    Framework::CNullServices m_nulls;
    CFakeSound m_sound;
    CFakeDisplay m_display;
    Framework::CMainServices m_services;
    std::unique_ptr<Framework::CMain> m_main;
    EScr::CLuaState* m_state = nullptr;
};

TEST_F(FrameworkTables, SavedGamesAreCheckedAgainstTheMapLists) {
    WriteSave("Listed", "guid-greenvale", "Day three");
    WriteSave("NoGuid", "", "");
    WriteSave("Other", "guid-elsewhere", "");
    // A save is valid when its GUID belongs to a listed map or when it has none. select('#', ...)
    // counts the returned values, which tells "returned nothing" apart from "returned nil" or an
    // empty string. For an unknown map the multiplayer query gives three values instead of four,
    // so the GUID is absent rather than empty.
    const char* checks[] = {
        "assert(Framework.IsSaveGameValid('Listed') == true)",
        "assert(Framework.IsSaveGameValid('NoGuid') == true)",
        "assert(Framework.IsSaveGameValid('Other') == false)",
        "assert(Framework.IsSaveGameValid('Missing') == false)",
        "assert(Framework.IsSaveGameValid('..') == false and Framework.IsSaveGameValid() == false)",
        "assert(Framework.GetSaveGameString('Listed') == 'Day three')",
        "assert(select('#', Framework.GetSaveGameString('Missing')) == 0)",
        "local n, d = Framework.GetMapNameAndDescription('greenvale', 0, '') assert(n == 'Greenvale' and d == "
        "'Green hills')",
        "local n, d = Framework.GetMapNameAndDescription('Nowhere', 0, '') assert(n == '' and d == '')",
        "local f, p, o, g = Framework.GetMapMultiplayerInformation('Greenvale', 0, '') assert(f == 1 and p == 4 and "
        "o == 3 and g == 'guid-greenvale')",
        "assert(select('#', Framework.GetMapMultiplayerInformation('Nowhere', 0, '')) == 3)",
        "assert(Framework.GetMapPreviewMapTextureName('Greenvale', 0, '') == 'maps\\\\pics\\\\greenvale')",
        "assert(Framework.GetMapPreviewMapTextureName('Greenvale', 2, '') == '')",
    };
    for (const char* check : checks)
        EXPECT_TRUE(Run(check)) << check;

    // The listed map's GUID changes: the save is no longer the map's.
    WriteData("maps/singleplayer/Greenvale/Info.xml", InfoXml("guid-changed"));
    m_parts->lists.BuildAll(0);
    EXPECT_TRUE(Run("assert(Framework.IsSaveGameValid('Listed') == false)"));
    // A save without a GUID has nothing to compare, so a change to the map's GUID leaves it valid.
    EXPECT_TRUE(Run("assert(Framework.IsSaveGameValid('NoGuid') == true)"));
}

TEST_F(FrameworkTables, SaveNamesAreListedSorted) {
    // Written out of order and in mixed case on purpose: a plain byte comparison of these names
    // would put "Zeta" before "alpha".
    for (const char* name : {"Zeta", "alpha", "Beta"})
        WriteSave(name, "", "");
    // The arguments are a zero-based start and a maximum count; the first result is the number of
    // names that follow. Starting at 2 of three names gives 1 and 'zeta'. A start past the end, a
    // negative start or a maximum of zero gives the count alone, so exactly one value comes back.
    const char* checks[] = {
        // The file-system manager lists names in lower case.
        ("local n, a, b, c = Framework.GetSaveGameNames(0, 10) assert(n == 3 and a == 'alpha' and b == 'beta' and "
         "c == 'zeta')"),
        "local n, a = Framework.GetSaveGameNames(2, 10) assert(n == 1 and a == 'zeta')",
        "assert(select('#', Framework.GetSaveGameNames(3, 10)) == 1)",
        "assert(select('#', Framework.GetSaveGameNames(0, 0)) == 1)",
        "assert(select('#', Framework.GetSaveGameNames(-1, 2)) == 1)",
    };
    for (const char* check : checks)
        EXPECT_TRUE(Run(check)) << check;
}

TEST_F(FrameworkTables, ManySaveNamesAreAnsweredInsideACoroutine) {
    // A coroutine's stack starts with room for about 45 values; 301 results
    // written past it overwrote the strings allocated beside it.
    for (int i = 0; i < 300; ++i)
        WriteSave("Save" + std::to_string(1000 + i), "", "");
    // The count takes the first table slot, so the 300 names fill slots 2 to 301. With four digits
    // in each, text order equals number order and the last is save1299. The guard strings are
    // allocated after the coroutine, each with its own length, and compared afterwards to reveal a
    // write past the coroutine's stack. The final collection walks the heap, where damage would
    // also show.
    EXPECT_TRUE(Run("local co = coroutine.create(function() return {Framework.GetSaveGameNames(0, 1000)} end)\n"
                    "local guards = {}\n"
                    "for i = 1, 40 do guards[i] = string.rep('g', 660 + i) end\n"
                    "local ok, names = coroutine.resume(co)\n"
                    "assert(ok and names[1] == 300 and names[2] == 'save1000' and names[301] == 'save1299')\n"
                    "for i = 1, 40 do assert(guards[i] == string.rep('g', 660 + i)) end\n"
                    "collectgarbage('collect')"));
}

TEST_F(FrameworkTables, SaveGameNeedsAGameMode) {
    // The call must not raise a script error even though it can save nothing; the missing save is
    // checked separately on the next line.
    EXPECT_TRUE(Run("Framework.SaveGame('S1', 'text', 0)"));
    EXPECT_FALSE(GK3VTools::GetSaveGameManager().Exists("S1"));
}

TEST_F(FrameworkTables, ScreenshotsAreNumberedAboveTheHighest) {
    const fs::path folder = m_home.Path() / "Shots";
    const std::string base = folder.string();
    // The folder does not exist yet at this point, and numbering still starts at 1.
    EXPECT_EQ(Framework::NextScreenshotPath(base), base + "\\K3V00001.bmp");
    // Only the first two names count. The others have four digits, a letter among the digits, a
    // different prefix or a different extension. The highest match is 6, so the next is 7, and the
    // gap at 4 and 5 is not filled.
    for (const char* name : {"K3V00003.bmp", "K3V00006.bmp", "K3V0007.bmp", "K3V00x09.bmp", "X3V00012.bmp",
                             "K3V00008.png"})
        m_home.WriteFile(std::string("Shots/") + name, "");
    EXPECT_EQ(Framework::NextScreenshotPath(base), base + "\\K3V00007.bmp");
    EXPECT_EQ(Framework::NextScreenshotPath(""), "K3V00001.bmp");
}

TEST_F(FrameworkTables, ScriptFilesComeOnlyFromTheData) {
    // The global counter persists, so the second load, with its prefix and different case, must
    // reach the same file and raise it to 2. Missing, broken, empty and absent names must not
    // raise an error in the calling script. 'Ab' shows that the folder's files run in name order,
    // that .LUA counts as a script and that the text file is left out.
    const char* checks[] = {
        "Script.Load('script\\\\one.lua') assert(loaded == 1)",
        "Script.Load('Data\\\\Script\\\\ONE.lua') assert(loaded == 2)",
        "Script.Load('script\\\\missing.lua') Script.Load('script\\\\broken.lua') Script.Load('') Script.Load()",
        "Script.LoadFolder('script\\\\tables') assert(order == 'Ab')",
        "Script.LoadFolder('script\\\\nothing') Script.LoadFolder()",
    };
    for (const char* check : checks)
        EXPECT_TRUE(Run(check)) << check;

    // Absolute paths and ".." never run.
    const fs::path outside = m_home.WriteFile("outside.lua", "escaped = true");
    const std::string quoted = "'" + outside.string() + "'";
    const std::string escapes[] = {
        "Script.Load(" + quoted + ")",
        "Script.LoadFolder('" + m_home.Path().string() + "')",
        "Script.Load('script\\\\..\\\\..\\\\outside.lua')",
        "Script.Load('C:\\\\outside.lua')",
        "Script.LoadFolder('..')",
    };
    // The assert is in the same chunk as the call, so a row passes only if the call returns
    // without an error and the outside script has not run.
    for (const std::string& escape : escapes)
        EXPECT_TRUE(Run(escape + " assert(escaped == nil)")) << escape;
}

TEST_F(FrameworkTables, LoadedScriptFilesRefreshLookedUpFunctions) {
    WriteData("script/redefine.lua", "function Answer() answer = 'file' end");
    WriteData("script/again/redefine.lua", "function Answer() answer = 'folder' end");
    // Created before Answer exists; the first definition only has to be there by the time of the
    // first Call.
    EScr::CLuaFuncRefGlobal ref(m_state, "Answer");
    ASSERT_TRUE(Run("function Answer() answer = 'first' end"));
    // Makes the reference look the function up once. Without this call there would be no earlier
    // lookup for the file loads below to refresh.
    ASSERT_TRUE(ref.Call(0, 0));
    const char* rows[][2] = {
        {"Script.Load('script\\\\redefine.lua')", "file"},
        {"function Answer() answer = 'unseen' end Script.LoadFolder('script\\\\again')", "folder"},
    };
    for (const auto& row : rows) {
        ASSERT_TRUE(Run(row[0])) << row[0];
        // Uses the same reference as before. If it still held the function from its first call,
        // the answer would be 'first' and the check below would fail.
        ASSERT_TRUE(ref.Call(0, 0)) << row[0];
        EXPECT_TRUE(Run(std::string("assert(answer == '") + row[1] + "')")) << row[0];
    }
}

TEST_F(FrameworkTables, ResolutionNamesAnswerTwoOutsideTheModes) {
    QNTest::CFakeRwEngine engine;
    // The 800 x 600 mode gets no name, so script index 1 is the 1280 x 1024 mode although it is
    // third in the adapter's list.
    engine.adapters.push_back({"Adapter", {QNTest::CFakeRwEngine::Mode(1024, 768, 32),
                                           QNTest::CFakeRwEngine::Mode(800, 600, 32),
                                           QNTest::CFakeRwEngine::Mode(1280, 1024, 32)}});
    // Stores a pointer to a local object in process-wide state, so it has to be cleared before the
    // test returns. The checks below use EXPECT rather than ASSERT, so a failed one cannot skip
    // that.
    Framework::SetVideoModeEngine(&engine);
    // An index inside the list answers 1 and the mode's name; one outside it, negative included,
    // answers the single value 2. The hardware limits come from the fake display, so 13 and 3 show
    // that shadow map size is asked for as option 3, and 10 and 0 that ice reflection is option 0.
    const char* checks[] = {
        "local a, b = DisplayOptions.GetResolutionNames(0) assert(a == 1 and b == '1024 x 768 x 32')",
        "local a, b = DisplayOptions.GetResolutionNames(1) assert(a == 1 and b == '1280 x 1024 x 32')",
        "assert(select('#', DisplayOptions.GetResolutionNames(2)) == 1 and DisplayOptions.GetResolutionNames(2) == 2)",
        ("assert(select('#', DisplayOptions.GetResolutionNames(-1)) == 1 and "
         "DisplayOptions.GetResolutionNames(-1) == 2)"),
        "local a, b = DisplayOptions.GetHardwareMinMax_ShadowMapSize() assert(a == 13 and b == 3)",
        "local a, b = DisplayOptions.GetHardwareMinMax_IceReflection() assert(a == 10 and b == 0)",
        "SoundOptions.UpdateSound()",
    };
    for (const char* check : checks)
        EXPECT_TRUE(Run(check)) << check;
    Framework::SetVideoModeEngine(nullptr);
}

TEST_F(FrameworkTables, OptionRecordsStartFromTheirDefaults) {
    Framework::CDisplayOptions defaults;
    // An unusual value that is never stored, so finding it again after the second read shows that
    // fields without a stored option are carried over from the defaults.
    defaults.displayDefault = 7;
    Framework::CDisplayOptions options = Framework::ReadDisplayOptions(*m_parts, defaults);
    EXPECT_EQ(options.ornamental, 2);
    EXPECT_EQ(options.terrainDetail, 2);
    EXPECT_EQ(options.shadowMapSize, 2);
    m_parts->WriteOptionInt("Config\\Display\\Ornamental", 1);
    m_parts->WriteOptionInt("Config\\Display\\ShadowMapSize", 3);
    options = Framework::ReadDisplayOptions(*m_parts, defaults);
    EXPECT_EQ(options.ornamental, 1);
    EXPECT_EQ(options.shadowMapSize, 3);
    EXPECT_EQ(options.displayDefault, 7);
    EXPECT_EQ(options.iceReflections, 0);

    Framework::CSoundOptions volumes = Framework::ReadSoundVolumes(*m_parts);
    EXPECT_FLOAT_EQ(volumes.music, 0.5f);
    EXPECT_FLOAT_EQ(volumes.main, 1.0f);
    // Volumes are stored as whole percentages and read as fractions, so 40 becomes 0.4.
    m_parts->WriteOptionInt("Config\\Sound\\VoiceVolume", 40);
    volumes = Framework::ReadSoundVolumes(*m_parts);
    EXPECT_FLOAT_EQ(volumes.voice, 0.4f);
}

TEST_F(FrameworkTables, SoundFlagsAndVolumesMakeTheSoundStartUpRecord) {
    // Nothing has been stored yet, so this record shows the defaults: 3D hardware wanted, EAX and
    // low quality off, music at half volume.
    ESnd::CSoundInitData init = Framework::MakeSoundInitData(Framework::ReadSoundVolumes(*m_parts));
    EXPECT_EQ(init.enabled, 1);
    EXPECT_EQ(init.hardware3DWanted, 1);
    EXPECT_EQ(init.eaxWanted, 0);
    EXPECT_EQ(init.lowQuality, 0);
    EXPECT_FLOAT_EQ(init.musicVolume, 0.5f);
    // Each flag is set to the opposite of its default, so one that ignored the stored option would
    // be noticed.
    m_parts->WriteOptionInt("Config\\Sound\\Hardware3dSoundEnabled", 0);
    m_parts->WriteOptionInt("Config\\Sound\\EAXEnabled", 1);
    m_parts->WriteOptionInt("Config\\Sound\\LowQualityEnabled", 1);
    m_parts->WriteOptionInt("Config\\Sound\\FeedbackVolume", 25);
    init = Framework::MakeSoundInitData(Framework::ReadSoundVolumes(*m_parts));
    EXPECT_EQ(init.hardware3DWanted, 0);
    EXPECT_EQ(init.eaxWanted, 1);
    EXPECT_EQ(init.lowQuality, 1);
    EXPECT_FLOAT_EQ(init.feedbackVolume, 0.25f);
}

TEST_F(FrameworkTables, DisplayUpdateAppliesTheStoredOptions) {
    // Only this option is stored. The shadow map size of 2 checked below shows that the applied
    // record is filled from the defaults elsewhere.
    m_parts->WriteOptionInt("Config\\Display\\TerrainDetail", 1);
    ASSERT_TRUE(Run("DisplayOptions.Update()"));
    EXPECT_EQ(m_display.applied.terrainDetail, 1);
    EXPECT_EQ(m_display.applied.shadowMapSize, 2);
}

TEST_F(FrameworkTables, VideosPlayOnlyFromTheData) {
    WriteData("videos/intro.bik", "video");
    // With true as the second argument a missing file is skipped before a player opens it; with
    // false the path is opened anyway. Empty, absolute and parent-folder paths are refused even
    // with false. A null in the second column means that nothing may be logged.
    const struct {
        const char* call;
        const char* opened;
    } rows[] = {
        {"Framework.PlayVideo('videos\\\\intro.bik', true)", "open videos\\intro.bik"},
        {"Framework.PlayVideo('videos\\\\missing.bik', true)", nullptr},
        {"Framework.PlayVideo('videos\\\\missing.bik', false)", "open videos\\missing.bik"},
        {"Framework.PlayVideo('', false)", nullptr},
        {"Framework.PlayVideo('/etc/passwd', false)", nullptr},
        {"Framework.PlayVideo('..\\\\outside.bik', false)", nullptr},
    };
    for (const auto& row : rows) {
        // The log belongs to the fixture's sound service and would otherwise still hold the
        // previous row's entries.
        m_sound.log.clear();
        ASSERT_TRUE(Run(row.call)) << row.call;
        if (row.opened == nullptr) {
            EXPECT_TRUE(m_sound.log.empty()) << row.call;
        } else {
            EXPECT_EQ(m_sound.log, (std::vector<std::string>{row.opened, "play"})) << row.call;
        }
    }
}

TEST_F(FrameworkTables, AMissingVideoIsLoggedAsOneThatIsNotFoundWhenOpened) {
    const fs::path log = m_home.Path() / "video.log";
    QN::InitLog(log.string().c_str(), 0);
    ASSERT_TRUE(Run("Framework.PlayVideo('videos\\\\missing.bik', true)"));
    // Closing the log before reading it makes sure that the message has reached the file.
    QN::CloseLogFile();
    EXPECT_NE(QNTest::ReadFile(log).find("The video \"videos\\missing.bik\" is not found."), std::string::npos)
        << QNTest::ReadFile(log);
    EXPECT_TRUE(m_sound.log.empty()) << "nothing is opened";
}

// Needs no fixture, since both functions work on the text and numbers passed to them.
TEST(FrameworkProgram, AutoUpdateSettingAndVersion) {
    // The value is 2 when the section or key is missing or commented out. A key in another section
    // is ignored, and spaces and carriage returns around the key and value are tolerated. Text
    // that is not a number reads as 0, and a number too large for 32 bits is held at the maximum.
    const struct {
        const char* ini;
        int32_t value;
    } rows[] = {
        {"", 2},
        {"[AutoUpdate]\nUseAutoUpdate=0\n", 0},
        {"[Other]\nUseAutoUpdate=0\n[AutoUpdate]\r\n UseAutoUpdate = 1 \r\n", 1},
        {"[AutoUpdate]\n; UseAutoUpdate=0\n", 2},
        {"[AutoUpdate]\nUseAutoUpdate=-4\n", -4},
        {"[AutoUpdate]\nUseAutoUpdate=text\n", 0},
        {"[AutoUpdate]\nUseAutoUpdate=99999999999999999999\n", INT32_MAX},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Framework::ReadAutoUpdateSetting(row.ini), row.value) << row.ini;

    EXPECT_EQ(Framework::MakeProgramVersion("1.0.0.0", 0), "1.0.0.0");
    EXPECT_EQ(Framework::MakeProgramVersion("1.0.0.0", 1), "1.0.0.0 Extra1");
    // The version text is cut to 32 characters before the suffix is added, so 40 nines become 32
    // and " Extra2" still follows in full.
    EXPECT_EQ(Framework::MakeProgramVersion(std::string(40, '9').c_str(), 2), std::string(32, '9') + " Extra2");
}

TEST_F(FrameworkTables, GameStatesCannotStartTheUpdateTool) {
    // A game state is any state but the application's: it answers -1 and starts nothing.
    EXPECT_TRUE(Run("assert(Framework.StartAutoupdate() == -1)"));
    // The time pattern is anchored at both ends: four digits, then five groups of two, joined by
    // hyphens that Lua needs escaped as %-. The debug calls must return normally here, as a real
    // exception or a pure virtual call would end the test.
    const char* checks[] = {
        "assert(Framework.GetShowAutoupdate() == 0)",
        "assert(type(Framework.GetProgramVersion()) == 'string')",
        "assert(string.find(Framework.GetSystemTimeDateString(), '^%d%d%d%d%-%d%d%-%d%d%-%d%d%-%d%d%-%d%d$'))",
        "assert(Framework.ShouldPlayVideos() == true and Framework.SpecialVideosExisting() == true)",
        "Framework.DbgCppException() Framework.DbgException() Framework.DbgPureVirtualFunctionCall()",
        "Framework.GameResult_Update() Mouse.CursorHide() Mouse.CursorSetDisplayMode(1)",
    };
    for (const char* check : checks)
        EXPECT_TRUE(Run(check)) << check;
}

TEST_F(FrameworkTables, GameResultUpdateTakesTheResultSnapshot) {
    // The result is shared by the whole process, so it is cleared first to prove that the update
    // sets it, and again at the end so that later tests do not see it.
    GGL::CGameResult::Clear();
    EXPECT_TRUE(Run("Framework.GameResult_Update()"));
    // No game runs here: a valid snapshot without players.
    EXPECT_EQ(GGL::CGameResult::Get().valid, 1u);
    EXPECT_FALSE(GGL::CGameResult::Get().players[1].present);
    GGL::CGameResult::Clear();
}

}  // namespace
