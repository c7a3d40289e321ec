/*
 * Turns objects and plain structures into XML text by walking their field tables, and fills them
 * from such text again. A write runs from SerializeStruct through WriteMembers and WriteMember,
 * which recurse into embedded and pointed data and append to m_out; with unique ids, pointers put
 * their objects into m_queue, and these are written before the root closes. A read lets the parser
 * drive a handler that fills the data and records made objects and numbered pointers in m_fixups;
 * ResolveFixups must follow, also after a failure. Numbers, queue and fix-ups serve one document
 * and are emptied at its end.
 */
#include "core/XmlSerializer.h"

#include "core/ClassFactory.h"
#include "core/Log.h"
#include "core/Object.h"
#include "core/ReleasePtr.h"
#include "core/Stream.h"
#include "core/TextFunctions.h"
#include "core/TypeHandler.h"
#include "core/XmlObjectHandler.h"
#include "core/XmlSimpleParser.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

namespace QN {

namespace {

constexpr const char* LineEnd = "\r\n";
// Nesting the writer goes into before it cuts a branch (a cycle of inline objects).
constexpr uint32_t MaxWriteLevel = CQNLibXmlSimpleParser::MaxDepth - 2;
// Tested only when an object body ends, so m_out can grow past this size in between.
constexpr size_t FlushSize = 1 << 16;

const char* NameAfterLastColon(const char* name) {
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

// Calls `visit` with every pointer slot of the data, in containers and embedded structures too.
template <class Visit>
void VisitPointerSlots(void* data, const CFieldInfo* table, uint32_t depth, Visit&& visit);

// Hands over the slot itself and does not enter the object it points to, which is why
// ResolveFixups visits the created objects one by one.
template <class Visit>
void VisitValue(const CFieldInfo& row, void* address, uint32_t depth, Visit& visit) {
    if (!address)
        return;
    if (row.Kind() == FieldKindEmbedded && row.subTable)
        VisitPointerSlots(address, row.subTable, depth + 1, visit);
    else if (row.Kind() == FieldKindPointer && IsPointerSlot(row))
        visit(static_cast<void**>(address));
}

template <class Visit>
void VisitPointerSlots(void* data, const CFieldInfo* table, uint32_t depth, Visit&& visit) {
    // Bounds the recursion where a table embeds itself. Only embedded structures count, so a long
    // chain of pointers does not use up the depth.
    if (!table || depth > CQNLibXmlSimpleParser::MaxDepth)
        return;
    char* base = static_cast<char*>(data);
    for (const CFieldInfo* row = table; !row->IsEnd(); ++row) {
        void* address = base + row->offset;
        if (!row->name) {
            if (row->Kind() == FieldKindEmbedded && row->subTable)
                VisitPointerSlots(address, row->subTable, depth + 1, visit);
            continue;
        }
        if (const CFieldListHandler* list = row->listHandler) {
            void* iterator = list->CreateIterator(address);
            while (list->Next(iterator))
                VisitValue(*row, list->Current(iterator), depth, visit);
            list->DestroyIterator(iterator);
        } else {
            VisitValue(*row, address, depth, visit);
        }
    }
}

}  // namespace

CXmlSerializer* CXmlSerializer::Create(bool uniqueIds) {
    return new CXmlSerializer(uniqueIds);
}

CXmlSerializer::CXmlSerializer(bool uniqueIds)
    : m_uniqueIds(uniqueIds), m_text(std::make_unique<char[]>(TextBufferSize + 1)) {}

CXmlSerializer::~CXmlSerializer() = default;

void CXmlSerializer::Release() {
    delete this;
}

bool CXmlSerializer::Parse(IStream* stream, IXmlSimpleHandler* root) {
    if (!stream || !root)
        return false;
    TReleasePtr<CQNLibXmlSimpleParser> parser(CQNLibXmlSimpleParser::Create(root));
    return parser && parser->Parse(stream);
}

bool CXmlSerializer::Deserialize(IStream* stream, IObject* object) {
    if (!object)
        return false;
    const CFieldInfo* table = GetClassFactory()->GetMemberDescription(object->GetClassIdentifier());
    return table && DeserializeStruct(stream, object, table);
}

bool CXmlSerializer::DeserializeStruct(IStream* stream, void* data, const CFieldInfo* table) {
    if (!stream || !data || !table)
        return false;
    // Starts from empty records, so a number in this document cannot match an object of an earlier
    // one.
    m_fixups = CXmlFixups();
    m_fixups.sourceName = stream->GetName();
    bool ok = false;
    {
        // Its first reference is never dropped, and the parser adds and releases its own, so the
        // count does not reach 0 on this stack object.
        CXmlObjectDeserializationHandler root(data, table, &m_fixups);
        try {
            ok = Parse(stream, &root);
        } catch (...) {
            // The data may already hold number markers, which are no valid addresses, and objects
            // made so far may have no owner. Both are settled before the exception goes on.
            ResolveFixups(data, table);
            throw;
        }
    }
    // Taken before ResolveFixups, which resets m_fixups and with it the incomplete flag.
    ok = ok && !m_fixups.incomplete;
    ResolveFixups(data, table);
    return ok;
}

// Every slot still holding a number gets its object (null for an unknown
// number). The slots are found by walking the tables again, so slots inside
// container elements that moved while the containers grew are found where
// they are now. Then the objects made that the result does not reach are
// cut loose from the others and deleted.
void CXmlSerializer::ResolveFixups(void* data, const CFieldInfo* table) {
    // Made objects by address, with the table to walk each by. A pointer not found here leads to
    // something the read did not make and is neither followed nor cleared.
    std::map<const void*, const CFieldInfo*> tables(m_fixups.created.begin(), m_fixups.created.end());
    if (m_fixups.pendingSlots > 0) {
        // Markers are odd: number 5 is stored as 5 * 2 + 1 = 11, and KeyOf gives 5 back. Null and
        // even addresses stay as they are.
        auto resolve = [this](void** slot) {
            if (!CXmlFixups::IsMarker(*slot))
                return;
            const auto found = m_fixups.byKey.find(CXmlFixups::KeyOf(*slot));
            *slot = found != m_fixups.byKey.end() ? found->second : nullptr;
        };
        VisitPointerSlots(data, table, 0, resolve);
        // Made objects can hold markers too. These must be replaced before the search below, or an
        // object named only by a marker would count as unreached and be deleted.
        for (auto& [object, objectTable] : m_fixups.created)
            VisitPointerSlots(object, objectTable, 0, resolve);
    }
    // The objects the result reaches, found without recursion: chains may be long.
    std::set<const void*> reached;
    std::vector<std::pair<void*, const CFieldInfo*>> open{{data, table}};
    // The insert succeeds only on the first visit to an object, so shared objects are walked once
    // and cycles end.
    auto reach = [&](void** slot) {
        const auto found = tables.find(*slot);
        if (found != tables.end() && reached.insert(*slot).second)
            open.emplace_back(*slot, found->second);
    };
    while (!open.empty()) {
        // A copy, since pop_back and the additions by reach would leave a reference into the
        // vector dangling.
        const auto [object, objectTable] = open.back();
        open.pop_back();
        VisitPointerSlots(object, objectTable, 0, reach);
    }
    // Deleting waits until all unreached objects are cut loose: a destructor may free what its
    // pointers name, and the walk over a later object needs that object alive.
    std::vector<IObject*> unreached;
    for (auto& [object, objectTable] : m_fixups.created) {
        if (reached.count(object))
            continue;
        VisitPointerSlots(object, objectTable, 0, [&tables](void** slot) {
            if (tables.count(*slot))
                *slot = nullptr;
        });
        unreached.push_back(object);
    }
    for (IObject* object : unreached)
        delete object;
    m_fixups = CXmlFixups();
}

void CXmlSerializer::Serialize(IStream* stream, IObject* object) {
    if (!object)
        return;
    IClassFactory* factory = GetClassFactory();
    uint32_t classId = object->GetClassIdentifier();
    const CFieldInfo* table = factory->GetMemberDescription(classId);
    if (!table)
        return;
    char name[100];
    const char* className = factory->GetClassName(classId);
    StrCopy(name, sizeof name, className ? NameAfterLastColon(className) : nullptr);
    SerializeStruct(stream, object, table, name);
}

// The queue is filled by writing members, so it is drained after them and while the root is still
// open, which makes the "QNObject" elements siblings of the top members.
void CXmlSerializer::SerializeStruct(IStream* stream, const void* data, const CFieldInfo* table,
                                     const char* elementName) {
    if (!stream || !data || !table)
        return;
    const char* root = elementName && *elementName ? elementName : "root";
    m_stream = stream;
    m_out.clear();
    m_depthLogged = false;
    m_out += "<?xml version=\"1.0\" encoding=\"utf-8\" ?>";
    m_out += LineEnd;
    WriteTagLine(0, "<", root, ">");
    WriteMembers(data, table, 1);
    if (m_uniqueIds) {
        // Writing an object may queue more.
        while (m_queueHead < m_queue.size()) {
            // An index rather than an iterator, as the vector may grow and move during
            // WriteObjectBody. NumberOf made the map entry before queueing, so the number exists.
            const IObject* object = m_queue[m_queueHead++];
            WriteObjectBody("QNObject", object, object->GetClassIdentifier(), m_numbers[object].number, 1);
        }
    }
    // Addresses identify objects only within one document; an entry left here could pass its
    // number to another object later placed at the same address.
    m_numbers.clear();
    m_queue.clear();
    m_queueHead = 0;
    WriteTagLine(0, "</", root, ">");
    Flush();
    m_stream = nullptr;
}

void CXmlSerializer::WriteMembers(const void* data, const CFieldInfo* table, uint32_t level) {
    const char* base = static_cast<const char*>(data);
    for (const CFieldInfo* row = table; !row->IsEnd(); ++row) {
        const void* address = base + row->offset;
        // The sub-table's members are written at the same level, without an element around them.
        if (!row->name) {
            if (row->Kind() == FieldKindEmbedded && row->subTable)
                WriteMembers(address, row->subTable, level);
            continue;
        }
        const CFieldListHandler* list = row->listHandler;
        if (!list) {
            WriteMember(*row, address, level);
            continue;
        }
        // Without a count function the walk ends with the container.
        int last = row->countFunction ? row->countFunction(data) : std::numeric_limits<int>::max();
        void* iterator = list->CreateIterator(const_cast<void*>(address));
        // The function's answer serves as the last index: 2 lets at most three elements through,
        // -1 none. The bound is tested before the iterator is moved.
        for (int index = 0; index <= last && list->Next(iterator); ++index)
            WriteMember(*row, list->Current(iterator), level);
        list->DestroyIterator(iterator);
    }
}

void CXmlSerializer::WriteMember(const CFieldInfo& row, const void* address, uint32_t level) {
    if (!address)
        return;
    switch (row.Kind()) {
    case FieldKindValue:
        WriteValue(row, address, level);
        break;
    case FieldKindEmbedded:
        if (row.subTable && !CutsTooDeep(row, level))
            WriteStructElement(row, address, level);
        break;
    case FieldKindObject:
        WritePointedObject(row, address, level);
        break;
    case FieldKindPointer: {
        if (!IsPointerSlot(row))
            break;
        const void* pointed = *static_cast<const void* const*>(address);
        if (!pointed)
            break;
        // Only objects with a class id can be written once and referenced.
        if (m_uniqueIds && row.classIdFunction && row.classIdFunction(pointed) != 0) {
            // Only a reference is written and the object queued: number 10 gives
            // QNUniqueID="0000000a". The body is not entered from here, so cycles of such pointers
            // end.
            char line[48];
            std::snprintf(line, sizeof line, " QNUniqueID=\"%08x\" />",
                          NumberOf(static_cast<const IObject*>(pointed), true));
            WriteTagLine(level, "<", row.name, line);
        } else {
            WritePointedObject(row, pointed, level);
        }
        break;
    }
    default:
        break;
    }
}

void CXmlSerializer::WriteValue(const CFieldInfo& row, const void* address, uint32_t level) {
    const CFieldTypeHandler* handler = row.typeHandler;
    if (!handler || !handler->ToText)
        return;
    WriteIndent(level);
    Put("<", row.name, ">");
    // Going through ToText would escape twice, "<" ending as "&amp;lt;". Reading the string
    // directly also avoids the TextBufferSize limit; a null string gives an empty element.
    if (handler == &XmlStringFieldHandler) {
        // Its own text form escapes only "<" and ">"; the raw text is escaped here in full.
        WriteEscaped(*static_cast<const char* const*>(address));
    } else {
        // The zero at the start covers a ToText that writes nothing, the one at the end a text
        // that fills the buffer; WriteEscaped relies on a terminator.
        m_text[0] = '\0';
        handler->ToText(m_text.get(), TextBufferSize, address);
        m_text[TextBufferSize] = '\0';
        WriteEscaped(m_text.get());
    }
    Put("</", row.name, ">");
    m_out += LineEnd;
}

void CXmlSerializer::WritePointedObject(const CFieldInfo& row, const void* object, uint32_t level) {
    if (CutsTooDeep(row, level))
        return;
    // Where the row has a class id function, its sub-table is not tried: an id of 0 ends at the
    // placeholder line below, as a null object does.
    if (object && row.classIdFunction) {
        uint32_t classId = row.classIdFunction(object);
        if (classId != 0) {
            const auto* pointed = static_cast<const IObject*>(object);
            // Numbers the object without queueing it, because its body follows right here. Without
            // unique ids the key is 0 and WriteObjectBody leaves the attribute out.
            WriteObjectBody(row.name, pointed, classId, m_uniqueIds ? NumberOf(pointed, false) : 0, level);
            return;
        }
    } else if (object && row.subTable) {
        WriteStructElement(row, object, level);
        return;
    }
    WriteTagLine(level, "<", row.name, " NoClassIDInMemberDesc=\"true\"/>");
}

// An element at level n opens while the reader has n handlers stacked, and the reader refuses it
// at MaxDepth. The deepest structure let through is at MaxDepth - 2, so its members at MaxDepth -
// 1 can still be read.
bool CXmlSerializer::CutsTooDeep(const CFieldInfo& row, uint32_t level) {
    if (level <= MaxWriteLevel)
        return false;
    if (!m_depthLogged)
        Log("CXmlSerializer: \"%s\" is nested too deeply, its content is not written\n", row.name);
    m_depthLogged = true;
    return true;
}

void CXmlSerializer::WriteStructElement(const CFieldInfo& row, const void* data, uint32_t level) {
    WriteTagLine(level, "<", row.name, ">");
    WriteMembers(data, row.subTable, level + 1);
    WriteTagLine(level, "</", row.name, ">");
}

void CXmlSerializer::WriteObjectBody(const char* elementName, const IObject* object, uint32_t classId,
                                     uint32_t key, uint32_t level) {
    IClassFactory* factory = GetClassFactory();
    const char* className = factory->GetClassName(classId);
    const CFieldInfo* table = factory->GetMemberDescription(classId);
    char attributes[64];
    WriteIndent(level);
    Put("<", elementName, " classname=\"");
    WriteEscaped(className ? className : "");
    std::snprintf(attributes, sizeof attributes, "\" classid=\"0x%08x\"", classId);
    m_out += attributes;
    if (key != 0) {
        std::snprintf(attributes, sizeof attributes, " QNUniqueID=\"0x%08x\"", key);
        m_out += attributes;
    }
    m_out += ">";
    m_out += LineEnd;
    if (table) {
        WriteMembers(object, table, level + 1);
    } else {
        WriteTagLine(level + 1, "<!-- No member Description for class ", className ? className : "", " -->");
    }
    WriteTagLine(level, "</", elementName, ">");
    // Text is only appended, so it can be written out here even while outer elements are open.
    if (m_out.size() >= FlushSize)
        Flush();
}

void CXmlSerializer::Put(const char* before, const char* name, const char* after) {
    m_out += before;
    m_out += name;
    m_out += after;
}

void CXmlSerializer::WriteTagLine(uint32_t level, const char* before, const char* name, const char* after) {
    WriteIndent(level);
    Put(before, name, after);
    m_out += LineEnd;
}

// One blank per level: level 3 gives 3, level 70 stays at 64.
void CXmlSerializer::WriteIndent(uint32_t level) {
    m_out.append(std::min(level, MaxIndent), ' ');
}

// Markup characters become entities so that every text reads back as written;
// a carriage return is kept as a character reference (the reader would turn
// a raw one into a line feed).
void CXmlSerializer::WriteEscaped(const char* text) {
    if (!text)
        return;
    for (const char* c = text; *c; ++c) {
        switch (*c) {
        case '&': m_out += "&amp;"; break;
        case '<': m_out += "&lt;"; break;
        case '>': m_out += "&gt;"; break;
        case '"': m_out += "&quot;"; break;
        case '\r': m_out += "&#13;"; break;
        default: m_out += *c; break;
        }
    }
}

// The size is read before the insertion, so the first object gets 1 and 0 stays free to mean no
// number. For a known object emplace changes nothing and finds the old entry.
uint32_t CXmlSerializer::NumberOf(const IObject* object, bool queue) {
    auto it = m_numbers.emplace(object, CNumber{static_cast<uint32_t>(m_numbers.size() + 1), false}).first;
    if (queue && !it->second.queued) {
        it->second.queued = true;
        m_queue.push_back(object);
    }
    return it->second.number;
}

void CXmlSerializer::Flush() {
    if (m_stream && !m_out.empty())
        m_stream->Write(m_out.data(), static_cast<uint32_t>(m_out.size()));
    m_out.clear();
}

}  // namespace QN
