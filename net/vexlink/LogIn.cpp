/*
 * Takes the client from a router connection to a full log-in, one step per answer. ConnectRouter
 * and LogIn are called from outside; the callbacks then lead on to the wait module. m_logInState
 * records the progress: 1 router reached, 2 log-in sent, 3 wait module requested, 4 log-in there
 * sent, 5 done, and -1 for a failure. State 5 is what StartLobby demands before it opens the
 * lobby.
 */
#include "net/vexlink/LogIn.h"

#include "core/Log.h"
#include "net/vexlink/AccountName.h"
#include "net/vexlink/ApplicationInfo.h"
#include "net/vexlink/ErrorTexts.h"
#include "net/vexlink/GameServiceClient.h"
#include "net/vexlink/LuaCallbackSink.h"
#include "net/vexlink/Password.h"
#include "online/ConfigFile.h"

#include <cctype>
#include <cstdio>

namespace ENetworkVexlink {

namespace {

constexpr int32_t ResultSuccess = 38;  // GSSUCCESS
constexpr int32_t ErrorClientIncompatible = 50;

const std::string& Version() {
    // Static, so that the returned reference stays valid when there is no application info.
    static const std::string none;
    const CApplicationInfo* info = GetApplicationInfo();
    return info ? info->GetVersion() : none;
}

std::string Language() {
    const CApplicationInfo* info = GetApplicationInfo();
    return info ? info->GetLanguage() : std::string();
}

// Tells the menu why the router refused the log-in.
void ReportRefusedLogIn(int32_t error) {
    const std::string title = GetKeyText("MainMenuMP/ErrorLogInToVexlinkFailed");
    const std::string detail = GetKeyText(GetLogInErrorKey(error));
    // Error 50 calls a script function of its own, for a needed update; all other errors share the
    // general one.
    const char* callback = error == ErrorClientIncompatible ? "MPMenu_ApplicationCallback_VexlinkVersionUpdateNeeded"
                                                            : "MPMenu_ApplicationCallback_VexlinkCriticalErrorOccured";
    if (CLuaCallbackSink* sink = GetLuaCallbackSink())
        sink->CallFunction2Strings(CLuaCallbackSink::MenuState, callback, title.c_str(), detail.c_str());
}

}  // namespace

const char* GetMessageOfTheDayLanguage(const std::string& languageCode) {
    static const char* const Languages[] = {"DE", "IT", "ES", "FR"};
    // Only two-letter codes are looked up, in either case: "de" gives "DE", while "deu" and "pl"
    // fall back to "EN". The result is a literal and needs no release.
    if (languageCode.size() == 2) {
        for (const char* language : Languages) {
            if (std::toupper(static_cast<unsigned char>(languageCode[0])) == language[0] &&
                std::toupper(static_cast<unsigned char>(languageCode[1])) == language[1])
                return language;
        }
    }
    return "EN";
}

// Tries the configured routers in number order and stops at the first one reached. Only when all
// have failed does the state become -1.
bool CGameServiceClientClass::ConnectRouter() {
    for (int32_t n = 0; n <= MaxServerIndex; ++n) {
        char key[32];
        std::snprintf(key, sizeof key, "RouterIP%d", n);
        char host[HostBufferSize] = {};
        // A number without an address is skipped, so the entries may have gaps.
        if (!ConfigFileGetString(ServersSection, key, "", host, sizeof host))
            continue;
        std::snprintf(key, sizeof key, "RouterPort%d", n);
        const auto port = static_cast<uint16_t>(ConfigFileGetValue(ServersSection, key, DefaultRouterPort));
        if (TryRouter(host, port)) {
            m_logInState = 1;
            return true;
        }
        QN::Log("The online service's router %d (%s:%u) could not be reached.\n", n, host, unsigned(port));
    }
    QN::Log("No router of the online service could be reached.\n");
    m_logInState = -1;
    return false;
}

bool CGameServiceClientClass::LogIn() {
    const std::string account = GetAccountName();
    CPasswordText password;
    GetPassword(password);
    if (!LoginRouter(account.c_str(), password.Get(), Version().c_str(), 1)) {
        QN::Log("The log-in could not be sent to the online service's router.\n");
        m_logInState = -1;
        return false;
    }
    // This only means the request went out; OnLogin brings the verdict.
    m_logInState = 2;
    return true;
}

void CGameServiceClientClass::OnLogin(int32_t result, int32_t error) {
    if (result != ResultSuccess) {
        QN::Log("The online service refused the log-in: error %d.\n", error);
        m_logInState = -1;
        ReportRefusedLogIn(error);
        return;
    }
    // An accepted router log-in leads straight to the wait module, and a request that can't be
    // sent ends the log-in with -1.
    m_logInState = JoinWaitModule() ? 3 : -1;
}

void CGameServiceClientClass::OnJoinWaitModule(int32_t result, const char* address, uint32_t port, int32_t error) {
    if (result != ResultSuccess) {
        QN::Log("The online service's wait module refused the join: error %d.\n", error);
        m_logInState = -1;
        return;
    }
    const std::string account = GetAccountName();
    // The order matters: the client must connect to the address it was given before it can log in
    // there, and the first failure skips the rest.
    if (!address || !TryRouter(address, static_cast<uint16_t>(port)) || !LoginWaitModule(account.c_str())) {
        QN::Log("The online service's wait module could not be reached.\n");
        m_logInState = -1;
        return;
    }
    m_logInState = 4;
}

void CGameServiceClientClass::OnLoginWaitModule(int32_t result, int32_t error) {
    if (result != ResultSuccess) {
        QN::Log("The online service's wait module refused the log-in: error %d.\n", error);
        m_logInState = -1;
        return;
    }
    // Reaching 5 completes the log-in. The results of the two requests below aren't checked, so
    // neither can undo it.
    m_logInState = 5;
    RequestMOTD(GetMessageOfTheDayLanguage(Language()));
    ConnectChat();
}

void CGameServiceClientClass::OnMessageOfTheDay(int32_t result, const char* text0, const char* text1, int32_t) {
    if (result != ResultSuccess)
        return;
    const char* texts[2] = {text0, text1};
    // The two texts are handled separately: if only the second has content, the script is called
    // once, with index 1, and the first message stays.
    for (int index = 0; index < 2; ++index) {
        if (!texts[index] || !*texts[index])
            continue;  // an empty text keeps the message already kept
        m_messageOfTheDay[index] = texts[index];
        if (CLuaCallbackSink* sink = GetLuaCallbackSink())
            sink->CallFunctionStringNumber(CLuaCallbackSink::MenuState, "MPMenu_ApplicationCallback_VexlinkMOTD",
                                           m_messageOfTheDay[index].c_str(), index);
    }
}

// Any other index gives an empty text. The pointer refers to the stored message and holds until
// that message is replaced.
const char* CGameServiceClientClass::GetMessageOfTheDay(int32_t index) const {
    return index == 0 || index == 1 ? m_messageOfTheDay[index].c_str() : "";
}

}  // namespace ENetworkVexlink
