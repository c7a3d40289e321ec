#include "net/vexlink/GameServiceClient.h"

#include "core/Log.h"

namespace ENetworkVexlink {

namespace {

// Logs once that a step of the client is not built yet.
bool NotThereYet(bool& logged, const char* what) {
    if (!logged) {
        logged = true;
        QN::Log("The online %s is not there yet.\n", what);
    }
    return false;
}

}  // namespace

CGameServiceClientClass::~CGameServiceClientClass() {
    DisconnectChat();
}

bool CGameServiceClientClass::KickPlayer(const char*, const char*) {
    static bool logged = false;
    return NotThereYet(logged, "kick of an account");
}

}  // namespace ENetworkVexlink
