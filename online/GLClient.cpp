#include "online/GLClient.h"

#include "online/ClientCore.h"

clGLClient::clGLClient() : m_core(new CClientCore()) {
    if (!m_core)
        return;
    m_core->SetLoginCallbacks(this);
    m_core->SetFriendsCallbacks(this);
    m_core->SetLobbyCallbacks(this);
    m_core->SetPersistentCallbacks(this);
    m_core->SetLadderQueryCallbacks(this);
}

clGLClient::~clGLClient() {
    delete m_core;
}

bool clGLClient::LoginEngine(int32_t receiveBudget, int32_t dispatchBudget) {
    return m_core && m_core->LoginEngine(receiveBudget, dispatchBudget);
}

bool clGLClient::ConnectToRouter(const char* host, uint16_t port) {
    return m_core && m_core->ConnectToRouter(host, port);
}

bool clGLClient::LoginRouter(const char* user, const char* password, const char* version, int32_t flag) {
    return m_core && m_core->LoginRouter(user, password, version, flag);
}

bool clGLClient::LoginWaitModule(const char* user) {
    return m_core && m_core->LoginWaitModule(user);
}

bool clGLClient::JoinWaitModule() {
    return m_core && m_core->JoinWaitModule();
}

bool clGLClient::RequestPlayerInfo(const char* player) {
    return m_core && m_core->RequestPlayerInfo(player);
}

bool clGLClient::ModifyAccount(const char* password, const char* name1, const char* name2, const char* email,
                               const char* country) {
    return m_core && m_core->ModifyAccount(password, name1, name2, email, country);
}

bool clGLClient::CreateAccount(const char* version, const char* user, const char* password, const char* name1,
                               const char* name2, const char* email, const char* country) {
    return m_core && m_core->CreateAccount(version, user, password, name1, name2, email, country);
}

bool clGLClient::RequestMOTD(const char* language) {
    return m_core && m_core->RequestMOTD(language);
}

bool clGLClient::LobbyEngine(int32_t receiveBudget, int32_t dispatchBudget) {
    return m_core && m_core->LobbyEngine(receiveBudget, dispatchBudget);
}

bool clGLClient::LobbyConnect(const char* games, int32_t flag, int32_t value) {
    return m_core && m_core->LobbyConnect(games, flag, value);
}

bool clGLClient::PersistentEngine(int32_t receiveBudget, int32_t dispatchBudget) {
    return m_core && m_core->PersistentEngine(receiveBudget, dispatchBudget);
}

bool clGLClient::LadderRequestCreate(const char* game, int32_t start, int32_t kind) {
    return m_core && m_core->LadderRequestCreate(game, start, kind);
}
