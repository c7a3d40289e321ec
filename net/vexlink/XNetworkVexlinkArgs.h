#pragma once

// Argument and result helpers shared by the "XNetworkVexlink" script functions.
#include "core/PlatformUtils.h"
#include "net/vexlink/LuaCallbackSink.h"
#include "net/vexlink/Manager.h"
#include "script/LuaCompat.h"
#include "script/LuaFunctionEntry.h"
#include "script/LuaValues.h"

#include <cstdint>
#include <cstring>
#include <string>

// The "XNetworkVexlink" script table: the menu's hold on the online session.
// Every function sets the floating-point mode first, takes whatever the
// script passes without raising a script error, and answers its neutral value
// (0, -1, -2, the empty text, false or nothing) without the manager, and
// likewise without the manager's client when it works on the client. "number"
// answers are script numbers (yes/no as 1 and 0), "bool" answers truth values.
namespace ENetworkVexlink {

// "Debug_GetStateString" without the manager.
extern const char* const NoManagerStateText;

}  // namespace ENetworkVexlink

namespace ENetworkVexlink::XNetworkVexlinkArgs {

constexpr const char* Table = "XNetworkVexlink";

// Sets the floating-point mode and answers the manager, or null.
inline CManager* ScriptManager() {
    QN::SetFloatingPointMode();
    return GetManager();
}

// Sets the floating-point mode and answers the manager's client, or null.
inline CGameServiceClientClass* ScriptClient() {
    const CManager* manager = ScriptManager();
    return manager ? manager->GetClient() : nullptr;
}

inline int32_t IntArg(EScr::CLuaState* L, int index) {
    return EScr::LuaGetInt(L, index);
}

// A text argument (a number as its text); null when it is neither.
inline const char* TextArg(EScr::CLuaState* L, int index) {
    return EScr::LuaGetString(L, index);
}

// A text argument of at most `limit` characters; null for a longer text or none.
inline const char* TextArgUpTo(EScr::CLuaState* L, int index, size_t limit) {
    const char* text = TextArg(L, index);
    return text && std::strlen(text) <= limit ? text : nullptr;
}

inline int PushNumber(EScr::CLuaState* L, double value) {
    EScr::LuaPushDouble(L, value);
    return 1;
}

inline int PushFlag(EScr::CLuaState* L, bool flag) {
    return PushNumber(L, flag ? 1.0 : 0.0);
}

inline int PushBool(EScr::CLuaState* L, bool flag) {
    lua_pushboolean(L, flag ? 1 : 0);
    return 1;
}

// A text; null is the empty text.
inline int PushText(EScr::CLuaState* L, const char* text) {
    EScr::LuaPushString(L, text ? text : "");
    return 1;
}

inline int PushText(EScr::CLuaState* L, const std::string& text) {
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

}  // namespace ENetworkVexlink::XNetworkVexlinkArgs

// A registration record of the "XNetworkVexlink" table.
#define QN_XNETWORKVEXLINK(name, function) \
    { ENetworkVexlink::XNetworkVexlinkFunctionList(), ENetworkVexlink::XNetworkVexlinkArgs::Table, name, &function }
