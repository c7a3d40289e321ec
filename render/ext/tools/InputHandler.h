#pragma once

#include "core/Event.h"
#include "core/Object.h"

#include <cstdint>
#include <vector>

namespace EToolsManager {

// An object that takes input events (InputDrivenId).
class IInputDriven {
public:
    virtual ~IInputDriven() = default;
    // True when the object consumed the event. `handledBy` is null or the
    // object that has already taken it.
    virtual bool HandleInput(const QN::CEvent& event, QN::IObject* handledBy) = 0;
};

// Passes events to a stack of input-driven objects (InputHandlerId).
class IInputHandler : public IInputDriven {
public:
    // False for null or an object that is not input-driven.
    virtual bool Register(QN::IObject* object) = 0;
    // Removes the first occurrence; false for null, not input-driven or not registered.
    virtual bool Unregister(QN::IObject* object) = 0;
};

// The input handler tool (class 0x84FCE32A, not a single instance). It owns
// nothing it is given. Every registered object sees every event, the latest
// registered first; an object registered twice sees it twice.
class CInputHandler : public QN::IObject, public IInputHandler {
public:
    static constexpr uint32_t ClassId = 0x84FCE32A;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void* CastToIdentifier(uint32_t interfaceId) override;

    bool Register(QN::IObject* object) override;
    bool Unregister(QN::IObject* object) override;
    // Always false; the objects after a consumer get it as handledBy.
    bool HandleInput(const QN::CEvent& event, QN::IObject* handledBy) override;

private:
    std::vector<QN::IObject*> m_objects;
};

}  // namespace EToolsManager
