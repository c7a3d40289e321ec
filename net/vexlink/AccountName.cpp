/*
 * Asks the menu script for the account name, using a zeroed buffer that remains an empty text when
 * there is no callback sink.
 */
#include "net/vexlink/AccountName.h"

#include "net/vexlink/LuaCallbackSink.h"

namespace ENetworkVexlink {

std::string GetAccountName() {
    char name[100] = {};
    if (CLuaCallbackSink* sink = GetLuaCallbackSink())
        sink->CallFunctionStringReturningString(CLuaCallbackSink::MenuState, "MPMenu_ApplicationAccess_GetGlobalString",
                                                "Config\\Vexlink\\Account", name, sizeof name);
    return name;
}

}  // namespace ENetworkVexlink
