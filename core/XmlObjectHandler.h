#pragma once

#include "core/XmlSimpleHandler.h"

#include <cstddef>
#include <cstdint>

namespace QN {

struct CFieldInfo;
struct CFieldListHandler;
struct CXmlFixups;
class IObject;

// Reads the members of one object or structure from the elements below it,
// by its field table: values from their text, embedded structures and
// pointed objects through handlers of their own, "QNObject" elements into
// the serializer's fix-ups. Handlers come from a pool that is kept for the run.
class CXmlObjectDeserializationHandler : public IXmlSimpleHandler {
public:
    CXmlObjectDeserializationHandler(void* object, const CFieldInfo* table, CXmlFixups* fixups);

    IXmlSimpleHandler* StartElement(const char* name, const CXmlAttributeTable& attributes) override;
    void EndElement() override;
    void Characters(const char* text) override;

    static void* operator new(size_t size);
    static void operator delete(void* chunk);

private:
    // A "QNObject" element: the object it makes is kept in the fix-ups under its number.
    IXmlSimpleHandler* StartKeyedObject(const CXmlAttributeTable& attributes);
    // A pointer member: a number marker for "QNUniqueID", else an object made from the class attributes.
    IXmlSimpleHandler* StartPointer(const CXmlAttributeTable& attributes);
    // A handler for an object made from "classid" or "classname"; null when it cannot be made.
    IXmlSimpleHandler* CreateFromAttributes(const CXmlAttributeTable& attributes, IObject** made);
    void Clear();

    char* m_object;
    const CFieldInfo* m_table;
    CXmlFixups* m_fixups;
    // State of the child element currently open.
    void* m_destination = nullptr;
    const CFieldInfo* m_row = nullptr;
    void* m_container = nullptr;
};

// Reads a hexadecimal number with an optional "0x"; 0 for null or no digits.
uint32_t ParseXmlHex(const char* text);
// Whether a pointer row's member (or each element of its container) is one
// pointer; a single member of any other size is not the XML format's to touch.
bool IsPointerSlot(const CFieldInfo& row);

}  // namespace QN
