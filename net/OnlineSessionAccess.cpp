/*
 * Hands out the installed online session or, without one, a shared static default, so callers
 * never meet null.
 */
#include "net/OnlineSessionAccess.h"

namespace ENetworkX {

namespace {

IOnlineSessionAccess* g_installed = nullptr;

}  // namespace

IOnlineSessionAccess& GetOnlineSessionAccess() {
    static IOnlineSessionAccess none;
    return g_installed ? *g_installed : none;
}

void SetOnlineSessionAccess(IOnlineSessionAccess* access) {
    g_installed = access;
}

}  // namespace ENetworkX
