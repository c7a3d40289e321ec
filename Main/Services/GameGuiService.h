#pragma once

#include <memory>

#include "Main/Services/ServiceTypes.h"

namespace Framework {

// The game GUI as the framework uses it. Never throws.
class IGameGuiService {
public:
    virtual ~IGameGuiService() = default;
    // Registers the table "GUI" in the state for as long as the answer lives.
    virtual std::unique_ptr<IServiceObject> RegisterStaticScripting(EScr::CLuaState* state) = 0;
};

}  // namespace Framework
