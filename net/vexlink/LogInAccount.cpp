/*
 * Sends account creations and changes to the online service and passes its answers to the menu
 * scripts. Both requests run the input checks first, and a refused input ends the call before the
 * client library sees it. The service's answer arrives separately, in OnNewUserRequest or
 * OnModifyUser, which log a refusal and report through ReportAnswer. The result of the request
 * itself therefore says nothing about whether the service accepted the account.
 */
#include "core/Log.h"
#include "net/vexlink/AccountChecks.h"
#include "net/vexlink/ApplicationInfo.h"
#include "net/vexlink/ErrorTexts.h"
#include "net/vexlink/GameServiceClient.h"
#include "net/vexlink/LuaCallbackSink.h"

#include <string>

// Account creation and change: the checks, the requests and the service's answers.
namespace ENetworkVexlink {

namespace {

constexpr int32_t ResultSuccess = 38;  // GSSUCCESS

// Turns null into an empty string, so an omitted field reaches the client library as "".
const char* Text(const char* text) {
    return text ? text : "";
}

// Tells the menu the answer: the text of "NetworkVexlink/MessageOk" and 1, or
// the error's text and 0.
void ReportAnswer(const char* callback, int32_t result, const char* errorKey) {
    // The callers look up errorKey even on success; it is used only when result is not 38.
    const std::string text = GetKeyText(result == ResultSuccess ? "NetworkVexlink/MessageOk" : errorKey);
    if (CLuaCallbackSink* sink = GetLuaCallbackSink())
        sink->CallFunctionStringNumber(CLuaCallbackSink::MenuState, callback, text.c_str(),
                                       result == ResultSuccess ? 1 : 0);
}

}  // namespace

bool CGameServiceClientClass::CreateAccount(const char* name, const char* password, const char* name1,
                                            const char* name2, const char* email, const char* country) {
    if (!CheckNewAccount(name, password, name1, name2, email, country))
        return false;
    // Without application information the version goes out empty. The version text must last until
    // the call returns, so c_str() is taken inside the call expression.
    const CApplicationInfo* info = GetApplicationInfo();
    return clGLClient::CreateAccount(info ? info->GetVersion().c_str() : "", Text(name), Text(password), Text(name1),
                                     Text(name2), Text(email), Text(country));
}

bool CGameServiceClientClass::ModifyAccount(const char* password, const char* name1, const char* name2,
                                            const char* email, const char* country) {
    if (!CheckAccountChange(password, name1, name2, email, country))
        return false;
    return clGLClient::ModifyAccount(Text(password), Text(name1), Text(name2), Text(email), Text(country));
}

void CGameServiceClientClass::OnNewUserRequest(int32_t result, int32_t error) {
    if (result != ResultSuccess)
        QN::Log("The online service refused the new account: error %d.\n", error);
    ReportAnswer("MPMenu_ApplicationCallback_VexlinkAccountCreated", result, GetAccountCreationErrorKey(error));
}

void CGameServiceClientClass::OnModifyUser(int32_t result, int32_t error) {
    if (result != ResultSuccess)
        QN::Log("The online service refused the account change: error %d.\n", error);
    ReportAnswer("MPMenu_ApplicationCallback_VexlinkAccountModified", result, GetAccountChangeErrorKey(error));
}

}  // namespace ENetworkVexlink
