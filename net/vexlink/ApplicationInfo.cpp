/*
 * Keeps the single description of the game, whose lifetime also brackets the callback sink and the
 * registered session access.
 */
#include "net/vexlink/ApplicationInfo.h"

#include "net/vexlink/LuaCallbackSink.h"

#include <memory>

namespace ENetworkVexlink {

namespace {

std::unique_ptr<CApplicationInfo> g_applicationInfo;

// Building a std::string from null is undefined, so null becomes "".
const char* Text(const char* text) {
    return text ? text : "";
}

}  // namespace

CApplicationInfo::CApplicationInfo(const char* language, const char* version, const char* gameName)
    : m_language(Text(language)), m_version(Text(version)), m_gameName(Text(gameName)) {
    CreateLuaCallbackSink();
    ENetworkX::SetOnlineSessionAccess(&m_sessionAccess);
}

CApplicationInfo::~CApplicationInfo() {
    // Unregistered first, because m_sessionAccess dies with this object and the registered pointer
    // would dangle.
    ENetworkX::SetOnlineSessionAccess(nullptr);
    DestroyLuaCallbackSink();
}

void CreateApplicationInfo(const char* language, const char* version, const char* gameName) {
    if (!g_applicationInfo)
        g_applicationInfo = std::make_unique<CApplicationInfo>(language, version, gameName);
}

void DestroyApplicationInfo() {
    g_applicationInfo.reset();
}

CApplicationInfo* GetApplicationInfo() {
    return g_applicationInfo.get();
}

}  // namespace ENetworkVexlink
