#include "logic/engine/HandlerMap.h"

#include <map>

namespace EGL {

namespace {

std::map<uint32_t, IEntityValueModifier*>& Modifiers() {
    static std::map<uint32_t, IEntityValueModifier*> modifiers;
    return modifiers;
}

}  // namespace

void CHandlerMap::Install(uint32_t entityId, IEntityValueModifier* modifier) {
    if (modifier)
        Modifiers()[entityId] = modifier;
}

void CHandlerMap::Remove(uint32_t entityId, IEntityValueModifier* modifier) {
    auto& modifiers = Modifiers();
    const auto it = modifiers.find(entityId);
    if (it != modifiers.end() && it->second == modifier)
        modifiers.erase(it);
}

float CHandlerMap::Call(uint32_t entityId, int kind, float value) {
    auto& modifiers = Modifiers();
    const auto it = modifiers.find(entityId);
    return it == modifiers.end() ? value : it->second->Modify(kind, value);
}

}  // namespace EGL
