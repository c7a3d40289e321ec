#pragma once

#include "Main/Services/NullFrameworkParts.h"

namespace GK3VTools {
class CUserFolders;
}

namespace Framework {

// The framework's pieces that are built: the clock, the window's messages,
// the registry and the user folders; the rest stands in as null.
class CFrameworkParts : public CNullFrameworkParts {
public:
    explicit CFrameworkParts(const GK3VTools::CUserFolders& folders);

    double GetTimeSeconds() override;
    void PostQuitMessage(int exitCode) override;
    void PostVideoEndMessage() override;
    bool ReadDevelopmentString(const char* name, std::string& value) override;
};

}  // namespace Framework
