#pragma once

#include "core/Event.h"

#include <cstdint>

namespace QN {

// Event ids of the input events that the window's message translation posts.
enum EInputEventId : uint32_t {
    EventKeyDown = 0x1001,      // CKeyEvent
    EventKeyUp = 0x1002,        // CKeyEvent
    EventCharacter = 0x1003,    // CKeyPressEvent
    EventMouseMove = 0x1004,    // CMouseEvent
    EventButtonDown = 0x1005,   // CMouseEvent
    EventButtonUp = 0x1006,     // CMouseEvent
    EventMouseWheel = 0x1007,   // CMouseEvent
};

// Bits of the key data of input events.
enum EInputBits : uint32_t {
    MouseButtonLeft = 0x1,
    MouseButtonRight = 0x2,
    MouseButtonMiddle = 0x4,
    ModifierShift = 0x10000,
    ModifierControl = 0x20000,
    ModifierAlt = 0x40000,
};

// Base of the input events. Not registered with the class factory.
class CInputEvent : public CEvent {
public:
    static constexpr uint32_t ClassId = 0x232A806D;
    static constexpr uint32_t StoredSize = 12;

    explicit CInputEvent(uint32_t eventId = 0) : CEvent(eventId) {}

    uint32_t GetClassIdentifier() const override { return ClassId; }
    // The base-class part only. The stored record keeps a word after it
    // (StoredSize 12) that no input event reads or keeps in memory.
    static const CFieldInfo* GetFieldTable();
};

// A key going down or up: the virtual key code OR the modifier bits.
class CKeyEvent : public CInputEvent {
public:
    static constexpr uint32_t ClassId = 0x6FC080E0;

    CKeyEvent() = default;
    CKeyEvent(uint32_t eventId, uint32_t keyData) : CInputEvent(eventId), m_keyData(keyData) {}

    uint32_t GetClassIdentifier() const override { return ClassId; }
    uint32_t GetKeyData() const { return m_keyData; }
    // "KeyData" stored at 12.
    static const CFieldInfo* GetFieldTable();

private:
    uint32_t m_keyData = 0;
};

// A typed character with the modifier bits held.
class CKeyPressEvent : public CInputEvent {
public:
    static constexpr uint32_t ClassId = 0x77699AE0;

    CKeyPressEvent() = default;
    CKeyPressEvent(uint32_t character, uint32_t modifiers)
        : CInputEvent(EventCharacter), m_keyChar(character), m_keyModifier(modifiers) {}

    uint32_t GetClassIdentifier() const override { return ClassId; }
    uint32_t GetKeyChar() const { return m_keyChar; }
    uint32_t GetKeyModifier() const { return m_keyModifier; }
    // "KeyChar" stored at 12, "KeyModifier" at 16.
    static const CFieldInfo* GetFieldTable();

private:
    uint32_t m_keyChar = 0;
    uint32_t m_keyModifier = 0;
};

// A mouse move, button or wheel: button bits OR modifier bits, clicks (1 press
// or release, 2 double click, 0 move and wheel), the cursor position in window
// pixels and the wheel delta.
class CMouseEvent : public CInputEvent {
public:
    static constexpr uint32_t ClassId = 0x7B2E4D60;

    CMouseEvent() = default;
    CMouseEvent(uint32_t eventId, uint32_t keyData, int32_t clicks, int32_t x, int32_t y, int32_t delta)
        : CInputEvent(eventId), m_keyData(keyData), m_clicks(clicks), m_x(x), m_y(y), m_delta(delta) {}

    uint32_t GetClassIdentifier() const override { return ClassId; }
    uint32_t GetKeyData() const { return m_keyData; }
    int32_t GetClicks() const { return m_clicks; }
    int32_t GetX() const { return m_x; }
    int32_t GetY() const { return m_y; }
    int32_t GetDelta() const { return m_delta; }
    // "KeyData", "Clicks", "X", "Y", "Delta" stored at 12 to 28.
    static const CFieldInfo* GetFieldTable();

private:
    uint32_t m_keyData = 0;
    int32_t m_clicks = 0;
    int32_t m_x = 0;
    int32_t m_y = 0;
    int32_t m_delta = 0;
};

}  // namespace QN
