#pragma once

#include "core/BinarySerializerMgr.h"
#include "core/FieldTable.h"
#include "core/Object.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace QN {

class IStream;
class IIDManager;

// Writes an object or plain structure, as its field table describes it, into a
// stream as one segment, and reads it back. Pointed objects travel with it,
// named by class id and made by the class factory on reading. A segment is
// self-contained: every type, ID-name table and reference key is numbered
// from scratch in each one.
//
// In reference mode 0 the objects read form a tree (each one taken by one
// pointer, no cycles), so owning pointers are safe. Mode 1 shares objects as
// the data says: use it only where the classes' pointers own nothing.
// In modes 0 and 1 pointers are set once the segment is read; containers are
// walked again then, so they may move their elements while they grow.
//
// Reading is bounded by the bytes present and its work by them: every
// container element counts one byte at least, a read makes at most
// MaxElementsPerRead of them, a stored member table names each member once.
// A malformed or truncated segment logs one line naming the stream ("...
// (stream: <name>, position <n>)"), which GetLastError answers too, and makes
// the read answer false. Whatever was read up to there stays in the data;
// pointer slots hold objects or null, never a key from the stream.
// Ownership: the objects a read makes belong to the pointer slots of the data
// that reach them (in mode 1 several slots may share one); the ones the data
// does not reach are deleted by the read. A pointer back to the root is the
// root itself, through Deserialize and through DeserializeStruct with a
// registered class's table alike; into a plain structure it reads as null.
class IBinarySerializer {
public:
    // Layout flags.
    static constexpr uint32_t SelfDescribing = 0;  // member tables and ID-name tables are written
    static constexpr uint32_t FixedLayout = 1;     // neither is written; the reader uses its own tables
    // Reference modes.
    static constexpr uint32_t ReferenceCopies = 0;   // one copy per pointer, keys count from 1
    static constexpr uint32_t ReferenceNumbered = 1;  // one copy per object, keys count from 1
    static constexpr uint32_t ReferenceInline = 2;    // pointed objects are written where they are met

    virtual ~IBinarySerializer() = default;
    // Destroys the serializer.
    virtual void Release() = 0;
    // Reads a segment into an existing object by its class's table; false for a
    // null object, a class without a table or a malformed segment.
    virtual bool Deserialize(IStream* stream, IObject* object) = 0;
    // Writes the object by its class's table; nothing for a null object or a class without a table.
    virtual void Serialize(IStream* stream, IObject* object) = 0;
    // Reads one segment into the structure at `data`; false when it is malformed.
    virtual bool DeserializeStruct(IStream* stream, void* data, const CFieldInfo* table) = 0;
    // Writes one segment; `classId` is not written (the root type always has class id 0).
    virtual void SerializeStruct(IStream* stream, const void* data, const CFieldInfo* table, uint32_t classId) = 0;
};

// The binary object stream: tagged records of type definitions, ID-name
// tables and objects, ended by TagEnd.
class CBinarySerializer : public IBinarySerializer {
public:
    // Deepest nesting of embedded structures and inline objects a segment may hold.
    static constexpr uint32_t MaxDepth = 256;
    // Most elements one stored container may have.
    static constexpr uint32_t MaxListElements = 1u << 24;
    // Most container elements one read makes; besides, each counts one byte of the data at least.
    static constexpr uint32_t MaxElementsPerRead = 1u << 24;
    // Longest name in a stored member table or ID-name table.
    static constexpr uint32_t MaxNameLength = 99;
    // Type numbers are below the record tags.
    static constexpr uint16_t MaxTypeNumber = 0xFDFE;

    // Record tags.
    static constexpr uint16_t TagTypeDefinition = 0xFFFF;
    static constexpr uint16_t TagIDTable = 0xFEFF;
    static constexpr uint16_t TagEnd = 0xFDFF;
    static constexpr uint16_t TagNull = 0xFEFE;

    // One entry of a member list: a member as written into, or read from, a
    // stored member table. Offsets and sizes are the stored format's.
    struct CDataChunk {
        std::string name;
        uint8_t kind = 0;
        uint32_t offset = 0;            // the stored offset
        uint32_t size = 0;              // the stored size
        bool hasList = false;
        bool hasSubTable = false;
        uint16_t idManager = 0;         // 0: none
        bool raw = false;               // writing: the member's memory bytes are its stream form
        const CFieldInfo* row = nullptr;  // writing, and reading in fixed layout
        std::vector<CDataChunk> nested;   // a named kind 3 member's own list

        // A value or pointer member described by a sub-table: it is listed, but carries no value.
        bool CarriesNoValue() const {
            return (kind == FieldKindValue || kind == FieldKindPointer) && hasSubTable;
        }
    };
    using MemberList = std::vector<CDataChunk>;

    // A new serializer, ended by the caller with Release; layout 0 or 1, reference mode 0, 1 or 2.
    static CBinarySerializer* Create(uint32_t layoutFlag, uint32_t referenceMode);

    ~CBinarySerializer() override;
    void Release() override;
    bool Deserialize(IStream* stream, IObject* object) override;
    void Serialize(IStream* stream, IObject* object) override;
    bool DeserializeStruct(IStream* stream, void* data, const CFieldInfo* table) override;
    void SerializeStruct(IStream* stream, const void* data, const CFieldInfo* table, uint32_t classId) override;

    // Decides which classes a read may name (the root structure aside); a
    // refused class fails the read before any object of it is made. Empty
    // (the default): every class the factory knows.
    using ClassFilter = std::function<bool(uint32_t classId)>;
    void SetClassFilter(ClassFilter filter) { m_classFilter = std::move(filter); }
    // Off: a failed read logs nothing and GetLastError alone tells why, for a
    // caller that logs the failures of untrusted senders in its own way.
    void SetLogFailures(bool log) { m_logFailures = log; }

    uint32_t GetLayoutFlag() const { return m_layout; }
    uint32_t GetReferenceMode() const { return m_mode; }
    // The reason the last read failed; empty after a good read.
    const std::string& GetLastError() const { return m_lastError; }

private:
    struct StoredType {
        uint32_t classId = 0;
        const CFieldInfo* table = nullptr;  // fixed layout: the table the list was built from
        MemberList members;
    };
    struct ReadState;

    CBinarySerializer(uint32_t layoutFlag, uint32_t referenceMode);

    bool IsSelfDescribing() const { return m_layout == SelfDescribing; }
    bool UsesKeys() const { return m_mode != ReferenceInline; }

    // Building member lists.
    // The table's members in the order of their stored offsets.
    MemberList SortedMemberList(const CFieldInfo* table);
    void BuildMemberList(const CFieldInfo* table, MemberList& list, uint32_t depth);
    void AddMember(const CFieldInfo& row, MemberList& list, uint32_t depth);

    // Writing.
    // The type number of the table, with its definition written when new; the root's is never shared.
    uint16_t WriteTypeNumber(const CFieldInfo* table, uint32_t classId, bool root = false);
    void WriteMemberTable(const MemberList& list);
    void WriteIDTables();
    void WriteValues(const uint8_t* object, const MemberList& list);
    void WriteList(const uint8_t* object, const CDataChunk& chunk);
    void WriteSingle(const CDataChunk& chunk, const uint8_t* value);
    void WriteInlineObject(const IObject* object, const CFieldInfo& row);
    void WriteQueuedObjects();
    void ResetWriting();

    // Reading (BinarySerializerRead.cpp).
    void ReadSegment(void* data, const CFieldInfo* table);
    void ReadTypeDefinition();
    void ReadMemberTable(MemberList& list, uint32_t depth);
    void ReadIDTable();
    // Reads a name ending in a zero byte; false at the two bytes FF FF that end a table.
    bool ReadName(std::string& name, bool skipZeros);
    const StoredType& FindType(uint16_t number);
    void ReadObjectValues(uint8_t* object, const CFieldInfo* table, const StoredType& type);
    // `nested`: the entry belongs to an embedded structure's stored list.
    void ReadEntry(const CDataChunk& stored, uint8_t* object, const CFieldInfo* table, bool nested = false);
    void ReadList(const CDataChunk& stored, const CFieldInfo& row, uint8_t* container);
    void ReadSingle(const CDataChunk& stored, const CFieldInfo& row, uint8_t* value, bool inList);
    void ReadStoredID(const CDataChunk& stored, const CFieldInfo& row, uint8_t* value);
    // A key (modes 0 and 1) or an inline object (mode 2) into a pointer slot.
    void ReadPointer(uint8_t* slot);
    IObject* ReadInlineObject();
    void ReadKeyedObject(uint16_t number);
    // A new object of the type's class, with the class's table; fails for an unknown class.
    std::unique_ptr<IObject> CreateStoredObject(const StoredType& type, const CFieldInfo*& table);
    // Fails the read when the class filter refuses the class.
    void CheckClassAdmitted(uint32_t classId);
    void CheckCopyKey(uint32_t key);
    void SkipEntry(const CDataChunk& stored);
    void SkipSingle(const CDataChunk& stored);
    uint32_t ReadListCount(const CDataChunk& stored);
    void LogSkip();
    void FixUpPointers();
    // What a pointer back to the root becomes: the root when it is an object, else null.
    IObject* RootAsObject();
    void ResetReading();
    [[noreturn]] void Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Stream access; reads throw through Fail when the bytes are not there.
    void ReadExactly(void* buffer, uint32_t count);
    uint8_t ReadU8();
    uint16_t ReadU16();
    uint32_t ReadU32();
    void Skip(uint32_t count);
    void WriteU8(uint8_t value);
    void WriteU16(uint16_t value);
    void WriteU32(uint32_t value);

    uint32_t m_layout;
    uint32_t m_mode;
    IStream* m_stream = nullptr;
    uint32_t m_depth = 0;
    std::string m_lastError;

    // Writing.
    TQNVirtualSerializeMgr<IIDManager, uint16_t> m_idNumbers;
    std::unique_ptr<ITQNSerializeMgr<IObject, uint32_t>> m_references;  // null in mode 2
    uint16_t m_typeCounter = 0;
    // Keyed by class and table: classes sharing their base's table keep their own identity.
    std::map<std::pair<uint32_t, const CFieldInfo*>, uint16_t> m_typeNumbers;
    std::map<uint16_t, MemberList> m_writeLists;

    // Reading.
    ClassFilter m_classFilter;
    bool m_logFailures = true;
    std::map<uint16_t, StoredType> m_types;
    std::map<uint16_t, std::map<uint32_t, std::string>> m_idNames;  // the stored ID-name tables
    std::unique_ptr<ReadState> m_read;
};

}  // namespace QN
