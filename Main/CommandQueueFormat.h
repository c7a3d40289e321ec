#pragma once

#include "core/Event.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// The serialised form of a queued player command: the event's class id (u32),
// the byte count of its fields (u32), then the fields in the order of its
// field table, each plain value with its own bytes. Only events whose field
// tables hold plain values and base-class parts can be queued; that is what
// player commands are.
namespace Framework {

// Appends the event; false (and logged) when its class has no field table or
// a field that cannot be written this way.
bool WriteCommand(std::vector<uint8_t>& bytes, const QN::CEvent& event);

// Reads the command at `position` as a new event and moves `position` past it;
// null (and logged) when the bytes are short or the class unknown or no event.
std::unique_ptr<QN::CEvent> ReadCommand(const std::vector<uint8_t>& bytes, size_t& position);

}  // namespace Framework
