#pragma once

#include <memory>

#include "Main/GDB.h"
#include "Main/Maps/MapList.h"
#include "Main/Services/NullFrameworkParts.h"

namespace GK3VTools {
class CUserFolders;
}

namespace Framework {

class CTriggerDebugView;

// The framework's pieces that are built: the clock, the window's messages,
// the registry, the user folders, the options and the map lists; the rest
// stands in as null.
class CFrameworkParts : public CNullFrameworkParts {
public:
    // Creates the loading progress; the destructor destroys it.
    explicit CFrameworkParts(const GK3VTools::CUserFolders& folders);
    ~CFrameworkParts() override;
    CFrameworkParts(const CFrameworkParts&) = delete;
    CFrameworkParts& operator=(const CFrameworkParts&) = delete;

    double GetTimeSeconds() override;
    void PostQuitMessage(int exitCode) override;
    void PostVideoEndMessage() override;
    bool ReadDevelopmentString(const char* name, std::string& value) override;

    // The options database, read from and written to "GDB.bin".
    void LoadOptions(const char* path) override;
    void SaveOptions(const char* path) override;
    bool ReadOptionInt(const char* key, int32_t& value) override;
    void WriteOptionInt(const char* key, int32_t value) override;
    bool ReadOptionString(const char* key, std::string& value) override;
    void WriteOptionString(const char* key, const std::string& value) override;
    GDB::CList& GetOptions() { return m_options; }

    // The cursor manager and the loading progress.
    void SetCursorDisplayMode(int mode) override;
    void DestroyCursorManager() override;
    void ResetLoadingProgress() override;
    // The trigger debug view, made hidden on its first use.
    void ShowDebugView() override;
    void HideDebugView() override;

    // The map lists for the add-on mounted at start-up.
    void BuildMapLists() override;
    const GK3VTools::CMapList* GetMapLists() override { return &m_maps; }
    bool FindMap(const std::string& name, GK3VTools::CMapData& map) override;
    std::string ResolveMapFolder(const GK3VTools::CMapData& map) override;
    // The maps of a map type's folder or of a campaign's folder.
    std::vector<std::string> ListMaps(const std::string& folder) override;

private:
    GDB::CList m_options;
    GK3VTools::CMapList m_maps;
    std::unique_ptr<CTriggerDebugView> m_debugView;
};

}  // namespace Framework
