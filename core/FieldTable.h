#pragma once

#include <cstddef>
#include <cstdint>

namespace QN {

struct CFieldTypeHandler;
struct CFieldListHandler;
struct CXmlAttributeTable;

// Answers the class id of a pointed object (the object itself, not the slot); 0 for null.
using ClassIdFunction = uint32_t (*)(const void* object);
// Given the owning object, answers the index of the last container element to write.
using CountFunction = int (*)(const void* object);

// Kinds of field-table rows.
enum EFieldKind : uint32_t {
    FieldKindValue = 2,     // plain value converted by a type handler
    FieldKindEmbedded = 3,  // embedded structure; without a name the base-class part
    FieldKindObject = 5,    // embedded polymorphic object (written to XML only)
    FieldKindPointer = 6,   // pointer to an object
};

// Size of a pointer member in stored formats, which were laid out for 32-bit programs.
inline constexpr uint32_t StoredPointerSize = 4;

// One row of a field table (member description). A table is a static array of
// rows ended by the first row whose size is 0.
//
// `offset` and `size` are the member's place in memory and address it. Stored
// formats (member tables of the binary object stream) carry `storedOffset` and
// `storedSize` instead: the layout of the 32-bit program the formats were made
// for, which differs wherever an object starts with its interface word or holds
// a pointer. They equal the memory layout unless a row sets them with Stored().
struct CFieldInfo {
    uint32_t kind = 0;  // only the low byte counts
    const char* name = nullptr;
    uint32_t offset = 0;
    uint32_t size = 0;
    const CFieldTypeHandler* typeHandler = nullptr;  // kind 2
    const CFieldInfo* subTable = nullptr;            // kind 3; optional for kinds 5 and 6
    ClassIdFunction classIdFunction = nullptr;       // kinds 5 and 6
    const CFieldListHandler* listHandler = nullptr;  // set: the member is a container of such elements
    CountFunction countFunction = nullptr;           // optional with a list handler
    uint32_t storedOffset = 0;
    uint32_t storedSize = 0;

    // A plain value {2, name, offset, size, handler}.
    static constexpr CFieldInfo Member(const char* name, uint32_t offset, uint32_t size,
                                       const CFieldTypeHandler* handler,
                                       const CFieldListHandler* list = nullptr) {
        return Row(FieldKindValue, name, offset, size, handler, nullptr, nullptr, list, size);
    }
    // An embedded structure {3, name, offset, size, sub-table}.
    static constexpr CFieldInfo Embedded(const char* name, uint32_t offset, uint32_t size,
                                         const CFieldInfo* subTable,
                                         const CFieldListHandler* list = nullptr) {
        return Row(FieldKindEmbedded, name, offset, size, nullptr, subTable, nullptr, list, size);
    }
    // The base-class part: the first row of a derived class, always at offset 0.
    static constexpr CFieldInfo BaseClass(uint32_t size, const CFieldInfo* baseTable) {
        return Embedded(nullptr, 0, size, baseTable);
    }
    // A pointer to an object whose class id comes from its GetClassIdentifier.
    static constexpr CFieldInfo Pointer(const char* name, uint32_t offset,
                                        const CFieldListHandler* list = nullptr);
    // An embedded polymorphic object, written to XML only.
    static constexpr CFieldInfo Object(const char* name, uint32_t offset, uint32_t size,
                                       const CFieldInfo* subTable = nullptr);
    // The end row.
    static constexpr CFieldInfo End() { return CFieldInfo{}; }

    // This row with the offset and size that stored formats give the member.
    constexpr CFieldInfo Stored(uint32_t offsetInFormat, uint32_t sizeInFormat) const {
        CFieldInfo row = *this;
        row.storedOffset = offsetInFormat;
        row.storedSize = sizeInFormat;
        return row;
    }
    // This row with a count function for its container.
    constexpr CFieldInfo WithCount(CountFunction function) const {
        CFieldInfo row = *this;
        row.countFunction = function;
        return row;
    }

    bool IsEnd() const { return size == 0; }
    uint8_t Kind() const { return static_cast<uint8_t>(kind & 0xFF); }

    // Row builders for tables filled at run time.
    void InitMember(const char* memberName, uint32_t memberOffset, uint32_t memberSize,
                    const CFieldTypeHandler* handler, const CFieldListHandler* list = nullptr) {
        *this = Member(memberName, memberOffset, memberSize, handler, list);
    }
    void InitEmbedded(const char* memberName, uint32_t memberOffset, uint32_t memberSize,
                      const CFieldInfo* table, const CFieldListHandler* list = nullptr) {
        *this = Embedded(memberName, memberOffset, memberSize, table, list);
    }
    void Set(const CFieldInfo& other) { *this = other; }
    void Clear() { *this = End(); }

private:
    static constexpr CFieldInfo Row(uint32_t kind, const char* name, uint32_t offset, uint32_t size,
                                    const CFieldTypeHandler* handler, const CFieldInfo* subTable,
                                    ClassIdFunction classId, const CFieldListHandler* list,
                                    uint32_t storedSize) {
        CFieldInfo row;
        row.kind = kind;
        row.name = name;
        row.offset = offset;
        row.size = size;
        row.typeHandler = handler;
        row.subTable = subTable;
        row.classIdFunction = classId;
        row.listHandler = list;
        row.storedOffset = offset;
        row.storedSize = storedSize;
        return row;
    }
};

// The standard class-id function: the object's GetClassIdentifier (0 for null).
uint32_t GetObjectClassId(const void* object);

constexpr CFieldInfo CFieldInfo::Pointer(const char* name, uint32_t offset, const CFieldListHandler* list) {
    return Row(FieldKindPointer, name, offset, sizeof(void*), nullptr, nullptr, &GetObjectClassId, list,
               StoredPointerSize);
}

constexpr CFieldInfo CFieldInfo::Object(const char* name, uint32_t offset, uint32_t size,
                                        const CFieldInfo* subTable) {
    return Row(FieldKindObject, name, offset, size, nullptr, subTable, &GetObjectClassId, nullptr, size);
}

// Fills a pointer row {6, name, offset, pointer size, standard class-id function}.
inline void MakeFieldInfoKind6(CFieldInfo* row, const char* name, uint32_t offset) {
    *row = CFieldInfo::Pointer(name, offset);
}

// The row named exactly `name` (case-sensitive), searching base-class parts
// recursively where they stand; null when there is none.
const CFieldInfo* FindFieldInfo(const CFieldInfo* table, const char* name);

// Walks and grows a container member. Optional operations may be null.
struct CFieldListHandler {
    using Iterator = void*;
    void* (*AddElement)(void* container);  // appends a default element, answers its address
    void* (*AddElementWithAttributes)(void* container, const CXmlAttributeTable* attributes);
    Iterator (*CreateIterator)(void* container);
    bool (*Next)(Iterator iterator);  // the first call moves to the first element
    void* (*Current)(Iterator iterator);
    void (*DestroyIterator)(Iterator iterator);
    void (*AfterAdd)(void* container);  // called after each element has been read
    uint32_t (*Size)(const void* container);
};

// The list handler of a std::vector<uint32_t> member.
const CFieldListHandler* GetU32VectorListHandler();

// The field table of a 4-byte colour: "Blue", "Green", "Red", "Alpha", one byte each.
const CFieldInfo* GetColorFieldTable();

}  // namespace QN

// Byte offset of a member inside a class, also for classes with virtual
// functions (single inheritance, no virtual bases).
#define QN_FIELD_OFFSET(type, member)                                                      \
    ([]() constexpr -> uint32_t {                                                          \
        _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"") \
        return static_cast<uint32_t>(offsetof(type, member));                              \
        _Pragma("GCC diagnostic pop")                                                      \
    }())

