#pragma once

#include "online/ExtAlloc.h"

#include <cstdint>

// Names of the service's message ids. Router ids are looked up by their low 8
// bits, lobby sub-ids (carried inside router message 209) by their low 16
// bits; an id without a name is shown as its decimal number.

// Room for the longest short-form router name and its NUL.
constexpr uint32_t GSMESSAGETYPENAME_SIZE = 23;

// Writes the short-form router name of `id` (or "%d" of its low 8 bits) into
// `buffer`, which holds GSMESSAGETYPENAME_SIZE bytes.
void GSMessageTypeName(uint32_t id, char* buffer);
// Appends the long-form router name of `id` (or its low 8 bits as "%u"): the
// short form and two ids more, used by the message trace.
void TraceRouterMessageName(uint32_t id, ExtAlloc::string& text);
// Appends the lobby name of `subId` (or its low 16 bits as "%u").
void TraceLobbyMessageName(uint32_t subId, ExtAlloc::string& text);
