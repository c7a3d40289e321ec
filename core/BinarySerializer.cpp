/*
 * Turns an object or plain structure into one segment of tagged records, driven by its field
 * table. SerializeStruct defines the root's type as number 0, writes the root's values and closes
 * with an end tag. With reference keys, writing a pointer only asks for a key, which may queue the
 * object, and WriteQueuedObjects then drains that queue; in inline mode WriteInlineObject puts the
 * pointed object right where it is met. WriteTypeNumber writes a type's definition ahead of its
 * first use and keeps its member list in m_writeLists for WriteValues. Counters, keys and lists
 * belong to one segment, so ResetWriting must end each one.
 */
#include "core/BinarySerializer.h"

#include "core/BinarySerializerReadState.h"
#include "core/ClassFactory.h"
#include "core/IDManager.h"
#include "core/Log.h"
#include "core/Stream.h"
#include "core/TypeHandler.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace QN {

// The WriteU helpers hand the value's own memory to the stream without swapping bytes, so the
// 32-bit number 1 goes out as 01 00 00 00.
static_assert(std::endian::native == std::endian::little, "stream numbers are written as little-endian bytes");

namespace {

// How many levels the named embedded structures of a table add (a base-class part adds none).
uint32_t EmbeddedDepth(const CFieldInfo* table, uint32_t guard) {
    uint32_t depth = 0;
    // The guard ends the recursion when a table contains itself, directly or through others.
    if (!table || guard > CBinarySerializer::MaxDepth) {
        return depth;
    }
    for (const CFieldInfo* row = table; !row->IsEnd(); ++row) {
        if (row->Kind() == FieldKindEmbedded) {
            // A table with a base part and a named structure that holds another named one gives 2:
            // the inner adds 1, the outer adds 1, the base part 0.
            depth = std::max(depth, EmbeddedDepth(row->subTable, guard + 1) + (row->name ? 1u : 0u));
        }
    }
    return depth;
}

}  // namespace

CBinarySerializer* CBinarySerializer::Create(uint32_t layoutFlag, uint32_t referenceMode) {
    return new CBinarySerializer(layoutFlag, referenceMode);
}

// Out-of-range arguments fall back instead of failing: a layout other than 1 becomes
// self-describing, a mode above 2 becomes inline. In inline mode m_references stays null, so its
// uses must stay behind UsesKeys or a null test.
CBinarySerializer::CBinarySerializer(uint32_t layoutFlag, uint32_t referenceMode)
    : m_layout(layoutFlag == FixedLayout ? FixedLayout : SelfDescribing),
      m_mode(referenceMode <= ReferenceInline ? referenceMode : ReferenceInline) {
    if (m_mode == ReferenceCopies) {
        m_references = std::make_unique<CQNSerializeHardwareMgr>();
    } else if (m_mode == ReferenceNumbered) {
        m_references = std::make_unique<TQNVirtualSerializeMgr<IObject, uint32_t>>();
    }
}

CBinarySerializer::~CBinarySerializer() = default;

void CBinarySerializer::Release() {
    delete this;
}

// A null object or a class without a table leaves the stream untouched, without even an end tag.
void CBinarySerializer::Serialize(IStream* stream, IObject* object) {
    if (!object) {
        return;
    }
    const uint32_t classId = object->GetClassIdentifier();
    if (const CFieldInfo* table = GetClassFactory()->GetMemberDescription(classId)) {
        SerializeStruct(stream, object, table, classId);
    }
}

void CBinarySerializer::SerializeStruct(IStream* stream, const void* data, const CFieldInfo* table, uint32_t) {
    if (!stream || !data || !table) {
        return;
    }
    m_stream = stream;
    // The reader counts the root as the first level: nest no deeper than it reads.
    m_depth = 1;
    // The counter stands at 0 here, so the root gets type number 0, which the reader demands of
    // the first object.
    const uint16_t number = WriteTypeNumber(table, 0, true);
    WriteU16(number);
    if (UsesKeys()) {
        // The root takes key 1 before its members ask for theirs. The cast only supplies an
        // address to key by: WriteQueuedObjects pops this entry first and drops it.
        WriteU32(m_references->GetKey(static_cast<IObject*>(const_cast<void*>(data))));
    }
    // Inline objects met on the way add lists to this map while the reference is in use; std::map
    // leaves references to its elements valid on insertion.
    WriteValues(static_cast<const uint8_t*>(data), m_writeLists[number]);
    if (UsesKeys()) {
        WriteQueuedObjects();
    }
    WriteU16(TagEnd);
    ResetWriting();
}

// Writer and fixed-layout reader both build their lists here, so they agree on the order without
// storing it. Members at offsets 16, 4 and 8 go out as 4, 8, 16, and equal offsets keep their
// table order. Base-class members are sorted in among the others, but the nested list of a named
// structure keeps its table order.
CBinarySerializer::MemberList CBinarySerializer::SortedMemberList(const CFieldInfo* table) {
    MemberList list;
    BuildMemberList(table, list, 0);
    std::stable_sort(list.begin(), list.end(),
                     [](const CDataChunk& a, const CDataChunk& b) { return a.offset < b.offset; });
    return list;
}

void CBinarySerializer::BuildMemberList(const CFieldInfo* table, MemberList& list, uint32_t depth) {
    // The depth limit also stops a table that embeds itself.
    if (!table || depth > MaxDepth) {
        return;
    }
    for (const CFieldInfo* row = table; !row->IsEnd(); ++row) {
        AddMember(*row, list, depth);
    }
}

void CBinarySerializer::AddMember(const CFieldInfo& row, MemberList& list, uint32_t depth) {
    const uint8_t kind = row.Kind();
    if (kind == FieldKindEmbedded && !row.name) {
        // The base-class part: its members belong to this list.
        BuildMemberList(row.subTable, list, depth + 1);
        return;
    }
    if (kind != FieldKindValue && kind != FieldKindEmbedded && kind != FieldKindPointer) {
        return;
    }
    CDataChunk chunk;
    chunk.name = row.name ? row.name : "";
    chunk.kind = kind;
    chunk.offset = row.storedOffset;
    chunk.size = row.storedSize;
    chunk.hasList = row.listHandler != nullptr;
    chunk.hasSubTable = row.subTable != nullptr;
    // The chunk borrows the row, so the field table must stay in place as long as the list is
    // used.
    chunk.row = &row;
    if (kind == FieldKindValue && row.typeHandler) {
        const CFieldTypeHandler& handler = *row.typeHandler;
        // Memory can go out as it is only for a single value whose size in memory equals its
        // stored size. A value with an ID manager qualifies in fixed layout alone; otherwise the
        // handler's Write produces the bytes.
        chunk.raw = !row.listHandler && handler.rawCopyable &&
                    (!handler.GetIDManager || m_layout == FixedLayout) && row.size == row.storedSize;
        if (IsSelfDescribing() && handler.GetIDManager) {
            if (IIDManager* manager = handler.GetIDManager()) {
                // The first request for a manager also queues it, and WriteIDTables then writes
                // its names once per segment. Number 0 is left for members without a manager.
                chunk.idManager = m_idNumbers.GetKey(manager);
            }
        }
    } else if (kind == FieldKindEmbedded) {
        BuildMemberList(row.subTable, chunk.nested, depth + 1);
    }
    list.push_back(std::move(chunk));
}

uint16_t CBinarySerializer::WriteTypeNumber(const CFieldInfo* table, uint32_t classId, bool root) {
    const std::pair<uint32_t, const CFieldInfo*> key(classId, table);
    if (auto found = m_typeNumbers.find(key); !root && found != m_typeNumbers.end()) {
        return found->second;
    }
    // Numbers follow first use: the root is 0, the next new pair of class and table is 1.
    const uint16_t number = m_typeCounter++;
    MemberList list = SortedMemberList(table);
    // The root's type (class id 0) is its alone: an object of its class below it gets a type of its own.
    if (!root) {
        m_typeNumbers[key] = number;
    }
    WriteU16(TagTypeDefinition);
    WriteU16(number);
    WriteU32(classId);
    // In fixed layout the definition ends after the class id, and the reader rebuilds the list
    // from its own table.
    if (IsSelfDescribing()) {
        WriteMemberTable(list);
        WriteIDTables();
    }
    m_writeLists[number] = std::move(list);
    return number;
}

void CBinarySerializer::WriteMemberTable(const MemberList& list) {
    for (const CDataChunk& chunk : list) {
        // An entry is the name with its zero byte and 13 bytes more, so a member named "hp" takes
        // 16 bytes. The table of an embedded structure follows its entry directly.
        m_stream->Write(chunk.name.c_str(), static_cast<uint32_t>(chunk.name.size() + 1));
        WriteU8(chunk.kind);
        WriteU32(chunk.offset);
        WriteU32(chunk.size);
        WriteU8(chunk.hasList ? 1 : 0);
        WriteU8(chunk.hasSubTable ? 1 : 0);
        WriteU16(chunk.idManager);
        if (chunk.kind == FieldKindEmbedded) {
            WriteMemberTable(chunk.nested);
        }
    }
    // ReadName meets these two FF bytes where the next name would start and takes them as the end
    // of the table.
    WriteU16(0xFFFF);
}

void CBinarySerializer::WriteIDTables() {
    uint16_t number = 0;
    // Popping empties the queue, so a later type definition writes only the managers that it is
    // the first to use.
    while (IIDManager* manager = m_idNumbers.PopNext(&number)) {
        WriteU16(TagIDTable);
        WriteU16(number);
        // Id 0 is left out because the reader takes it as no value; with a count of 4, ids 1 to 3
        // are looked up.
        for (uint32_t id = 1; id < manager->GetCount(); ++id) {
            if (const char* name = manager->GetNameByID(id)) {
                m_stream->Write(name, static_cast<uint32_t>(std::strlen(name) + 1));
                WriteU32(id);
            }
        }
        WriteU16(0xFFFF);
    }
}

void CBinarySerializer::WriteValues(const uint8_t* object, const MemberList& list) {
    for (const CDataChunk& chunk : list) {
        if (chunk.CarriesNoValue()) {
            continue;
        }
        if (chunk.hasList) {
            WriteList(object, chunk);
        } else {
            // The offset in memory comes from the row; chunk.offset is the stored one and only
            // serves sorting and the member table. Rows of a base part are used unchanged, so
            // their offsets count from the start of the whole object.
            WriteSingle(chunk, object + chunk.row->offset);
        }
    }
}

void CBinarySerializer::WriteList(const uint8_t* object, const CDataChunk& chunk) {
    const CFieldInfo& row = *chunk.row;
    const CFieldListHandler& handler = *row.listHandler;
    void* container = const_cast<uint8_t*>(object + row.offset);
    int64_t last = static_cast<int64_t>(handler.Size(container)) - 1;
    // The count function answers a last index, not a count. For a container of 5 elements an
    // answer of 1 writes two elements, and 9 is cut to 4.
    if (row.countFunction) {
        // Never more than the container holds, so the stream stays readable.
        last = std::clamp<int64_t>(row.countFunction(object), -1, last);
    }
    // The last index is stored, so three elements give 2 and an empty container gives -1, the
    // bytes FF FF FF FF.
    WriteU32(static_cast<uint32_t>(static_cast<int32_t>(last)));
    void* iterator = handler.CreateIterator(container);
    for (int64_t index = 0; index <= last && handler.Next(iterator); ++index) {
        WriteSingle(chunk, static_cast<const uint8_t*>(handler.Current(iterator)));
    }
    handler.DestroyIterator(iterator);
}

void CBinarySerializer::WriteSingle(const CDataChunk& chunk, const uint8_t* value) {
    const CFieldInfo& row = *chunk.row;
    switch (chunk.kind) {
    case FieldKindValue:
        if (chunk.raw) {
            m_stream->Write(value, row.size);
        } else if (row.typeHandler) {
            row.typeHandler->Write(m_stream, value);
        }
        break;
    case FieldKindEmbedded:
        if (m_depth < MaxDepth) {
            ++m_depth;
            WriteValues(value, chunk.nested);
            --m_depth;
        }
        break;
    case FieldKindPointer: {
        IObject* object = nullptr;
        std::memcpy(&object, value, sizeof(object));
        if (UsesKeys()) {
            // Null is key 0. GetKey queues the object for its own record later, on each request in
            // mode 0 and on the first one in mode 1.
            WriteU32(object ? m_references->GetKey(object) : 0);
        } else {
            WriteInlineObject(object, row);
        }
        break;
    }
    default:
        break;
    }
}

void CBinarySerializer::WriteInlineObject(const IObject* object, const CFieldInfo& row) {
    if (!object) {
        WriteU16(TagNull);
        return;
    }
    const uint32_t classId = row.classIdFunction ? row.classIdFunction(object) : object->GetClassIdentifier();
    const CFieldInfo* table = GetClassFactory()->GetMemberDescription(classId);
    // An object whose structures would nest deeper than the reader goes is cut here, so the data stays readable.
    if (!table || m_depth + 1 + EmbeddedDepth(table, 0) > MaxDepth) {
        // With m_depth at 250, an object whose structures add 5 levels reaches 256 and is still
        // written; one adding 6 ends up here.
        Log("CBinarySerializer: object of class 0x%08X in member %s written as null (%s)!\n", classId,
            row.name ? row.name : "", table ? "nested too deep" : "class has no member description");
        WriteU16(TagNull);
        return;
    }
    const uint16_t number = WriteTypeNumber(table, classId);
    WriteU16(number);
    ++m_depth;
    WriteValues(reinterpret_cast<const uint8_t*>(object), m_writeLists[number]);
    --m_depth;
    // Inline objects carry their own end tag, which ReadInlineObject checks; keyed objects have
    // none.
    WriteU16(TagEnd);
}

void CBinarySerializer::WriteQueuedObjects() {
    uint32_t key = 0;
    m_references->PopNext(&key);  // the root, written already
    // Writing an object may queue more, so the loop runs until nothing reachable is left.
    while (IObject* object = m_references->PopNext(&key)) {
        const uint32_t classId = object->GetClassIdentifier();
        const CFieldInfo* table = GetClassFactory()->GetMemberDescription(classId);
        if (!table) {
            Log("CBinarySerializer: object of class 0x%08X has no member description and is not written!\n",
                classId);
            // Pointers to this object already carry its key; the reader finds no object under it
            // and sets them to null.
            continue;
        }
        const uint16_t number = WriteTypeNumber(table, classId);
        WriteU16(number);
        WriteU32(key);
        WriteValues(reinterpret_cast<const uint8_t*>(object), m_writeLists[number]);
    }
}

// Without this the next segment would number its root's type and key from where this one stopped.
void CBinarySerializer::ResetWriting() {
    m_idNumbers.Reset();
    if (m_references) {
        m_references->Reset();
    }
    m_typeCounter = 0;
    m_typeNumbers.clear();
    m_writeLists.clear();
    m_depth = 0;
    m_stream = nullptr;
}

void CBinarySerializer::WriteU8(uint8_t value) {
    m_stream->Write(&value, 1);
}

void CBinarySerializer::WriteU16(uint16_t value) {
    m_stream->Write(&value, 2);
}

void CBinarySerializer::WriteU32(uint32_t value) {
    m_stream->Write(&value, 4);
}

}  // namespace QN
