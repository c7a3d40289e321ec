/*
 * Translates between names and ids through whichever ID manager the caller passes, and moves ids
 * through streams as plain uint32_t values.
 */
#include "core/TypeHandlerID.h"

#include "core/TypeHandlerStream.h"
#include "core/ValueConversions.h"

namespace QN {

uint32_t IDFromText(IIDManager* manager, const char* text) {
    return manager ? manager->GetIDByName(text) : 0;
}

uint32_t AddingIDFromText(IIDManager* manager, const char* text) {
    return manager ? manager->AddID(text, 0) : 0;
}

int IDToText(IIDManager* manager, char* buffer, int size, uint32_t id) {
    // Without a manager the null name selects the text overload of ToText, which writes an empty
    // text.
    return ToText(buffer, size, manager ? manager->GetNameByID(id) : nullptr);
}

void ReadID(IStream* stream, uint32_t& id) {
    ReadValue(stream, id);
}

void WriteID(IStream* stream, uint32_t id) {
    WriteValue(stream, id);
}

}  // namespace QN
