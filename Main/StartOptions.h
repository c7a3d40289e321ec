#pragma once

#include <cstdint>
#include <string>

namespace QN {
struct CFieldInfo;
}

namespace GK3VTools {

// The identity of a map in start records, saved games and replay headers.
// Map types: -1 campaign, 0 single player, 1 development, 2 multiplayer, 3 user.
struct CMapData {
    std::string mapName;
    int32_t mapType = -1;
    std::string campaignName;
    std::string guid;

    // "MapName", "MapType", "CampaignName", "GUID" ({"Data"}).
    static const QN::CFieldInfo* GetFieldTable();
};

}  // namespace GK3VTools

namespace Framework {

// What the command line and the entry chose for this run. The command line
// writes upper-cased texts; numbers stay as read.
struct CStartOptions {
    GK3VTools::CMapData startMap;           // "-MAP:" sets only the name
    std::string replayName;                 // "-REPLAY:"
    std::string guiReplayName;              // "-GUIREPLAY:"
    std::string savedGameName;              // "-SAVEGAME:"
    std::string saveAfterName;              // "-SAVEAFTERXSECONDS:" behind the comma
    int32_t saveAfterSeconds = 0;           // "-SAVEAFTERXSECONDS:" before the comma
    int32_t autoShutdownSeconds = 0;        // "-AUTOSHUTDOWN:"; 0 is off
    bool grabScreenshots = false;           // "-GRABSCREENSHOTS"
    double fixedUpdateStep = -1.0;          // seconds, from "-TICKRATE:"; -1 is real-time play
    bool hideGui = false;                   // "-HIDEGUI"
    bool recordGui = false;                 // "-RECORDGUI"
    std::string language = "en";            // the entry's, then "-LANG:"
    std::string onlineGameVersion = "ZELKPC1.05";
    std::string onlineGameName = "DORVAINSASHGROVE";
    std::string soundtrackLanguage = "en";
    int32_t extraNumber = 0;                // "-EXTRA" with a digit 1-9
    bool debugScripts = false;              // "-DEBUGSCRIPT"
};

}  // namespace Framework
