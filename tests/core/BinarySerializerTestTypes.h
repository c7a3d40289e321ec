#pragma once

#include "core/BinarySerializer.h"
#include "core/FieldTable.h"
#include "core/IDManager.h"
#include "core/MemoryStream.h"
#include "core/Object.h"
#include "core/ReleasePtr.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Small saved classes and structures for the tests of the binary object stream.
namespace SerializerTest {

using SerializerPtr = QN::TReleasePtr<QN::CBinarySerializer>;

inline SerializerPtr MakeSerializer(uint32_t layout, uint32_t mode) {
    return SerializerPtr(QN::CBinarySerializer::Create(layout, mode));
}

// A value object: a number and a text.
class CLeaf : public QN::IObject {
public:
    static constexpr uint32_t ClassId = 0x5E7A0001;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    int32_t value = 0;
    std::string text;
};

// A leaf of another class that saves with the leaf's own field table.
class CLeafVariant : public CLeaf {
public:
    static constexpr uint32_t ClassId = 0x5E7A0003;
    uint32_t GetClassIdentifier() const override { return ClassId; }
};

// An object that owns what it points to: a child and the next node of a chain.
class CNode : public QN::IObject {
public:
    static constexpr uint32_t ClassId = 0x5E7A0002;
    ~CNode() override {
        delete child;
        delete next;
    }
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    int32_t id = 0;
    QN::IObject* child = nullptr;
    QN::IObject* next = nullptr;
};

// A class that is registered without a creator that works: made for the unknown-class case.
inline constexpr uint32_t UnknownClassId = 0x5E7AFFFF;

// An embedded structure.
struct Point {
    int32_t x = 0;
    int32_t y = 0;
};
const QN::CFieldInfo* PointTable();

// A root structure with values, an embedded structure, a container and an owned pointer.
struct Record {
    Record() = default;
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;
    ~Record() { delete object; }

    int32_t number = 0;
    float ratio = 0.0f;
    std::string name;
    Point where;
    std::vector<uint32_t> values;
    QN::IObject* object = nullptr;
    uint32_t kind = 0;  // an id of TestIDManager()
};
const QN::CFieldInfo* RecordTable();

// Two pointers that own nothing: for the sharing of reference mode 1.
struct PointerPair {
    QN::IObject* first = nullptr;
    QN::IObject* second = nullptr;
};
const QN::CFieldInfo* PointerPairTable();

// A container of structures that hold pointers; it moves its elements as it grows.
struct Holder {
    int32_t tag = 0;
    QN::IObject* object = nullptr;  // owns nothing
};
struct HolderList {
    std::vector<Holder> holders;
    std::vector<QN::IObject*> pointers;  // owns nothing
};
const QN::CFieldInfo* HolderListTable();

// The ID manager behind Record::kind; tests refill it.
QN::IIDManager* TestIDManager();
void ResetTestIDManager(std::initializer_list<std::pair<const char*, uint32_t>> ids);

// A filled record: a value, a text, a point, three numbers, a chain of two nodes with leaves, an id.
void FillRecord(Record& record);

// Frees the objects reached from the given ones once each, also when they
// share or loop (reference mode 1); `keep` is not freed.
void FreeGraph(std::vector<QN::IObject*> open, const void* keep = nullptr);

}  // namespace SerializerTest
