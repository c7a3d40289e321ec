#pragma once

#include <cstdint>

namespace QN {

class IStream;
class IIDManager;

// Converts one plain value (a kind 2 field-table row) to and from its text and
// stream forms. Records are constant data, complete before the program's entry.
// Stream forms are the value's little-endian bytes (texts: a u32 length with the
// terminator, then the bytes).
struct CFieldTypeHandler {
    // Sets the value from its text form.
    void (*FromText)(void* value, const char* text);
    // Writes the text form; answers the number of characters, negative when the buffer was too small.
    int (*ToText)(char* buffer, int bufferSize, const void* value);
    // Reads the value's stream form.
    void (*Read)(void* value, IStream* stream);
    // Writes the value's stream form.
    void (*Write)(IStream* stream, const void* value);
    // The ID manager whose ids the values are; null for other values.
    IIDManager* (*GetIDManager)();
    // Non-zero when the value's memory bytes are its stream form.
    uint32_t rawCopyable;
    // A zero value of the handled type.
    const void* zeroValue;
};

extern const CFieldTypeHandler BoolFieldHandler;       // bool, 1 byte
extern const CFieldTypeHandler UCharFieldHandler;      // uint8_t
extern const CFieldTypeHandler IntFieldHandler;        // int32_t
extern const CFieldTypeHandler UIntFieldHandler;       // uint32_t
extern const CFieldTypeHandler Int64FieldHandler;      // int64_t
extern const CFieldTypeHandler FloatFieldHandler;      // float
extern const CFieldTypeHandler DoubleFieldHandler;     // double
extern const CFieldTypeHandler StringFieldHandler;     // char*, a heap text owned by the object
extern const CFieldTypeHandler XmlStringFieldHandler;  // char*, written with < and > escaped
extern const CFieldTypeHandler ClassIDFieldHandler;    // uint32_t class id, as text the class name
extern const CFieldTypeHandler StdStringFieldHandler;  // std::string, converted as a heap text
extern const CFieldTypeHandler U32VectorFieldHandler;  // std::vector<uint32_t> as one value

}  // namespace QN
