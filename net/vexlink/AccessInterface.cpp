/*
 * Answers questions about the online session by asking the manager anew on each call; the only
 * state held here is the single handler in g_handler. GetAccessInterfaceHandler gives null before
 * CreateAccessInterfaceHandler and after DestroyAccessInterfaceHandler, so callers must test the
 * pointer.
 */
#include "net/vexlink/AccessInterface.h"

#include "net/vexlink/AccountName.h"
#include "net/vexlink/GameServiceClient.h"
#include "net/vexlink/Manager.h"

#include <memory>

namespace ENetworkVexlink {

namespace {

std::unique_ptr<CAccessInterfaceHandler> g_handler;

}  // namespace

bool CAccessInterfaceHandler::GetStateText(std::string& text) {
    text.clear();
    if (CManager* manager = GetManager())
        manager->GetStateText(text);
    return true;
}

bool CAccessInterfaceHandler::IsLogInStarted() {
    const CManager* manager = GetManager();
    // The error state, -1, lies below StateConnected, so a session in error counts as not started.
    return manager && manager->GetState() >= CManager::StateConnected;
}

bool CAccessInterfaceHandler::IsError() {
    const CManager* manager = GetManager();
    return manager && manager->GetState() == CManager::StateError;
}

bool CAccessInterfaceHandler::IsInMatch() {
    const CManager* manager = GetManager();
    // The manager can exist without a client, hence the second test.
    return manager && manager->GetClient() && manager->GetClient()->GetMatchState() > 0;
}

std::string CAccessInterfaceHandler::GetAccountName() {
    return GetManager() ? ENetworkVexlink::GetAccountName() : std::string();
}

CAccessInterface* GetAccessInterfaceHandler() {
    return g_handler.get();
}

void CreateAccessInterfaceHandler() {
    if (!g_handler)
        g_handler = std::make_unique<CAccessInterfaceHandler>();
}

void DestroyAccessInterfaceHandler() {
    g_handler.reset();
}

}  // namespace ENetworkVexlink
