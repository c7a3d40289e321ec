/*
 * Builds constant records through which code holding just an untyped pointer can convert a value
 * to and from text or stream bytes. Small templates cast the pointer back to the real type and
 * call FromText, ToText, ReadValue or WriteValue, so overload resolution picks the conversion.
 * Handler puts these adapters into a record; the XML text and class id records are spelled out
 * because their text functions differ. Nothing checks the cast, so a value must have exactly the
 * type its record was made for.
 */
#include "core/TypeHandler.h"

#include "core/ClassFactory.h"
#include "core/TypeHandlerStream.h"
#include "core/ValueConversions.h"

#include <bit>
#include <string>
#include <vector>

namespace QN {

// WriteNumber sends a number's memory as it stands, so a big-endian build would produce a
// different stream form.
static_assert(std::endian::native == std::endian::little, "stream forms are the values' memory bytes");

namespace {

template <class T>
void TextToValue(void* value, const char* text) {
    FromText(text, *static_cast<T*>(value));
}

template <class T>
int ValueToText(char* buffer, int size, const void* value) {
    return ToText(buffer, size, *static_cast<const T*>(value));
}

template <class T>
void StreamToValue(void* value, IStream* stream) {
    ReadValue(stream, *static_cast<T*>(value));
}

template <class T>
void ValueToStream(IStream* stream, const void* value) {
    WriteValue(stream, *static_cast<const T*>(value));
}

// The value is the char* member itself, so the void pointer is really a pointer to a char*.
int XmlStringToText(char* buffer, int size, const void* value) {
    return XmlTextToText(buffer, size, *static_cast<char* const*>(value));
}

void ClassIdFromText(void* value, const char* text) {
    *static_cast<uint32_t*>(value) = GetClassFactory()->GetIdentifierByName(text);
}

int ClassIdToText(char* buffer, int size, const void* value) {
    return ToText(buffer, size, GetClassFactory()->GetClassName(*static_cast<const uint32_t*>(value)));
}

// The raw flag may be true only where copying the object's bytes is enough; texts and vectors
// refer to separate memory and pass false.
template <class T>
constexpr CFieldTypeHandler Handler(const void* zero, bool raw) {
    return {&TextToValue<T>, &ValueToText<T>, &StreamToValue<T>, &ValueToStream<T>,
            nullptr,         raw ? 1u : 0u,   zero};
}

constexpr bool ZeroBool = false;
constexpr uint8_t ZeroUChar = 0;
constexpr int32_t ZeroInt = 0;
constexpr uint32_t ZeroUInt = 0;
constexpr int64_t ZeroInt64 = 0;
constexpr float ZeroFloat = 0.0f;
constexpr double ZeroDouble = 0.0;
constexpr char* ZeroText = nullptr;
// The records take just the addresses of these two, which are constants even if the objects
// themselves are constructed at startup.
const std::string ZeroStdString;
const std::vector<uint32_t> ZeroU32Vector;

}  // namespace

constinit const CFieldTypeHandler BoolFieldHandler = Handler<bool>(&ZeroBool, true);
constinit const CFieldTypeHandler UCharFieldHandler = Handler<uint8_t>(&ZeroUChar, true);
constinit const CFieldTypeHandler IntFieldHandler = Handler<int32_t>(&ZeroInt, true);
constinit const CFieldTypeHandler UIntFieldHandler = Handler<uint32_t>(&ZeroUInt, true);
constinit const CFieldTypeHandler Int64FieldHandler = Handler<int64_t>(&ZeroInt64, true);
constinit const CFieldTypeHandler FloatFieldHandler = Handler<float>(&ZeroFloat, true);
constinit const CFieldTypeHandler DoubleFieldHandler = Handler<double>(&ZeroDouble, true);
constinit const CFieldTypeHandler StringFieldHandler = Handler<char*>(&ZeroText, false);
constinit const CFieldTypeHandler XmlStringFieldHandler = {
    &TextToValue<char*>, &XmlStringToText, &StreamToValue<char*>, &ValueToStream<char*>, nullptr, 0, &ZeroText};
// Text carries the class name, while the stream carries the numeric id through the plain uint32_t
// functions.
constinit const CFieldTypeHandler ClassIDFieldHandler = {
    &ClassIdFromText, &ClassIdToText, &StreamToValue<uint32_t>, &ValueToStream<uint32_t>, nullptr, 0, &ZeroUInt};
constinit const CFieldTypeHandler StdStringFieldHandler = Handler<std::string>(&ZeroStdString, false);
constinit const CFieldTypeHandler U32VectorFieldHandler = Handler<std::vector<uint32_t>>(&ZeroU32Vector, false);

}  // namespace QN
