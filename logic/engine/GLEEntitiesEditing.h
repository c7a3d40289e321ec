#pragma once

#include "logic/engine/EditingInterfaces.h"

#include <cstdint>
#include <map>
#include <memory>

namespace EGL {

class CGLEEEEntityProxy;

// The entities side of the editing bundle. It keeps the proxies it made, one
// per entity id, for its whole life.
class CGLEEntitiesEditing final : public IGLEEntitiesEditing {
public:
    CGLEEntitiesEditing();
    ~CGLEEntitiesEditing() override;
    CGLEEntitiesEditing(const CGLEEntitiesEditing&) = delete;
    CGLEEntitiesEditing& operator=(const CGLEEntitiesEditing&) = delete;

    std::unique_ptr<IGLEEntityIDIterator> CreateAreaIterator(float x0, float y0, float x1, float y1) override;
    std::unique_ptr<IGLEEntityIDIterator> CreateIterator() override;
    QN::IObject* GetEntityProxy(uint32_t entityId) override;
    uint32_t CreateEntity(const CGLEEntityCreator& creator) override;
    // The entity is also deleted at the end of the turn: nothing else would free it.
    bool DeleteEntity(uint32_t entityId) override;
    bool IsPlayerValid(int32_t player) override;
    bool IsEntityValid(uint32_t entityId) override;

private:
    std::map<uint32_t, std::unique_ptr<CGLEEEEntityProxy>> m_proxies;
};

}  // namespace EGL
