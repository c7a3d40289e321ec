#pragma once

#include "Main/GDB.h"
#include "Main/Maps/MapList.h"
#include "Main/Services/NullFrameworkParts.h"

namespace GK3VTools {
class CUserFolders;
}

namespace Framework {

// The framework's pieces that are built: the clock, the window's messages,
// the registry, the user folders, the options and the map lists; the rest
// stands in as null.
class CFrameworkParts : public CNullFrameworkParts {
public:
    explicit CFrameworkParts(const GK3VTools::CUserFolders& folders);

    double GetTimeSeconds() override;
    void PostQuitMessage(int exitCode) override;
    void PostVideoEndMessage() override;
    bool ReadDevelopmentString(const char* name, std::string& value) override;

    // The options database, read from and written to "GDB.bin".
    void LoadOptions(const char* path) override;
    void SaveOptions(const char* path) override;
    bool ReadOptionInt(const char* key, int32_t& value) override;
    void WriteOptionInt(const char* key, int32_t value) override;
    GDB::CList& GetOptions() { return m_options; }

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
};

}  // namespace Framework
