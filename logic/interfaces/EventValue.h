#pragma once

#include "core/Event.h"

#include <cstdint>

namespace EGL {

class CMovementBehavior;

// An event that carries one value. The class id is the template's second
// argument taken as unsigned; the int form is registered with the class
// factory (with the field table {"Value"}) so that replays and commands can
// record it.
template <class T, int32_t Id>
class CEventValue : public QN::CEvent {
public:
    static constexpr uint32_t ClassId = static_cast<uint32_t>(Id);

    CEventValue() : QN::CEvent(0) {}
    CEventValue(uint32_t eventId, T value) : QN::CEvent(eventId), m_value(value) {}

    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    T GetValue() const { return m_value; }

private:
    T m_value{};
};

using CEventValueInt = CEventValue<int, -27574121>;          // 0xFE5B4097
using CEventValueFloat = CEventValue<float, 1278362727>;     // 0x4C324467
using CEventValueBool = CEventValue<bool, 703333479>;        // 0x29EC0467

// A query: the asker dispatches it and reads the answer a handler wrote.
// The answer starts at its neutral value (0, 0.0, false, null), which stays
// the answer when no handler takes the query.
template <class T, int32_t Id>
class CEventGetValue : public QN::CEvent {
public:
    static constexpr uint32_t ClassId = static_cast<uint32_t>(Id);

    explicit CEventGetValue(uint32_t eventId = 0) : QN::CEvent(eventId) {}

    uint32_t GetClassIdentifier() const override { return ClassId; }

    T GetValue() const { return m_value; }
    void SetValue(T value) { m_value = value; }

private:
    T m_value{};
};

using CEventGetValueInt = CEventGetValue<int, 1211121895>;                                   // 0x483040E7
using CEventGetValueFloat = CEventGetValue<float, 1468983543>;                               // 0x578EE8F7
using CEventGetValueBool = CEventGetValue<bool, 1709081367>;                                 // 0x65DE8317
using CEventGetValueMovementBehavior = CEventGetValue<CMovementBehavior*, 212523703>;        // 0x0CAADAB7

}  // namespace EGL
