// "XNetworkVexlink": the manager's life and steps, the account checks and
// changes, the stored password, the messages of the day and the language.
#include "net/vexlink/XNetworkVexlinkArgs.h"

#include "net/vexlink/AccountChecks.h"
#include "net/vexlink/AccountName.h"
#include "net/vexlink/ApplicationInfo.h"
#include "net/vexlink/Password.h"

namespace ENetworkVexlink {

// Given to scripts by VexlinkDebugGetStateString in place of a state text, so they get a readable
// sentence even before a manager is created.
const char* const NoManagerStateText = "No instance of the online service exists.";

namespace {

using namespace XNetworkVexlinkArgs;

// The manager.

int VexlinkManagerDoesExist(EScr::CLuaState* L) {
    return PushFlag(L, ScriptManager() != nullptr);
}

// The flag is fixed at true and does not depend on what CreateManager did; VexlinkManagerDoesExist
// tells whether there is a manager.
int VexlinkManagerCreate(EScr::CLuaState* L) {
    QN::SetFloatingPointMode();
    CreateManager();
    return PushFlag(L, true);
}

int VexlinkManagerDestroy(EScr::CLuaState* L) {
    // Read before the manager is destroyed, because afterwards the question would no longer tell
    // whether there had been one. DestroyManager is called in either case.
    const bool existed = ScriptManager() != nullptr;
    DestroyManager();
    return PushFlag(L, existed);
}

int VexlinkManagerDestroyASAP(EScr::CLuaState* L) {
    CManager* manager = ScriptManager();
    if (manager)
        manager->DestroySoon();
    // The flag says only that there was a manager to ask, not that it is gone. After DestroySoon
    // the pointer is compared with null and not followed.
    return PushFlag(L, manager != nullptr);
}

// False has two meanings here: no manager, or a manager whose Update answered false. The log-in
// and lobby steps below report in the same way, so a script that must tell the cases apart asks
// VexlinkManagerDoesExist as well.
int VexlinkManagerUpdate(EScr::CLuaState* L) {
    CManager* manager = ScriptManager();
    return PushFlag(L, manager && manager->Update());
}

int VexlinkManagerGetState(EScr::CLuaState* L) {
    const CManager* manager = ScriptManager();
    // A missing manager reads as state 0.
    return PushNumber(L, manager ? manager->GetState() : 0);
}

// The account name does not come from the manager, so this entry answers without one and sets the
// floating-point mode itself.
int VexlinkManagerGetLocalUserAccountName(EScr::CLuaState* L) {
    QN::SetFloatingPointMode();
    return PushText(L, GetAccountName());
}

int VexlinkManagerLogInConnect(EScr::CLuaState* L) {
    CManager* manager = ScriptManager();
    return PushFlag(L, manager && manager->LogInConnect());
}

int VexlinkManagerLogInStart(EScr::CLuaState* L) {
    CManager* manager = ScriptManager();
    return PushFlag(L, manager && manager->LogInStart());
}

int VexlinkManagerLobbyStart(EScr::CLuaState* L) {
    CManager* manager = ScriptManager();
    return PushFlag(L, manager && manager->LobbyStart());
}

int VexlinkDebugGetStateString(EScr::CLuaState* L) {
    const CManager* manager = ScriptManager();
    if (!manager)
        return PushText(L, NoManagerStateText);
    std::string text;
    // GetStateText writes into a local string, which lives until the push below is done.
    manager->GetStateText(text);
    return PushText(L, text);
}

// Returns 0 results, so a script cannot see whether there was a manager whose debug text could be
// toggled.
int VexlinkDebugPrintDebugStuffToggle(EScr::CLuaState*) {
    if (CManager* manager = ScriptManager())
        manager->ToggleDebugText();
    return 0;
}

// The account: the checks work without the manager.

int VexlinkAccountIsAccountNameOk(EScr::CLuaState* L) {
    QN::SetFloatingPointMode();
    return PushFlag(L, IsAccountNameOk(TextArg(L, 1)));
}

int VexlinkAccountIsPasswordOk(EScr::CLuaState* L) {
    QN::SetFloatingPointMode();
    return PushFlag(L, IsPasswordOk(TextArg(L, 1)));
}

int VexlinkAccountIsRealNameOk(EScr::CLuaState* L) {
    QN::SetFloatingPointMode();
    return PushFlag(L, IsRealNameOk(TextArg(L, 1)));
}

// Anything but a text or a number counts as no address, which passes.
int VexlinkAccountIsEmailAddressOk(EScr::CLuaState* L) {
    QN::SetFloatingPointMode();
    return PushFlag(L, IsEmailAddressOk(TextArg(L, 1)));
}

int VexlinkAccountIsCountryNameOk(EScr::CLuaState* L) {
    QN::SetFloatingPointMode();
    return PushFlag(L, IsCountryNameOk(TextArg(L, 1)));
}

// Takes no argument and runs no check: it reports on a check made earlier, so a script should ask
// right after the one it is interested in.
int VexlinkAccountGetLastSyntaxErrorCode(EScr::CLuaState* L) {
    QN::SetFloatingPointMode();
    return PushNumber(L, GetLastInputCheckError());
}

int VexlinkAccountCreate(EScr::CLuaState* L) {
    CManager* manager = ScriptManager();
    // The six texts are handed on in the order the script gave them, and no argument is read when
    // there is no manager. The checks above are not run here, so a script that wants their verdict
    // calls them itself.
    return PushFlag(L, manager && manager->CreateAccount(TextArg(L, 1), TextArg(L, 2), TextArg(L, 3), TextArg(L, 4),
                                                         TextArg(L, 5), TextArg(L, 6)));
}

// Passes on five texts where creating an account takes six, so the argument positions of the two
// entries should not be assumed to match.
int VexlinkAccountModify(EScr::CLuaState* L) {
    CManager* manager = ScriptManager();
    return PushFlag(L, manager && manager->ModifyAccount(TextArg(L, 1), TextArg(L, 2), TextArg(L, 3), TextArg(L, 4),
                                                         TextArg(L, 5)));
}

// 0 when nothing was stored: a text over 99 characters, or no menu to keep it.
int VexlinkUserSetPassword(EScr::CLuaState* L) {
    QN::SetFloatingPointMode();
    // A text that is too long arrives as null instead of being cut, so a shortened password is
    // never stored: 99 characters go on to SetPassword, 100 do not.
    const char* text = TextArgUpTo(L, 1, CPasswordText::MaxLength);
    return PushFlag(L, text && SetPassword(text));
}

int VexlinkUserGetPassword(EScr::CLuaState* L) {
    QN::SetFloatingPointMode();
    // The password is copied into this local object, and its text has to be pushed before the
    // function returns and the object ends.
    CPasswordText password;
    GetPassword(password);
    return PushText(L, password.Get());
}

int VexlinkMOTDGetVexholdMessage(EScr::CLuaState* L) {
    const CManager* manager = ScriptManager();
    // Number 0 selects this message and 1 the game's message below. Without a manager both entries
    // push an empty text.
    return PushText(L, manager ? manager->GetMessageOfTheDay(0) : "");
}

int VexlinkMOTDGetGameMessage(EScr::CLuaState* L) {
    const CManager* manager = ScriptManager();
    return PushText(L, manager ? manager->GetMessageOfTheDay(1) : "");
}

// The application's language code; English is "GB".
int VexlinkToolGetCurrentLanguageShortName(EScr::CLuaState* L) {
    QN::SetFloatingPointMode();
    const CApplicationInfo* info = GetApplicationInfo();
    // With no application info the language is an empty string, which fails the size test below
    // and is pushed as it is.
    const std::string language = info ? info->GetLanguage() : std::string();
    // Only a two-letter code in either case counts as English: "en", "EN" and "eN" all become
    // "GB", while "eng" has three letters and passes through unchanged. The size is tested first
    // so that both letters exist when they are read.
    const bool english = language.size() == 2 && (language[0] == 'e' || language[0] == 'E') &&
                         (language[1] == 'n' || language[1] == 'N');
    // Other codes keep their spelling and case, so "de" stays "de".
    return PushText(L, english ? std::string("GB") : language);
}

using EScr::CLuaFunctionEntry;
// Pairs script names with the functions above. The two need not match word for word:
// VexlinkManagerGetLocalUserAccountName is reached as "Manager_GetLocalUserVexlinkAccountName", so
// search for the string when tracing a script call.
CLuaFunctionEntry g_vexlinkManagerEntries[] = {
    QN_XNETWORKVEXLINK("Manager_DoesExist", VexlinkManagerDoesExist),
    QN_XNETWORKVEXLINK("Manager_Create", VexlinkManagerCreate),
    QN_XNETWORKVEXLINK("Manager_Destroy", VexlinkManagerDestroy),
    QN_XNETWORKVEXLINK("Manager_DestroyASAP", VexlinkManagerDestroyASAP),
    QN_XNETWORKVEXLINK("Manager_Update", VexlinkManagerUpdate),
    QN_XNETWORKVEXLINK("Manager_GetState", VexlinkManagerGetState),
    QN_XNETWORKVEXLINK("Manager_GetLocalUserVexlinkAccountName", VexlinkManagerGetLocalUserAccountName),
    QN_XNETWORKVEXLINK("Manager_LogIn_Connect", VexlinkManagerLogInConnect),
    QN_XNETWORKVEXLINK("Manager_LogIn_Start", VexlinkManagerLogInStart),
    QN_XNETWORKVEXLINK("Manager_Lobby_Start", VexlinkManagerLobbyStart),
    QN_XNETWORKVEXLINK("Debug_GetStateString", VexlinkDebugGetStateString),
    QN_XNETWORKVEXLINK("Debug_PrintDebugStuff_Toggle", VexlinkDebugPrintDebugStuffToggle),
    QN_XNETWORKVEXLINK("Account_IsAccountNameOk", VexlinkAccountIsAccountNameOk),
    QN_XNETWORKVEXLINK("Account_IsPasswordOk", VexlinkAccountIsPasswordOk),
    QN_XNETWORKVEXLINK("Account_IsRealNameOk", VexlinkAccountIsRealNameOk),
    QN_XNETWORKVEXLINK("Account_IsEmailAddressOk", VexlinkAccountIsEmailAddressOk),
    QN_XNETWORKVEXLINK("Account_IsCountryNameOk", VexlinkAccountIsCountryNameOk),
    QN_XNETWORKVEXLINK("Account_GetLastSyntaxErrorCode", VexlinkAccountGetLastSyntaxErrorCode),
    QN_XNETWORKVEXLINK("Account_Create", VexlinkAccountCreate),
    QN_XNETWORKVEXLINK("Account_Modify", VexlinkAccountModify),
    QN_XNETWORKVEXLINK("User_SetPassword", VexlinkUserSetPassword),
    QN_XNETWORKVEXLINK("User_GetPassword", VexlinkUserGetPassword),
    QN_XNETWORKVEXLINK("MOTD_GetVexholdMessage", VexlinkMOTDGetVexholdMessage),
    QN_XNETWORKVEXLINK("MOTD_GetGameMessage", VexlinkMOTDGetGameMessage),
    QN_XNETWORKVEXLINK("Tool_GetCurrentLanguageShortName", VexlinkToolGetCurrentLanguageShortName),
};

}  // namespace

}  // namespace ENetworkVexlink
