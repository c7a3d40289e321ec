/*
 * Reads one segment into existing data and makes the objects it points to. DeserializeStruct sets
 * up a ReadState, ReadSegment loops over the tagged records, and ReadObjectValues, ReadEntry and
 * ReadSingle bring each stored member into the matching row of the current table or skip its
 * bytes. With reference keys, pointer slots hold bare keys during the read, and FixUpPointers
 * turns them into objects or null afterwards, also when the read failed. In inline mode
 * ReadPointer stores the finished object at once. Malformed data ends in Fail, whose exception
 * DeserializeStruct catches and answers with false.
 */
#include "core/BinarySerializer.h"

#include "core/BinarySerializerReadState.h"
#include "core/ClassFactory.h"
#include "core/Exception.h"
#include "core/Log.h"
#include "core/Stream.h"
#include "core/TypeHandler.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace QN {

namespace {

// A key travels in its pointer slot until the fix-up.
void StoreKey(uint8_t* slot, uint32_t key) {
    // The 32-bit key is widened to pointer size and LoadKey narrows it again. Until FixUpPointers
    // has run, such a slot must not be followed or deleted.
    IObject* value = reinterpret_cast<IObject*>(static_cast<uintptr_t>(key));
    std::memcpy(slot, &value, sizeof(value));
}

uint32_t LoadKey(const uint8_t* slot) {
    IObject* value = nullptr;
    std::memcpy(&value, slot, sizeof(value));
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(value));
}

void StoreObject(uint8_t* slot, IObject* object) {
    std::memcpy(slot, &object, sizeof(object));
}

using CDataChunk = CBinarySerializer::CDataChunk;


// The current row a stored member is read into: by name, or in fixed layout the row it was built from.
const CFieldInfo* CurrentRow(const CDataChunk& stored, const CFieldInfo* table, bool selfDescribing) {
    // A stored name that the current table no longer has gives no row, and the caller skips the
    // member.
    return selfDescribing ? FindFieldInfo(table, stored.name.c_str()) : stored.row;
}

// Whether a stored member is read into the row at all (otherwise it is skipped).
bool Fits(const CDataChunk& stored, const CFieldInfo* row) {
    // A container goes only into a container, and its element kind must match, because ReadSingle
    // cannot skip an element already added. Stored IDs are the exception: each is four bytes
    // whatever the row is. A single member of another kind passes here and is skipped by
    // ReadSingle.
    const bool idToValue = stored.kind == FieldKindValue && stored.idManager;
    return row && stored.hasList == (row->listHandler != nullptr) &&
           (!stored.hasList || stored.kind == row->Kind() || idToValue);
}

// The fewest bytes one element of a stored member takes.
uint64_t MinimumBytes(const CDataChunk& stored, bool keys, bool asElement) {
    // ReadListCount multiplies this by the element count to refuse a container before any element
    // is made.
    if (stored.CarriesNoValue()) {
        return 0;
    }
    if (stored.hasList && !asElement) {
        // A container inside a structure takes at least its stored last index.
        return 4;
    }
    switch (stored.kind) {
    case FieldKindValue:
        return 1;
    case FieldKindPointer:
        // A key takes four bytes; an inline null is just its two-byte tag.
        return keys ? 4 : 2;
    case FieldKindEmbedded: {
        // With keys, a structure of one value, one container and one pointer needs 1 + 4 + 4 = 9
        // bytes. A structure without members gives 0, so ReadListCount limits the element count
        // separately.
        uint64_t sum = 0;
        for (const auto& nested : stored.nested) {
            sum += MinimumBytes(nested, keys, false);
        }
        return sum;
    }
    default:
        return 1;
    }
}

// Whether the table is a registered class's: data read by it is an object of that class.
bool IsClassTable(const CFieldInfo* table) {
    // The list of classes is reached through CClassFactory, so under any other factory the answer
    // is false. Tables are compared by address, not by content.
    const auto* factory = dynamic_cast<const CClassFactory*>(GetClassFactory());
    if (!factory || !table) {
        return false;
    }
    return std::any_of(factory->Classes().begin(), factory->Classes().end(),
                       [table](const auto& entry) { return entry.second.fieldTable == table; });
}

// The root's key and the keys of read objects it reaches over `edges` (owner key to the keys it holds).
std::set<uint32_t> ReachableKeys(const std::map<uint32_t, std::vector<uint32_t>>& edges, uint32_t root,
                                 const std::map<uint32_t, IObject*>& objects) {
    // With edges 1 to 2 and 3, 2 to 3, and 4 to 5, root 1 gives 1, 2 and 3; 4 and 5 stay out
    // although 4 points to 5.
    std::set<uint32_t> live{root};
    std::vector<uint32_t> open{root};
    while (!open.empty()) {
        const auto found = edges.find(open.back());
        open.pop_back();
        if (found == edges.end()) {
            continue;
        }
        for (const uint32_t key : found->second) {
            // Keys without a read object are ignored. A key is opened only when newly inserted, so
            // cycles, possible in mode 1, come to an end.
            if (objects.count(key) && live.insert(key).second) {
                open.push_back(key);
            }
        }
    }
    return live;
}

// Visits the pointer slots that reading gave a key, inside containers, the
// way ReadEntry and ReadSingle decide what they read.
template <class Visit>
void VisitContainer(const CDataChunk& stored, const CFieldInfo& row, void* container, bool selfDescribing,
                    Visit& visit);

// The tests must stay in step with ReadEntry and ReadSingle. A slot visited here without having
// been given a key would have its pointer taken for one, and a slot missed here would keep a key
// as if it were an address.
template <class Visit>
void VisitStruct(const CBinarySerializer::MemberList& members, const CFieldInfo* table, uint8_t* base,
                 bool selfDescribing, Visit& visit) {
    for (const CDataChunk& stored : members) {
        if (stored.CarriesNoValue()) {
            continue;
        }
        const CFieldInfo* row = CurrentRow(stored, table, selfDescribing);
        if (!Fits(stored, row)) {
            continue;
        }
        uint8_t* value = base + row->offset;
        if (stored.hasList) {
            VisitContainer(stored, *row, value, selfDescribing, visit);
        } else if (stored.kind == FieldKindPointer && row->Kind() == FieldKindPointer) {
            visit(value);
        } else if (stored.kind == FieldKindEmbedded && row->Kind() == FieldKindEmbedded) {
            VisitStruct(stored.nested, row->subTable, value, selfDescribing, visit);
        }
    }
}

template <class Visit>
void VisitContainer(const CDataChunk& stored, const CFieldInfo& row, void* container, bool selfDescribing,
                    Visit& visit) {
    // Containers of plain values or stored IDs hold no pointer slots, so there is nothing to walk.
    if (stored.kind != row.Kind() || (stored.kind != FieldKindPointer && stored.kind != FieldKindEmbedded)) {
        return;
    }
    const CFieldListHandler& handler = *row.listHandler;
    void* iterator = handler.CreateIterator(container);
    while (handler.Next(iterator)) {
        uint8_t* element = static_cast<uint8_t*>(handler.Current(iterator));
        if (stored.kind == FieldKindPointer) {
            visit(element);
        } else {
            VisitStruct(stored.nested, row.subTable, element, selfDescribing, visit);
        }
    }
    handler.DestroyIterator(iterator);
}

}  // namespace

bool CBinarySerializer::Deserialize(IStream* stream, IObject* object) {
    if (!object) {
        return false;
    }
    const CFieldInfo* table = GetClassFactory()->GetMemberDescription(object->GetClassIdentifier());
    if (!table) {
        return false;
    }
    // The state is made here so that DeserializeStruct finds one already holding the root as an
    // IObject; it makes its own only when none exists.
    m_read = std::make_unique<ReadState>();
    m_read->rootObject = object;
    return DeserializeStruct(stream, object, table);
}

bool CBinarySerializer::DeserializeStruct(IStream* stream, void* data, const CFieldInfo* table) {
    if (!m_read) {
        m_read = std::make_unique<ReadState>();
        m_read->rootData = data;
    }
    m_lastError.clear();
    bool read = false;
    if (stream && data && table) {
        m_stream = stream;
        m_read->rootTable = table;
        // The budget is shared by all containers of the read: 1000 bytes left allow 1000 elements
        // in total, and very large streams are capped at 16777216.
        m_read->elementsLeft = std::min<uint64_t>(BytesLeft(*stream), MaxElementsPerRead);
        try {
            ReadSegment(data, table);
            read = true;
        } catch (const CException& exception) {
            // Fail has logged it; an exception of a type handler is logged here.
            if (m_lastError.empty()) {
                // Fail sets m_lastError before it throws, so an empty one means that the exception
                // came from elsewhere.
                char message[512] = {};
                exception.GetMessage(message, sizeof(message));
                m_lastError = message;
                if (m_logFailures)
                    Log("CBinarySerializer: %s!\n", message);
            }
        }
    } else {
        m_lastError = "nothing to read";
    }
    // This runs after a failure too, since slots may already hold keys. It must come before
    // ResetReading, because the recorded containers point into the member lists kept in m_types.
    FixUpPointers();
    ResetReading();
    return read;
}

void CBinarySerializer::ReadSegment(void* data, const CFieldInfo* table) {
    for (;;) {
        const uint16_t tag = ReadU16();
        switch (tag) {
        case TagEnd:
            return;
        case TagTypeDefinition:
            ReadTypeDefinition();
            break;
        case TagIDTable:
            ReadIDTable();
            break;
        case TagNull:
            Fail("null object outside a pointer");
        default:
            // Values that are no tag are type numbers. The first such record must be the root with
            // type 0; later ones are allowed only with keys, as inline objects sit inside their
            // owners.
            if (!m_read->rootRead) {
                if (tag != 0) {
                    Fail("the first object is of type %u, not the root's type 0", tag);
                }
                m_read->rootRead = true;
                const StoredType& type = FindType(0);
                if (UsesKeys()) {
                    // The root's key is set before its members are read, because CheckCopyKey
                    // compares their keys with it and the slots are recorded under it.
                    m_read->rootKey = ReadU32();
                    m_read->hasRootKey = true;
                    m_read->currentKey = m_read->rootKey;
                }
                ReadObjectValues(static_cast<uint8_t*>(data), table, type);
            } else if (UsesKeys()) {
                ReadKeyedObject(tag);
            } else {
                Fail("a second object record after the root");
            }
            break;
        }
    }
}

void CBinarySerializer::ReadTypeDefinition() {
    const uint16_t number = ReadU16();
    const uint32_t classId = ReadU32();
    if (number > MaxTypeNumber) {
        Fail("type number %u is out of range", number);
    }
    // Refusing a second definition also keeps a type unchanged while an object is being read by
    // it.
    if (m_types.count(number)) {
        Fail("type %u is defined twice", number);
    }
    // Type 0 is the caller's own structure and is written with class id 0, so the filter is not
    // asked about it.
    if (number != 0) {
        CheckClassAdmitted(classId);
    }
    StoredType type;
    type.classId = classId;
    if (IsSelfDescribing()) {
        ReadMemberTable(type.members, 0);
    } else {
        // Class id 0 names no class for the root, so its table is the one the caller passed.
        type.table = number == 0 ? m_read->rootTable : GetClassFactory()->GetMemberDescription(classId);
        if (!type.table) {
            Fail("unknown class id 0x%08X for type %u", classId, number);
        }
        type.members = SortedMemberList(type.table);
    }
    m_types.emplace(number, std::move(type));
}

void CBinarySerializer::ReadMemberTable(MemberList& list, uint32_t depth) {
    if (depth > MaxDepth) {
        Fail("member tables nested deeper than %u", MaxDepth);
    }
    std::string name;
    std::set<std::string> names;
    while (ReadName(name, false)) {
        // A second listing would fill the member by another layout than the fix-up walks it by.
        if (!name.empty() && !names.insert(name).second) {
            Fail("member %s is listed twice in a stored table", name.c_str());
        }
        CDataChunk chunk;
        chunk.name = name;
        chunk.kind = ReadU8();
        chunk.offset = ReadU32();
        chunk.size = ReadU32();
        chunk.hasList = ReadU8() != 0;
        chunk.hasSubTable = ReadU8() != 0;
        chunk.idManager = ReadU16();
        if (chunk.kind == FieldKindEmbedded) {
            ReadMemberTable(chunk.nested, depth + 1);
        }
        list.push_back(std::move(chunk));
    }
}

void CBinarySerializer::ReadIDTable() {
    const uint16_t number = ReadU16();
    if (m_idNames.count(number)) {
        Fail("ID-name table %u is given twice", number);
    }
    // The entry is made even if no name follows, so a second table of the same number is refused
    // in that case too.
    std::map<uint32_t, std::string>& names = m_idNames[number];
    std::string name;
    while (ReadName(name, true)) {
        const uint32_t id = ReadU32();
        names.emplace(id, name);  // the first name of an id stays
    }
}

// In a member table a leading zero byte is an empty name; in an ID table such bytes are passed
// over. A single FF is an ordinary first character: the bytes FF 41 00 give a name of two
// characters, while FF FF ends the table.
bool CBinarySerializer::ReadName(std::string& name, bool skipZeros) {
    name.clear();
    uint8_t byte = ReadU8();
    while (skipZeros && byte == 0) {
        byte = ReadU8();
    }
    if (byte == 0xFF) {
        const uint8_t next = ReadU8();
        if (next == 0xFF) {
            return false;  // the end of the table
        }
        name.push_back(static_cast<char>(byte));
        byte = next;
    }
    while (byte != 0) {
        // The test comes before the append, so 99 characters are accepted and the hundredth fails.
        if (name.size() >= MaxNameLength) {
            Fail("a stored name is longer than %u characters", MaxNameLength);
        }
        name.push_back(static_cast<char>(byte));
        byte = ReadU8();
    }
    return true;
}

// Callers keep the reference while nested objects define further types; insertion into a std::map
// does not move it.
const CBinarySerializer::StoredType& CBinarySerializer::FindType(uint16_t number) {
    const auto found = m_types.find(number);
    if (found == m_types.end()) {
        Fail("type %u is not defined", number);
    }
    return found->second;
}

void CBinarySerializer::ReadObjectValues(uint8_t* object, const CFieldInfo* table, const StoredType& type) {
    // In fixed layout the stored rows carry offsets of the table they were built from, so they may
    // only be applied to an object of that same table.
    if (!IsSelfDescribing() && type.table != table) {
        Fail("type of class 0x%08X does not fit the object read", type.classId);
    }
    // The root counts as level 1, as in the writer. A failure leaves the counter raised, and
    // ResetReading sets it back.
    if (++m_depth > MaxDepth) {
        Fail("objects nested deeper than %u", MaxDepth);
    }
    for (const CDataChunk& stored : type.members) {
        ReadEntry(stored, object, table);
    }
    --m_depth;
}

void CBinarySerializer::ReadEntry(const CDataChunk& stored, uint8_t* object, const CFieldInfo* table, bool nested) {
    if (stored.CarriesNoValue()) {
        return;
    }
    const CFieldInfo* row = CurrentRow(stored, table, IsSelfDescribing());
    if (!Fits(stored, row)) {
        if (nested && !row) {
            LogWrite("CBinarySerializer::DeserializeSingle: Cannot load Description - Undefined Behavior!\n");
        } else {
            LogSkip();
        }
        // The bytes must be consumed even when the value is not wanted, or the next member would
        // be read from the wrong position.
        SkipEntry(stored);
    } else if (stored.hasList) {
        ReadList(stored, *row, object + row->offset);
    } else {
        ReadSingle(stored, *row, object + row->offset, false);
    }
}

void CBinarySerializer::ReadList(const CDataChunk& stored, const CFieldInfo& row, uint8_t* container) {
    // The count has been checked against the remaining data before the first element is added.
    const uint32_t count = ReadListCount(stored);
    const CFieldListHandler& handler = *row.listHandler;
    // Only outermost containers are recorded: containers inside elements may move while the outer
    // one grows, and the fix-up finds them by walking from outside. Recording comes before the
    // elements are read, so a failure halfway still leaves the container known to the fix-up.
    if (UsesKeys() && m_read->elementDepth == 0 &&
        !m_read->keyLists.emplace(container, ReadState::KeyList{&stored, &row, m_read->currentKey}).second) {
        Fail("container %s is read twice", stored.name.c_str());
    }
    ++m_read->elementDepth;
    for (uint32_t index = 0; index < count; ++index) {
        void* element = handler.AddElement(container);
        if (!element) {
            Fail("container %s takes no element", stored.name.c_str());
        }
        ReadSingle(stored, row, static_cast<uint8_t*>(element), true);
        // Called once the element is filled, so the handler sees the value just read.
        if (handler.AfterAdd) {
            handler.AfterAdd(container);
        }
    }
    --m_read->elementDepth;
}

void CBinarySerializer::ReadSingle(const CDataChunk& stored, const CFieldInfo& row, uint8_t* value, bool inList) {
    // Tested before the kinds are compared, because a stored ID is four bytes whatever the row has
    // become.
    if (stored.kind == FieldKindValue && stored.idManager) {
        ReadStoredID(stored, row, value);
        return;
    }
    if (stored.kind != row.Kind() || (stored.kind == FieldKindValue && !row.typeHandler)) {
        // The element has already been added to the container, so skipping its bytes would leave
        // it there unfilled.
        if (inList) {
            Fail("elements of container %s cannot be read", stored.name.c_str());
        }
        LogSkip();
        SkipSingle(stored);
        return;
    }
    switch (stored.kind) {
    case FieldKindValue: {
        const CFieldTypeHandler& handler = *row.typeHandler;
        // A raw value is read only at its stored size; a text or vector form carries its own length.
        const bool sizeFits = handler.rawCopyable ? row.storedSize == stored.size : row.storedSize >= stored.size;
        // A raw member stored with 4 bytes is skipped when the row now says 8, while one that is
        // not raw is read, as 8 is enough for 4. Elements of containers are not held to this test.
        if (!inList && !sizeFits) {
            LogSkip();
            SkipSingle(stored);
            return;
        }
        handler.Read(value, m_stream);
        break;
    }
    case FieldKindEmbedded:
        if (++m_depth > MaxDepth) {
            Fail("structures nested deeper than %u", MaxDepth);
        }
        for (const CDataChunk& nested : stored.nested) {
            // The structure's own table is used from here on, so names are looked up among its
            // members and offsets count from its start.
            ReadEntry(nested, value, row.subTable, true);
        }
        --m_depth;
        break;
    case FieldKindPointer:
        ReadPointer(value);
        break;
    default:
        Fail("member %s has the unknown kind %u", stored.name.c_str(), stored.kind);
    }
}

void CBinarySerializer::ReadPointer(uint8_t* slot) {
    if (UsesKeys()) {
        const uint32_t key = ReadU32();
        // The check precedes StoreKey, so a refused key does not reach the slot.
        CheckCopyKey(key);
        // An element's address may change while its container grows, so its slot is left to the
        // walk over the recorded container.
        if (m_read->elementDepth == 0) {
            m_read->keySlots[slot] = m_read->currentKey;
        }
        StoreKey(slot, key);
        return;
    }
    // The object is read completely before the slot is touched; a failure inside it leaves the
    // slot as it was.
    IObject* object = ReadInlineObject();
    if (m_read->elementDepth == 0 && !m_read->inlineSlots.insert(slot).second) {
        // Read twice in this segment: the first object was ours. (Elements are
        // fresh each, and their addresses may be taken again as a container grows.)
        IObject* previous = nullptr;
        std::memcpy(&previous, slot, sizeof(previous));
        delete previous;
    }
    StoreObject(slot, object);
}

void CBinarySerializer::ReadStoredID(const CDataChunk& stored, const CFieldInfo& row, uint8_t* value) {
    const uint32_t id = ReadU32();
    // Id 0 leaves the value in the structure as it is. The four bytes are consumed in every case,
    // also when the row cannot take the ID.
    if (id == 0) {
        return;
    }
    if (row.Kind() != FieldKindValue || !row.typeHandler) {
        LogSkip();
        return;
    }
    // The name carries the value, not the number, so the same name may have another id in the
    // reading program. An id missing from the stored tables hands FromText an empty name.
    const char* name = "";
    if (const auto table = m_idNames.find(stored.idManager); table != m_idNames.end()) {
        if (const auto entry = table->second.find(id); entry != table->second.end()) {
            name = entry->second.c_str();
        }
    }
    row.typeHandler->FromText(value, name);
}

IObject* CBinarySerializer::ReadInlineObject() {
    // Definitions and ID tables written just ahead of the object are taken in first, until a null
    // tag or a type number arrives.
    for (;;) {
        const uint16_t tag = ReadU16();
        switch (tag) {
        case TagTypeDefinition:
            ReadTypeDefinition();
            continue;
        case TagIDTable:
            ReadIDTable();
            continue;
        case TagNull:
            return nullptr;
        case TagEnd:
            Fail("an end tag where an object was expected");
        case 0:
            Fail("an object of the root's type inside the segment");
        default:
            break;
        }
        const StoredType& type = FindType(tag);
        const CFieldInfo* table = nullptr;
        // The local owner deletes the half-read object if reading its members throws.
        std::unique_ptr<IObject> object = CreateStoredObject(type, table);
        ReadObjectValues(reinterpret_cast<uint8_t*>(object.get()), table, type);
        if (ReadU16() != TagEnd) {
            Fail("object of class 0x%08X does not end where its members end", type.classId);
        }
        return object.release();
    }
}

void CBinarySerializer::ReadKeyedObject(uint16_t number) {
    if (number == 0) {
        Fail("a second object of the root's type");
    }
    const StoredType& type = FindType(number);
    const CFieldInfo* table = nullptr;
    std::unique_ptr<IObject> object = CreateStoredObject(type, table);
    const uint32_t key = ReadU32();
    // Checked while the local owner still holds the object, so a bad key destroys it. The root's
    // key is refused as well, since the root has been read already.
    if (key == 0 || m_read->objects.count(key) || (m_read->hasRootKey && key == m_read->rootKey)) {
        Fail("object key %u is null or given twice", key);
    }
    IObject* registered = object.release();
    // From here the map answers for the object: FixUpPointers either leaves it to the slots that
    // reach it or deletes it, also when reading its values fails.
    m_read->objects.emplace(key, registered);
    m_read->currentKey = key;
    ReadObjectValues(reinterpret_cast<uint8_t*>(registered), table, type);
}

std::unique_ptr<IObject> CBinarySerializer::CreateStoredObject(const StoredType& type, const CFieldInfo*& table) {
    // Asked before the factory, so no object of a refused class is constructed.
    CheckClassAdmitted(type.classId);
    IClassFactory* factory = GetClassFactory();
    table = factory->GetMemberDescription(type.classId);
    std::unique_ptr<IObject> object(table ? factory->CreateObject(type.classId) : nullptr);
    if (!object) {
        Fail("unknown class id 0x%08X", type.classId);
    }
    return object;
}

void CBinarySerializer::CheckClassAdmitted(uint32_t classId) {
    if (m_classFilter && !m_classFilter(classId)) {
        Fail("class 0x%08X is not admitted here", classId);
    }
}

void CBinarySerializer::CheckCopyKey(uint32_t key) {
    // Mode 0 writes a copy per pointer, numbered after its owner, so the objects read
    // form a tree: each key is taken by one pointer and never by one of its own.
    if (m_mode != ReferenceCopies || key == 0) {
        return;
    }
    // A root with key 1 holds 2 and 3, and object 2 may then hold 4. Key 2 inside object 3 fails
    // because it is not above 3, and a second pointer with key 3 fails because it is taken.
    if (key <= m_read->currentKey || !m_read->copyKeys.insert(key).second) {
        Fail("object key %u is taken twice or by an object of its own", key);
    }
}

void CBinarySerializer::SkipEntry(const CDataChunk& stored) {
    if (stored.CarriesNoValue()) {
        return;
    }
    if (!stored.hasList) {
        SkipSingle(stored);
        return;
    }
    const uint32_t count = ReadListCount(stored);
    // An empty container passes, as there is nothing to skip, and IDs pass because each is known
    // to take four bytes.
    if (stored.kind == FieldKindValue && !stored.idManager && count) {
        Fail("container %s cannot be skipped", stored.name.c_str());  // its elements' size is not stored
    }
    for (uint32_t index = 0; index < count; ++index) {
        SkipSingle(stored);
    }
}

void CBinarySerializer::SkipSingle(const CDataChunk& stored) {
    switch (stored.kind) {
    case FieldKindValue:
        Skip(stored.idManager ? 4 : stored.size);
        break;
    case FieldKindEmbedded:
        if (++m_depth > MaxDepth) {
            Fail("structures nested deeper than %u", MaxDepth);
        }
        for (const CDataChunk& nested : stored.nested) {
            SkipEntry(nested);
        }
        --m_depth;
        break;
    case FieldKindPointer:
        if (UsesKeys()) {
            // The object itself comes later as a record of its own; if no other slot reaches it,
            // FixUpPointers deletes it.
            Skip(4);
        } else {
            // An inline object has no stored length, so it is read in full to find its end and
            // then dropped. Types defined inside it stay in m_types, where later objects may need
            // them.
            delete ReadInlineObject();
        }
        break;
    default:
        Fail("member %s has the unknown kind %u", stored.name.c_str(), stored.kind);
    }
}

uint32_t CBinarySerializer::ReadListCount(const CDataChunk& stored) {
    // The stored number is the last index: 2 means three elements, and FF FF FF FF is -1, an empty
    // container.
    const int32_t last = static_cast<int32_t>(ReadU32());
    if (last < -1) {
        Fail("container %s has the last index %d", stored.name.c_str(), last);
    }
    // The sum is made in 64 bits because the largest 32-bit index plus one would overflow.
    const uint32_t count = static_cast<uint32_t>(static_cast<int64_t>(last) + 1);
    // With keys, 1000 pointers need 4000 bytes; fewer left in the stream fail the read before an
    // element is made.
    const uint64_t bytes = MinimumBytes(stored, UsesKeys(), true) * count;
    // Every element counts one byte at least against the read, also one that carries none.
    if (count > MaxListElements || bytes > BytesLeft(*m_stream) || count > m_read->elementsLeft) {
        Fail("container %s of %u elements is longer than the data", stored.name.c_str(), count);
    }
    m_read->elementsLeft -= count;
    return count;
}

void CBinarySerializer::LogSkip() {
    LogWrite("CBinarySerializer: Skipping Deserialization Member!\n");
}

void CBinarySerializer::FixUpPointers() {
    // An inline read records nothing in these maps, so it ends here.
    if (!m_read || (m_read->keySlots.empty() && m_read->keyLists.empty() && m_read->objects.empty())) {
        return;
    }
    ReadState& read = *m_read;
    auto walkList = [&](void* container, const ReadState::KeyList& list, auto&& visit) {
        VisitContainer(*list.stored, *list.row, container, IsSelfDescribing(), visit);
    };
    // The objects the root reaches live; the others belong to nobody.
    std::map<uint32_t, std::vector<uint32_t>> edges;
    // All keys are collected before any slot is rewritten, since the second pass overwrites them
    // with addresses.
    for (const auto& [slot, owner] : read.keySlots) {
        edges[owner].push_back(LoadKey(slot));
    }
    for (const auto& [container, list] : read.keyLists) {
        walkList(container, list, [&, owner = list.owner](uint8_t* slot) { edges[owner].push_back(LoadKey(slot)); });
    }
    // If the read failed before the root's key was known, nothing is live, and objects and slots
    // are treated accordingly.
    const std::set<uint32_t> live =
        read.hasRootKey ? ReachableKeys(edges, read.rootKey, read.objects) : std::set<uint32_t>{};
    auto resolve = [&](uint32_t owner, uint32_t key) -> IObject* {
        // Slots of an object that is not live become null even when their key names a live one, so
        // its destruction cannot reach an object still in use.
        if (!live.count(owner) || key == 0) {
            return nullptr;
        }
        if (read.hasRootKey && key == read.rootKey) {
            return RootAsObject();
        }
        const auto found = read.objects.find(key);
        // A key whose object was not written, or not reached before a failure, becomes null.
        return found != read.objects.end() ? found->second : nullptr;
    };
    for (const auto& [slot, owner] : read.keySlots) {
        StoreObject(slot, resolve(owner, LoadKey(slot)));
    }
    for (const auto& [container, list] : read.keyLists) {
        walkList(container, list,
                 [&, owner = list.owner](uint8_t* slot) { StoreObject(slot, resolve(owner, LoadKey(slot))); });
    }
    // Their pointers are null now, so destroying them touches nothing that lives.
    for (const auto& [key, object] : read.objects) {
        // Deleting waits until every slot has been rewritten; before that, slots of these objects
        // still hold raw keys.
        if (!live.count(key)) {
            delete object;
        }
    }
}

IObject* CBinarySerializer::RootAsObject() {
    ReadState& read = *m_read;
    // A structure read by a class's table is an object of that class, as the writer keyed it;
    // a plain structure is no object, and a pointer to it stays null.
    if (!read.rootObject && read.rootData && IsClassTable(read.rootTable)) {
        read.rootObject = static_cast<IObject*>(read.rootData);
    }
    // Cleared after the first call, so the search through the classes runs at most once per read
    // and later calls return the same answer.
    read.rootData = nullptr;
    return read.rootObject;
}

void CBinarySerializer::ResetReading() {
    m_types.clear();
    m_idNames.clear();
    m_read.reset();
    // Needed after a failure, where the exception skipped the matching decrements.
    m_depth = 0;
    m_stream = nullptr;
}

void CBinarySerializer::Fail(const char* format, ...) {
    char message[512];
    va_list arguments;
    va_start(arguments, format);
    // Longer messages are cut to 511 characters and stay terminated.
    std::vsnprintf(message, sizeof(message), format, arguments);
    va_end(arguments);
    const char* name = m_stream ? m_stream->GetName() : nullptr;
    char text[1024];
    std::snprintf(text, sizeof(text), "%s (stream: %s, position %u)", message, name ? name : "<NULL>",
                  m_stream ? m_stream->GetPosition() : 0u);
    // Set before the throw even when logging is off, so the catch in DeserializeStruct keeps this
    // text.
    m_lastError = text;
    if (m_logFailures)
        Log("CBinarySerializer: %s!\n", text);
    throw CMessageException(text);
}

void CBinarySerializer::ReadExactly(void* buffer, uint32_t count) {
    // A short read is an error at once, so no caller goes on with a partly filled number.
    if (m_stream->Read(buffer, count) != count) {
        Fail("the data ends early");
    }
}

uint8_t CBinarySerializer::ReadU8() {
    uint8_t value = 0;
    ReadExactly(&value, 1);
    return value;
}

uint16_t CBinarySerializer::ReadU16() {
    uint16_t value = 0;
    ReadExactly(&value, 2);
    return value;
}

uint32_t CBinarySerializer::ReadU32() {
    uint32_t value = 0;
    ReadExactly(&value, 4);
    return value;
}

void CBinarySerializer::Skip(uint32_t count) {
    // Checked before the cast below, so a stored size such as 0xFFFFFFFF is refused in a shorter
    // stream instead of becoming -1.
    if (count > BytesLeft(*m_stream)) {
        Fail("a skipped member of %u bytes is longer than the data", count);
    }
    m_stream->Seek(static_cast<int32_t>(count), 1);
}

}  // namespace QN
