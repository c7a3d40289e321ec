#pragma once

#include <cstdint>

namespace QN {

// One attribute of an element: zero-terminated name and value, owned by the reader.
struct CXmlAttribute {
    const char* name;
    const char* value;
};

// The attributes of an element in document order, at most 32 of them. Valid
// only during the StartElement call that receives it.
struct CXmlAttributeTable {
    static constexpr uint32_t MaxCount = 32;

    uint32_t count = 0;
    const CXmlAttribute* pairs = nullptr;
};

// The value of the first attribute named exactly `name` (case-sensitive);
// null when there is none or when the name is null or empty.
const char* FindValueByName(const CXmlAttributeTable& attributes, const char* name);

// A reference-counted receiver of the XML reader's events for one element.
// It is asked for a handler for each child element, gets that child's text
// and is told when the child ends. A handler starts with one reference and
// destroys itself when the last one is released; a handler that lives on the
// caller's stack simply never drops its own reference.
class IXmlSimpleHandler {
public:
    virtual ~IXmlSimpleHandler() = default;

    // Count + 1; answers the new count.
    virtual uint32_t AddRef();
    // Count - 1 (0 stays 0); deletes the handler when the result is 0. Answers the new count.
    virtual uint32_t Release();
    // A child element starts: answers its handler with one reference for the
    // reader, or null when its content is to be ignored.
    virtual IXmlSimpleHandler* StartElement(const char* name, const CXmlAttributeTable& attributes) = 0;
    // The child most recently passed to StartElement ends.
    virtual void EndElement() {}
    // The text of the child most recently passed to StartElement.
    virtual void Characters(const char* text) { (void)text; }

protected:
    IXmlSimpleHandler() = default;
    IXmlSimpleHandler(const IXmlSimpleHandler&) = delete;
    IXmlSimpleHandler& operator=(const IXmlSimpleHandler&) = delete;

private:
    uint32_t m_refCount = 1;
};

}  // namespace QN
