#pragma once

// Forward declarations shared by the service interfaces of the framework.
struct lua_State;
namespace EScr {
using CLuaState = lua_State;
}
namespace QN {
class CEvent;
}

namespace Framework {

// An object of a neighbouring service that the framework holds and releases
// by destroying it (the service's release or destroy operation).
class IServiceObject {
public:
    virtual ~IServiceObject() = default;
};

}  // namespace Framework
