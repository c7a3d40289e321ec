#pragma once

// Argument and result helpers shared by the "XNetwork" script functions.
#include "core/PlatformUtils.h"
#include "net/LuaCallbackSink.h"
#include "net/NetworkContext.h"
#include "script/LuaCompat.h"
#include "script/LuaFunctionEntry.h"
#include "script/LuaValues.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace ENetworkX::XNetworkArgs {

constexpr const char* Table = "XNetwork";

// Sets the floating-point mode and answers the manager, or null.
inline CNetworkManager* Manager() {
    QN::SetFloatingPointMode();
    return GetNetworkManager();
}

inline int32_t Int(EScr::CLuaState* L, int index) {
    return EScr::LuaGetInt(L, index);
}

// A network address: the number truncated toward zero to 32 bits, so that
// the unsigned addresses the functions answer come back unchanged.
inline uint32_t Address(EScr::CLuaState* L, int index) {
    const double value = lua_tonumber(L, index);
    if (!std::isfinite(value) || value <= -2147483649.0 || value >= 4294967296.0)
        return 0;
    const double whole = std::trunc(value);
    return whole < 0 ? static_cast<uint32_t>(static_cast<int32_t>(whole)) : static_cast<uint32_t>(whole);
}

inline std::string Text(EScr::CLuaState* L, int index) {
    const char* text = EScr::LuaGetString(L, index);
    return text ? text : "";
}

inline int PushNumber(EScr::CLuaState* L, double value) {
    EScr::LuaPushDouble(L, value);
    return 1;
}

inline int PushFlag(EScr::CLuaState* L, bool flag) {
    return PushNumber(L, flag ? 1.0 : 0.0);
}

inline int PushAddress(EScr::CLuaState* L, uint32_t address) {
    return PushNumber(L, static_cast<double>(address));
}

inline int PushText(EScr::CLuaState* L, const std::string& text) {
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

// A text, or nil for null.
inline int PushTextOrNil(EScr::CLuaState* L, const char* text) {
    if (text)
        EScr::LuaPushString(L, text);
    else
        lua_pushnil(L);
    return 1;
}

inline int PushFour(EScr::CLuaState* L, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    for (uint32_t part : {a, b, c, d})
        PushNumber(L, static_cast<double>(part));
    return 4;
}

}  // namespace ENetworkX::XNetworkArgs

// A registration record of the "XNetwork" table.
#define QN_XNETWORK(name, function) \
    { ENetworkX::XNetworkFunctionList(), ENetworkX::XNetworkArgs::Table, name, &function }
