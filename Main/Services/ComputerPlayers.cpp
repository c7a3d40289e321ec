#include "Main/Services/ComputerPlayers.h"

#include "core/Log.h"

#include <memory>

namespace GAI {

namespace {

std::unique_ptr<CManager>& Instance() {
    static std::unique_ptr<CManager> instance;
    return instance;
}

void LogMissingOnce() {
    static bool logged = false;
    if (!logged) {
        logged = true;
        QN::Log("Computer players are not there yet.\n");
    }
}

// The manager's null implementation.
class CNullManager : public CManager {};

}  // namespace

CManager& CManager::GetInstance() {
    std::unique_ptr<CManager>& instance = Instance();
    if (!instance)
        instance.reset(new CNullManager);
    return *instance;
}

void CManager::FreeInstance() {
    Instance().reset();
}

void CManager::Create() {
    LogMissingOnce();
}

void CManager::Destroy() {}

void CManager::Save(const char*) {
    LogMissingOnce();
}

void CManager::Load(const char*) {
    LogMissingOnce();
}

void RegisterScriptFunctions(EScr::CLuaState*) {
    LogMissingOnce();
}

}  // namespace GAI
