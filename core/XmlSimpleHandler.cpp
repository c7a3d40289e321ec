/*
 * Finds attributes by a linear search and keeps the reference count by which handlers delete
 * themselves.
 */
#include "core/XmlSimpleHandler.h"

#include <cstring>

namespace QN {

const char* FindValueByName(const CXmlAttributeTable& attributes, const char* name) {
    if (!name || !*name || !attributes.pairs)
        return nullptr;
    for (uint32_t i = 0; i < attributes.count; ++i) {
        if (std::strcmp(attributes.pairs[i].name, name) == 0)
            return attributes.pairs[i].value;
    }
    return nullptr;
}

uint32_t IXmlSimpleHandler::AddRef() {
    return ++m_refCount;
}

uint32_t IXmlSimpleHandler::Release() {
    if (m_refCount == 0)
        return 0;
    // Kept in a local, as the member is gone once the handler has deleted itself.
    uint32_t count = --m_refCount;
    if (count == 0)
        delete this;
    return count;
}

}  // namespace QN
