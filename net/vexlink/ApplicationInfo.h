#pragma once

#include "net/vexlink/SessionAccess.h"

#include <string>

namespace ENetworkVexlink {

// What the framework tells the online session about the game at start-up:
// the configuration folder (where "config.ini" lies), the two-letter language
// code, the version text and the game name. One instance from the framework's
// start-up to its shutdown; it makes the script callback sink with it.
class CApplicationInfo {
public:
    CApplicationInfo(const char* language, const char* version, const char* gameName);
    ~CApplicationInfo();
    CApplicationInfo(const CApplicationInfo&) = delete;
    CApplicationInfo& operator=(const CApplicationInfo&) = delete;

    const std::string& GetConfigFolder() const { return m_configFolder; }
    void SetConfigFolder(const char* folder) { m_configFolder = folder ? folder : ""; }
    const std::string& GetLanguage() const { return m_language; }
    const std::string& GetVersion() const { return m_version; }
    const std::string& GetGameName() const { return m_gameName; }

private:
    std::string m_configFolder;
    std::string m_language;
    std::string m_version;
    std::string m_gameName;
    CSessionAccess m_sessionAccess;
};

// Makes the instance (and the callback sink) when none exists; null texts are empty.
void CreateApplicationInfo(const char* language, const char* version, const char* gameName);
// Destroys the instance and the callback sink.
void DestroyApplicationInfo();
// The instance or null.
CApplicationInfo* GetApplicationInfo();

}  // namespace ENetworkVexlink
