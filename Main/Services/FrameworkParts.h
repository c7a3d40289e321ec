#pragma once

#include <memory>

#include "Main/GDB.h"
#include "Main/Services/NullFrameworkParts.h"

namespace GK3VTools {
class CUserFolders;
}

namespace Framework {

class CTriggerDebugView;

// The framework's pieces that are built: the clock, the window's messages,
// the registry and the user folders; the rest stands in as null.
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

private:
    GDB::CList m_options;
    std::unique_ptr<CTriggerDebugView> m_debugView;
};

}  // namespace Framework
