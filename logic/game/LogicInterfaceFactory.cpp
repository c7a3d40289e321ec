#include "logic/game/LogicInterfaceFactory.h"

namespace GGL {

namespace {
const CLogicInterfaceFactory* s_factory = nullptr;
}

void SetLogicInterfaceFactory(const CLogicInterfaceFactory* factory) {
    s_factory = factory;
}

const CLogicInterfaceFactory* GetLogicInterfaceFactory() {
    return s_factory;
}

}  // namespace GGL
