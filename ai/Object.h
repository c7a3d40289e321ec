#pragma once

#include <cstdint>

namespace GAI {

// The class id of a computer-player class: each static one takes the next
// value of a process-wide counter at start-up. The values differ between
// classes but not between runs of one build; they are never saved.
class CObjectTypeID {
public:
    CObjectTypeID();
    uint32_t GetValue() const { return m_value; }

private:
    uint32_t m_value;
};

// The root of every computer-player object: its class id, whether it is
// active, and a serial number taken at construction (not saved).
class CObject {
public:
    explicit CObject(const CObjectTypeID& type);
    virtual ~CObject() = default;
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;

    virtual void Activate() { m_active = true; }
    // Shuts the object's parts down; each class extends it.
    virtual void Deactivate() { m_active = false; }
    virtual void Idle() {}
    // The per-turn step.
    virtual void Update() = 0;

    bool IsOfType(const CObjectTypeID& type) const { return m_type == type.GetValue(); }
    bool IsActive() const { return m_active; }
    uint32_t GetSerialNumber() const { return m_serial; }

private:
    uint32_t m_type;
    bool m_active = false;
    uint32_t m_serial;
};

}  // namespace GAI
