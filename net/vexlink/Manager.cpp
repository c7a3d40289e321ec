/*
 * Runs the online session through one manager object, which opens the configuration, makes the
 * service client and pumps it once a frame. The steps go LogInConnect, LogInStart, LobbyStart, and
 * Update must run between the last two until it has seen the log-in succeed. Account, message and
 * kick calls are passed on to the client when there is one. Since the pumps can call back into
 * code that wants the manager gone, a busy count puts its destruction off until no such call is
 * running.
 */
#include "net/vexlink/Manager.h"

#include "core/Log.h"
#include "core/StringTable.h"
#include "net/XNetwork.h"
#include "net/vexlink/AccessInterface.h"
#include "net/vexlink/AccountChecks.h"
#include "net/vexlink/AccountName.h"
#include "net/vexlink/ApplicationInfo.h"
#include "net/vexlink/Chat.h"
#include "net/vexlink/ErrorTexts.h"
#include "net/vexlink/GameServiceClient.h"
#include "net/vexlink/LuaCallbackSink.h"
#include "net/vexlink/RefreshConfiguration.h"
#include "online/ConfigFile.h"

namespace ENetworkVexlink {

const char* const LostConnectionFallbackText =
    "The connection to the online service was lost.\n"
    "Die Verbindung zum Online-Dienst ist abgebrochen.";

namespace {

// Set by the constructor and cleared by the destructor; DestroyManager or a marked manager's own
// Update deletes the object.
CManager* g_manager = nullptr;

CGameServiceClientClass* MakeServiceClient() {
    return new CGameServiceClientClass;
}

ClientFactory g_clientFactory = &MakeServiceClient;

// The path of "config.ini" in the configuration folder; empty without a folder.
std::string ConfigFilePath() {
    const CApplicationInfo* info = GetApplicationInfo();
    std::string path = info ? info->GetConfigFolder() : std::string();
    if (path.empty())
        return path;
    // The folder "C:\Game" gives "C:\Game\config.ini"; a folder that already ends in either slash
    // gets no second one.
    if (path.back() != '\\' && path.back() != '/')
        path += '\\';
    return path + "config.ini";
}

void Append(std::string& text, const char* key) {
    text += GetKeyText(key);
}

}  // namespace

// Keeps DestroyManager from freeing the manager while its code runs.
class CBusyScope {
public:
    // A count and not a flag, because scopes nest: OnConnectionLost inside Update takes it from 1
    // to 2 and back to 1, so the manager stays busy until Update is through.
    explicit CBusyScope(CManager& manager) : m_manager(manager) { ++m_manager.m_busy; }
    ~CBusyScope() { --m_manager.m_busy; }
    CBusyScope(const CBusyScope&) = delete;
    CBusyScope& operator=(const CBusyScope&) = delete;

private:
    CManager& m_manager;
};

CManager::CManager() {
    // Published before the other steps, so code they call already finds the manager through
    // GetManager.
    g_manager = this;
    ENetworkX::SetChatCommandHandler(&ParseSendCommand);
    CreateAccessInterfaceHandler();
    RefreshConfiguration(GetAccountName().c_str());
    const std::string path = ConfigFilePath();
    // Without a configuration folder the configuration is empty.
    if (!ConfigFileOpen(path.empty() ? nullptr : path.c_str())) {
        QN::Log("The online configuration \"%s\" could not be read: out of memory.\n", path.c_str());
        // The manager stays in place without a client. m_configOpen is still false, so the
        // destructor will not close a reader that never opened.
        m_state = StateError;
        return;
    }
    if (const int32_t ignored = ConfigFileGetOverlongLineCount())
        QN::Log("\"%s\": %d lines with a too long name, key or value were ignored.\n", path.c_str(), ignored);
    m_configOpen = true;
    m_client = g_clientFactory();
    m_state = StateReady;
}

CManager::~CManager() {
    // The client goes before the configuration is closed, the reverse of the constructor's order,
    // so the configuration is open for the client's whole life.
    delete m_client;
    m_client = nullptr;
    if (m_configOpen)
        ConfigFileClose();
    m_configOpen = false;
    DestroyAccessInterfaceHandler();
    ENetworkX::SetChatCommandHandler(nullptr);
    g_manager = nullptr;
}

bool CManager::Update() {
    if (m_destroySoon) {
        if (!IsBusy())  // an update from inside a callback leaves it to the outer one
            delete this;
        // No member may be touched after the delete above, so this returns a constant.
        return true;
    }
    {
        // A callback run by the pumps may call DestroyManager. The count turns that into a mark,
        // so m_client and the state below stay valid to the end of this block.
        CBusyScope busy(*this);
        if (m_client) {
            m_client->LoginEngine(PumpReceiveBudget, PumpDispatchBudget);
            m_client->LobbyEngine(PumpReceiveBudget, PumpDispatchBudget);
            m_client->PersistentEngine(PumpReceiveBudget, PumpDispatchBudget);
            m_client->UpdateChat();
        }
        // Read after the pumps, so a log-in that ends in this frame shows in this frame. The
        // client's 5 means success and -1 failure; other values leave the manager logging in.
        if (m_state == StateLoggingIn && m_client) {
            if (m_client->GetLogInState() == 5)
                m_state = StateLoggedIn;
            else if (m_client->GetLogInState() == -1)
                m_state = StateError;
        }
    }
    return true;
}

bool CManager::LogInConnect() {
    // The tests run left to right, so ConnectRouter is called only in state 1 and with a client. A
    // second call after a success finds state 2 and drops the session to -1.
    if (m_state != StateReady || !m_client || !m_client->ConnectRouter()) {
        m_state = StateError;
        return false;
    }
    m_state = StateConnected;
    return true;
}

bool CManager::LogInStart() {
    if (m_state != StateConnected || !m_client || !m_client->LogIn()) {
        m_state = StateError;
        return false;
    }
    m_state = StateLoggingIn;
    return true;
}

bool CManager::LobbyStart() {
    // State 4 is set only by Update, so calling this straight after LogInStart fails and sets -1.
    if (m_state != StateLoggedIn || !m_client || !m_client->StartLobby()) {
        m_state = StateError;
        return false;
    }
    m_state = StateLobbyStarted;
    return true;
}

void CManager::OnConnectionLost() {
    // Needed here as well as in Update, since the script functions called below may ask for the
    // manager's destruction.
    CBusyScope busy(*this);
    const char* message = EGUIX::IsStringTableLoaded() ? GetKeyText("NetworkVexlink/ErrorLostConnectionToVexlink")
                                                       : LostConnectionFallbackText;
    if (CLuaCallbackSink* sink = GetLuaCallbackSink()) {
        sink->CallFunctionStringNumber(CLuaCallbackSink::MenuState, "MPMenu_ApplicationCallback_LostVexlinkConnection",
                                       message, 0);
        sink->CallFunctionStringNumber(CLuaCallbackSink::GameState, "MPGame_ApplicationCallback_LostVexlinkConnection",
                                       message, 0);
    }
    // Set after the scripts were told, so they still see the old state during their callbacks, and
    // -1 replaces whatever state they leave.
    m_state = StateError;
}

bool CManager::CreateAccount(const char* name, const char* password, const char* name1, const char* name2,
                             const char* email, const char* country) {
    if (!m_client) {
        CheckNewAccount(name, password, name1, name2, email, country);  // the code stays for the scripts
        return false;
    }
    return m_client->CreateAccount(name, password, name1, name2, email, country);
}

bool CManager::ModifyAccount(const char* password, const char* name1, const char* name2, const char* email,
                             const char* country) {
    if (!m_client) {
        CheckAccountChange(password, name1, name2, email, country);
        return false;
    }
    return m_client->ModifyAccount(password, name1, name2, email, country);
}

const char* CManager::GetMessageOfTheDay(int32_t index) const {
    return m_client ? m_client->GetMessageOfTheDay(index) : "";
}

bool CManager::KickPlayer(const char* name, const char* reason) {
    return m_client && m_client->KickPlayer(name, reason);
}

void CManager::GetStateText(std::string& text) const {
    text.clear();
    if (!m_debugText)
        return;
    Append(text, "NetworkVexlink/MessageVexlinkName");
    text += " - ";
    if (!m_client) {
        Append(text, "NetworkVexlink/MessageModuleNotExisting");
        return;
    }
    Append(text, "NetworkVexlink/MessageLogInState");
    text += ": ";
    Append(text, GetLogInStateKey(m_client->GetLogInState()));
    text += " - ";
    Append(text, "NetworkVexlink/MessageLobbyState");
    text += ": ";
    Append(text, GetLobbyStateKey(m_client->GetLobbyState()));
    const int32_t group = m_client->GetCurrentGroupId();
    const int32_t server = m_client->GetCurrentLobbyServerId();
    // Delays the user heading until the first match; with no user in the current group and server
    // the text goes straight on to the ids.
    bool first = true;
    for (const CUserRecord& user : m_client->GetUsers()) {
        // Group ids are compared together with the lobby server, so a user with the same group id
        // on another server is left out.
        if (user.CurrentGroup() != group || user.lobbyServerId != server)
            continue;
        if (first) {
            text += " - ";
            Append(text, "NetworkVexlink/MessageUser");
            text += ":";
            first = false;
        }
        text += " ";
        text.append(user.name.data(), user.name.size());
    }
    // The server comes before the group: server 3 and group 12 end the text with " - (3,12)".
    text += " - (" + std::to_string(server) + "," + std::to_string(group) + ")";
}

void CreateManager() {
    if (!g_manager)
        new CManager;  // the constructor makes it the manager
}

void DestroyManager() {
    if (!g_manager)
        return;
    if (g_manager->IsBusy())
        g_manager->DestroySoon();
    else
        delete g_manager;
}

CManager* GetManager() {
    return g_manager;
}

bool DoesManagerExist() {
    return g_manager != nullptr;
}

// Takes effect for managers made from now on; an existing manager keeps the client it has.
void SetClientFactory(ClientFactory factory) {
    g_clientFactory = factory ? factory : &MakeServiceClient;
}

}  // namespace ENetworkVexlink
