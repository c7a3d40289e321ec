#pragma once

#include "core/IDManager.h"
#include "core/TypeHandler.h"

#include <cstdint>

namespace QN {

// Conversions of ids of an ID manager. From text: the manager's id for the
// name (0 without a manager or for an unknown name); the adding form enters
// unknown names. To text: the manager's name for the id, empty when the id is
// unused or not below the count. Stream form: the id's 4 bytes.
uint32_t IDFromText(IIDManager* manager, const char* text);
uint32_t AddingIDFromText(IIDManager* manager, const char* text);
int IDToText(IIDManager* manager, char* buffer, int size, uint32_t id);
void ReadID(IStream* stream, uint32_t& id);
void WriteID(IStream* stream, uint32_t id);

// The type handler of ids of the manager that `Manager` answers; Adding
// enters unknown names when reading text. Use as &IDFieldHandler<&GetMyManager>.
template <IIDManager* (*Manager)(), bool Adding = false>
struct TIDFieldHandler {
    static void FromText(void* value, const char* text) {
        *static_cast<uint32_t*>(value) = Adding ? AddingIDFromText(Manager(), text) : IDFromText(Manager(), text);
    }
    static int ToText(char* buffer, int size, const void* value) {
        return IDToText(Manager(), buffer, size, *static_cast<const uint32_t*>(value));
    }
    static void Read(void* value, IStream* stream) { ReadID(stream, *static_cast<uint32_t*>(value)); }
    static void Write(IStream* stream, const void* value) { WriteID(stream, *static_cast<const uint32_t*>(value)); }

    static constexpr uint32_t Zero = 0;
    static constexpr CFieldTypeHandler Record = {&FromText, &ToText, &Read, &Write, Manager, 1, &Zero};
};

template <IIDManager* (*Manager)()>
inline constexpr const CFieldTypeHandler& IDFieldHandler = TIDFieldHandler<Manager, false>::Record;

template <IIDManager* (*Manager)()>
inline constexpr const CFieldTypeHandler& AddingIDFieldHandler = TIDFieldHandler<Manager, true>::Record;

}  // namespace QN
