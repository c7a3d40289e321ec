/*
 * Answers the framework's requests for options, maps, saved games, replays and the cursor with
 * fixed replies that carry no data. Only the clock gives a changing value. The state is limited to
 * the clock's start, the folder paths and a flag for the single log message, so nothing passed to
 * SaveOptions or WriteOptionInt can be read back.
 */
#pragma once

#include <chrono>

#include "Main/Services/FrameworkPartsService.h"
#include "core/Log.h"

namespace Framework {

// The framework's pieces that are not built yet: each does nothing and
// answers false, 0 or empty; the clock runs on the standard steady clock.
class CNullFrameworkParts : public IFrameworkPartsService {
public:
    // Seconds since this object was built, with fractions; the steady clock never runs backwards,
    // so neither does the result.
    double GetTimeSeconds() override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    }
    void PostQuitMessage(int) override {}
    void PostVideoEndMessage() override {}
    bool ReadDevelopmentString(const char*, std::string&) override { return false; }
    const CUserFolderPaths& GetUserFolders() override { return m_folders; }
    void LoadOptions(const char*) override {
        // Options may be loaded more than once; the flag keeps the message to the first call on
        // this object.
        if (!m_logged) {
            m_logged = true;
            QN::Log("The options database, map lists, saved games and replays are not there yet.\n");
        }
    }
    void SaveOptions(const char*) override {}
    // The caller's value stays as it was, so ReadDisplayOptions keeps its defaults.
    bool ReadOptionInt(const char*, int32_t&) override { return false; }
    void WriteOptionInt(const char*, int32_t) override {}
    CSoundOptions ReadSoundOptions() override { return CSoundOptions(); }
    void BuildMapLists() override {}
    const GK3VTools::CMapList* GetMapLists() override { return nullptr; }
    bool FindMap(const std::string&, GK3VTools::CMapData&) override { return false; }
    std::string ResolveMapFolder(const GK3VTools::CMapData&) override { return std::string(); }
    std::vector<std::string> ListMaps(const std::string&) override { return {}; }
    void ResetMapTools() override {}
    void SetSaveFolders(const char*, const char*) override {}
    bool SavedGameExists(const std::string&) override { return false; }
    GK3VTools::CMapData GetSavedGameMapData() override { return GK3VTools::CMapData(); }
    bool SaveGame(const std::string&, const std::string&, const GK3VTools::CMapData&, GGL::IGLGameLogic*,
                  bool) override {
        return false;
    }
    bool ReadReplayHeader(const std::string&, GK3VTools::CMapData&) override { return false; }
    std::string MakeReplayFileName() override { return std::string(); }
    void StartReplayPlayback() override {}
    void SetGuiReplayScreenSize(int, int) override {}
    bool OpenGuiReplay(const std::string&, GK3VTools::CMapData&, std::string&) override { return false; }
    bool IsGuiReplayPlaying() override { return false; }
    void StartGuiPlayback(double) override {}
    void StartGuiRecording(const CStartOptions&, const std::string&, std::function<double()>) override {}
    void SetGuiPlaybackTime(double) override {}
    // Minus one, unlike the other numbers here, lies below every time that GetTimeSeconds can
    // give.
    double GetGuiPlaybackLimit() override { return -1.0; }
    void StopGuiReplay() override {}
    void SetCursorDisplayMode(int) override {}
    void DestroyCursorManager() override {}
    void ResetLoadingProgress() override {}
    void HideDebugView() override {}

protected:
    // GetUserFolders returns a reference to this member, so a derived class that fills it changes
    // what callers see, and the reference ends with the object.
    CUserFolderPaths m_folders;

private:
    bool m_logged = false;
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

}  // namespace Framework
