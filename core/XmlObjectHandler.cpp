/*
 * Builds objects from XML elements by looking each element name up in a field table and working at
 * that member's offset. Embedded and newly created objects get a handler of their own, while plain
 * values are filled in by Characters on the current one. The handlers share one CXmlFixups, which
 * collects created objects, objects by key and the number of slots still holding a marker instead
 * of a pointer. For each element StartElement must come first, as it sets the row and destination
 * the other calls use. Handlers are allocated from a pool of recycled chunks.
 */
#include "core/XmlObjectHandler.h"

#include "core/ClassFactory.h"
#include "core/FieldTable.h"
#include "core/Log.h"
#include "core/Object.h"
#include "core/TextFunctions.h"
#include "core/TypeHandler.h"
#include "core/XmlSerializer.h"

#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace QN {

namespace {

// Chunks of one handler's size. A released handler goes onto the free list;
// when it is empty a new block is added, 32 chunks the first time and twice
// the previous block after that, up to 4,096. Blocks live until exit.
class CHandlerPool {
public:
    // A free chunk stores the list link in its own memory, so it must be at least as large as that
    // link.
    explicit CHandlerPool(size_t chunkSize) : m_chunkSize(chunkSize < sizeof(Chunk) ? sizeof(Chunk) : chunkSize) {}

    void* Take() {
        if (!m_free)
            Grow();
        Chunk* chunk = m_free;
        m_free = chunk->next;
        return chunk;
    }

    // The first bytes of the memory are overwritten by the link, so the object in it must already
    // be destroyed.
    void Give(void* p) {
        auto* chunk = static_cast<Chunk*>(p);
        chunk->next = m_free;
        m_free = chunk;
    }

private:
    struct Chunk {
        Chunk* next;
    };
    static constexpr size_t FirstBlock = 32;
    static constexpr size_t LargestBlock = 4096;

    void Grow() {
        size_t count = m_nextBlock;
        m_nextBlock = count * 2 > LargestBlock ? LargestBlock : count * 2;
        // The byte count is rounded up to whole max_align_t units, which also gives the block the
        // strictest standard alignment.
        m_blocks.push_back(std::make_unique<std::max_align_t[]>((count * m_chunkSize + sizeof(std::max_align_t) - 1) /
                                                                sizeof(std::max_align_t)));
        auto* base = reinterpret_cast<char*>(m_blocks.back().get());
        // Chunks are pushed from last to first, so Take hands them out in ascending address order.
        for (size_t i = count; i-- > 0;)
            Give(base + i * m_chunkSize);
    }

    size_t m_chunkSize;
    size_t m_nextBlock = FirstBlock;
    Chunk* m_free = nullptr;
    std::vector<std::unique_ptr<std::max_align_t[]>> m_blocks;
};

// Rounding to the alignment keeps each chunk in a block aligned, not just the first: with an
// alignment of 16, a size of 72 would become 80.
constexpr size_t RoundedHandlerSize =
    (sizeof(CXmlObjectDeserializationHandler) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) *
    alignof(std::max_align_t);

CHandlerPool& Pool() {
    static CHandlerPool pool(RoundedHandlerSize);
    return pool;
}

}  // namespace

bool IsPointerSlot(const CFieldInfo& row) {
    // A list row passes whatever its size, because the slot written is then the added element and
    // not the member itself.
    return row.listHandler || row.size == sizeof(void*);
}

uint32_t ParseXmlHex(const char* text) {
    if (!text)
        return 0;
    // Base 16 accepts digits with or without "0x": "1F" gives 31. Text without hex digits gives 0.
    return static_cast<uint32_t>(std::strtoul(text, nullptr, 16));
}

void* CXmlObjectDeserializationHandler::operator new(size_t size) {
    // A larger derived class would overrun its chunk, so it is refused.
    if (size > RoundedHandlerSize)
        throw std::bad_alloc();
    return Pool().Take();
}

void CXmlObjectDeserializationHandler::operator delete(void* chunk) {
    if (chunk)
        Pool().Give(chunk);
}

CXmlObjectDeserializationHandler::CXmlObjectDeserializationHandler(void* object, const CFieldInfo* table,
                                                                   CXmlFixups* fixups)
    : m_object(static_cast<char*>(object)), m_table(table), m_fixups(fixups) {}

IXmlSimpleHandler* CXmlObjectDeserializationHandler::StartElement(const char* name,
                                                                  const CXmlAttributeTable& attributes) {
    // Drops the previous element's destination, so text inside an unknown element cannot land in
    // the member set before it.
    Clear();
    const CFieldInfo* row = FindFieldInfo(m_table, name);
    if (!row)
        return StrEqualNoCase(name, "QNObject") ? StartKeyedObject(attributes) : nullptr;
    m_row = row;
    m_destination = m_object + row->offset;
    if (const CFieldListHandler* list = row->listHandler) {
        // For a list the member is the container, kept for EndElement, and the destination becomes
        // the element just added.
        m_container = m_destination;
        m_destination = list->AddElementWithAttributes ? list->AddElementWithAttributes(m_container, &attributes)
                                                       : list->AddElement(m_container);
        if (!m_destination)
            return nullptr;
    }
    // An embedded member is read in place by a handler over its own sub-table. A value row answers
    // null but keeps its destination, which Characters then fills.
    switch (row->Kind()) {
    case FieldKindEmbedded:
        return row->subTable ? new CXmlObjectDeserializationHandler(m_destination, row->subTable, m_fixups) : nullptr;
    case FieldKindPointer:
        return attributes.count > 0 ? StartPointer(attributes) : nullptr;
    default:
        return nullptr;
    }
}

IXmlSimpleHandler* CXmlObjectDeserializationHandler::StartKeyedObject(const CXmlAttributeTable& attributes) {
    IObject* made = nullptr;
    IXmlSimpleHandler* handler = CreateFromAttributes(attributes, &made);
    // Only an object that was really made is entered under its key, ready for slots that refer to
    // it.
    if (made) {
        m_fixups->byKey.emplace(ParseXmlHex(FindValueByName(attributes, "QNUniqueID")), made);
    }
    return handler;
}

IXmlSimpleHandler* CXmlObjectDeserializationHandler::StartPointer(const CXmlAttributeTable& attributes) {
    if (!IsPointerSlot(*m_row))
        return nullptr;
    void** slot = static_cast<void**>(m_destination);
    // A key means the object is described elsewhere, perhaps later in the file, so the slot gets a
    // marker that must not be used as a pointer before the fix-up.
    if (const char* key = FindValueByName(attributes, "QNUniqueID")) {
        // An object an earlier element put here is no longer reached; the fix-up deletes it.
        *slot = CXmlFixups::Marker(ParseXmlHex(key));
        ++m_fixups->pendingSlots;
        return nullptr;
    }
    IObject* made = nullptr;
    IXmlSimpleHandler* handler = CreateFromAttributes(attributes, &made);
    // If nothing could be made, the slot keeps what it held.
    if (made)
        *slot = made;
    return handler;
}

IXmlSimpleHandler* CXmlObjectDeserializationHandler::CreateFromAttributes(const CXmlAttributeTable& attributes,
                                                                          IObject** made) {
    IClassFactory* factory = GetClassFactory();
    const char* classId = FindValueByName(attributes, "classid");
    const char* className = FindValueByName(attributes, "classname");
    if (!classId && !className)
        return nullptr;  // a null pointer written without a class
    // A classid wins over a classname: with classid "1A" the id is 26, and the name serves just
    // for the log message.
    uint32_t id = classId ? ParseXmlHex(classId) : factory->GetIdentifierByName(className);
    // The table is looked up before creating anything, so no object is made that could not be
    // filled.
    const CFieldInfo* table = id ? factory->GetMemberDescription(id) : nullptr;
    IObject* object = table ? factory->CreateObject(id) : nullptr;
    if (!object) {
        Log("XML object reader: class \"%s\" (classid %s) cannot be made, element skipped in \"%s\"\n",
            className ? className : "", classId ? classId : "none",
            m_fixups->sourceName ? m_fixups->sourceName : "<unnamed>");
        m_fixups->incomplete = true;
        return nullptr;
    }
    // The object is recorded before its handler is allocated, so it is already known to the
    // fix-ups if that allocation throws.
    m_fixups->created.emplace_back(object, table);
    *made = object;
    return new CXmlObjectDeserializationHandler(object, table, m_fixups);
}

void CXmlObjectDeserializationHandler::Characters(const char* text) {
    // The conversion replaces the value instead of appending to it, so an element's text must
    // arrive in a single call.
    if (m_destination && m_row && m_row->Kind() == FieldKindValue && m_row->typeHandler &&
        m_row->typeHandler->FromText)
        m_row->typeHandler->FromText(m_destination, text);
}

void CXmlObjectDeserializationHandler::EndElement() {
    // AfterAdd gets the container, not the element, and must run before Clear forgets both.
    if (m_container && m_row && m_row->listHandler && m_row->listHandler->AfterAdd)
        m_row->listHandler->AfterAdd(m_container);
    Clear();
}

void CXmlObjectDeserializationHandler::Clear() {
    m_destination = nullptr;
    m_row = nullptr;
    m_container = nullptr;
}

}  // namespace QN
