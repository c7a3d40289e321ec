#pragma once

#include "core/Object.h"
#include "render/ext/tools/InputHandler.h"

#include <cstdint>
#include <vector>

namespace EToolsManager {

// A key combination that runs something.
class IAccelerator {
public:
    virtual ~IAccelerator() = default;
    // The virtual-key code.
    virtual uint32_t GetKey() const = 0;
    // Modifier bits (Shift 0x10000, Ctrl 0x20000, Alt 0x40000); one shared bit is enough.
    virtual uint32_t GetModifierMask() const = 0;
    // True when it ran.
    virtual bool Execute(uint32_t modifiers) = 0;
};

class IAcceleratorsManager : public IInputDriven {
public:
    // True when it was not there and is now.
    virtual bool AddAccelerator(IAccelerator* accelerator) = 0;
    // True when it was there and is removed.
    virtual bool RemoveAccelerator(IAccelerator* accelerator) = 0;
};

// The accelerators manager tool (class 0xE7E49DA9, a single instance). It
// owns none of its accelerators. A key event (down or up) runs the first
// accelerator, in the order they were added, whose key matches and whose
// mask shares a bit with the event's modifiers; a key without modifiers runs
// none.
class CAcceleratorsManager : public QN::IObject, public IAcceleratorsManager {
public:
    static constexpr uint32_t ClassId = 0xE7E49DA9;

    ~CAcceleratorsManager() override;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    void* CastToIdentifier(uint32_t interfaceId) override;

    bool AddAccelerator(IAccelerator* accelerator) override;
    bool RemoveAccelerator(IAccelerator* accelerator) override;
    // True when an accelerator ran; handledBy is not used.
    bool HandleInput(const QN::CEvent& event, QN::IObject* handledBy) override;

private:
    std::vector<IAccelerator*> m_accelerators;
};

}  // namespace EToolsManager
