/*
 * Describes small test structures to the binary serializer through field tables and supplies
 * sample data for them. CLeaf and CNode offer their tables as static methods for the class
 * registration, while plain structures such as Record have free functions. Every table is a
 * function static, built on its first call, so one table can safely nest another whatever the
 * order of use. FillRecord builds an object graph and refills the ID manager that Record's kind is
 * looked up in; FreeGraph takes apart graphs that share objects or loop.
 */
#include "BinarySerializerTestTypes.h"

#include "core/ClassFactory.h"
#include "core/TypeHandler.h"
#include "core/TypeHandlerID.h"
#include "core/VectorListHandler.h"

#include <set>

namespace SerializerTest {

QN_REGISTER_CLASS(SerializerTest::CLeaf);
QN_REGISTER_CLASS(SerializerTest::CNode);
QN_REGISTER_CLASS(SerializerTest::CLeafVariant);

using QN::CFieldInfo;

namespace {

// The manager is given back through Release, not delete. A later reset() swaps the manager and
// keeps this deleter.
std::unique_ptr<QN::CIDManagerEx, void (*)(QN::CIDManagerEx*)> g_ids(QN::CIDManagerEx::Create(),
                                                                      [](QN::CIDManagerEx* ids) { ids->Release(); });

}  // namespace

QN::IIDManager* TestIDManager() {
    return g_ids.get();
}

// Replaces the whole manager, so the ids of an earlier test are gone. A pointer taken from
// TestIDManager() before this call must be fetched again.
void ResetTestIDManager(std::initializer_list<std::pair<const char*, uint32_t>> ids) {
    g_ids.reset(QN::CIDManagerEx::Create());
    for (const auto& [name, id] : ids) {
        g_ids->AddID(name, id);
    }
}

const CFieldInfo* CLeaf::GetFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::Member("Value", QN_FIELD_OFFSET(CLeaf, value), 4, &QN::IntFieldHandler).Stored(4, 4),
        CFieldInfo::Member("Text", QN_FIELD_OFFSET(CLeaf, text), sizeof(std::string), &QN::StdStringFieldHandler)
            .Stored(8, 28),
        CFieldInfo::End(),
    };
    return table;
}

const CFieldInfo* CNode::GetFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::Member("Id", QN_FIELD_OFFSET(CNode, id), 4, &QN::IntFieldHandler).Stored(4, 4),
        CFieldInfo::Pointer("Child", QN_FIELD_OFFSET(CNode, child)).Stored(8, 4),
        CFieldInfo::Pointer("Next", QN_FIELD_OFFSET(CNode, next)).Stored(12, 4),
        CFieldInfo::End(),
    };
    return table;
}

const CFieldInfo* PointTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::Member("X", QN_FIELD_OFFSET(Point, x), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("Y", QN_FIELD_OFFSET(Point, y), 4, &QN::IntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

// The Stored pairs follow each other without a gap: 8 + 28 = 36, 36 + 8 = 44, 44 + 16 = 60, 60 + 4
// = 64. Kind names the function TestIDManager and not its result, so the table stays valid when
// the manager is replaced.
const CFieldInfo* RecordTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::Member("Number", QN_FIELD_OFFSET(Record, number), 4, &QN::IntFieldHandler).Stored(0, 4),
        CFieldInfo::Member("Ratio", QN_FIELD_OFFSET(Record, ratio), 4, &QN::FloatFieldHandler).Stored(4, 4),
        CFieldInfo::Member("Name", QN_FIELD_OFFSET(Record, name), sizeof(std::string), &QN::StdStringFieldHandler)
            .Stored(8, 28),
        CFieldInfo::Embedded("Where", QN_FIELD_OFFSET(Record, where), sizeof(Point), PointTable()).Stored(36, 8),
        CFieldInfo::Member("Values", QN_FIELD_OFFSET(Record, values), sizeof(std::vector<uint32_t>),
                           &QN::UIntFieldHandler, QN::GetU32VectorListHandler())
            .Stored(44, 16),
        CFieldInfo::Pointer("Object", QN_FIELD_OFFSET(Record, object)).Stored(60, 4),
        CFieldInfo::Member("Kind", QN_FIELD_OFFSET(Record, kind), 4, &QN::IDFieldHandler<&TestIDManager>)
            .Stored(64, 4),
        CFieldInfo::End(),
    };
    return table;
}

const CFieldInfo* PointerPairTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::Pointer("First", QN_FIELD_OFFSET(PointerPair, first)).Stored(0, 4),
        CFieldInfo::Pointer("Second", QN_FIELD_OFFSET(PointerPair, second)).Stored(4, 4),
        CFieldInfo::End(),
    };
    return table;
}

namespace {

const CFieldInfo* HolderTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::Member("Tag", QN_FIELD_OFFSET(Holder, tag), 4, &QN::IntFieldHandler),
        CFieldInfo::Pointer("Object", QN_FIELD_OFFSET(Holder, object)),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace

// HolderTable describes one element, while the size given for Holders is that of the vector
// object; the list handler bridges the two.
const CFieldInfo* HolderListTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::Embedded("Holders", QN_FIELD_OFFSET(HolderList, holders), sizeof(std::vector<Holder>),
                             HolderTable(), QN::GetVectorListHandler<Holder>())
            .Stored(0, 16),
        CFieldInfo::Pointer("Pointers", QN_FIELD_OFFSET(HolderList, pointers), QN::GetVectorListHandler<QN::IObject*>())
            .Stored(16, 16),
        CFieldInfo::End(),
    };
    return table;
}

void FillRecord(Record& record) {
    ResetTestIDManager({{"Farm", 1}, {"Mill", 2}, {"Tower", 3}});
    record.number = -42;
    record.ratio = 0.25f;
    record.name = "Ashgrove";
    record.where = {7, -9};
    record.values = {1, 2, 3};
    auto* first = new CNode();
    first->id = 1;
    auto* leaf = new CLeaf();
    leaf->value = 10;
    leaf->text = "leaf";
    first->child = leaf;
    auto* second = new CNode();
    second->id = 2;
    first->next = second;
    // The record owns its object, so a second fill must free the earlier graph before the pointer
    // is overwritten.
    delete record.object;
    record.object = first;
    // Id 2 is "Mill" in the manager set up above.
    record.kind = 2;
}

void FreeGraph(std::vector<QN::IObject*> open, const void* keep) {
    std::set<QN::IObject*> seen;
    while (!open.empty()) {
        QN::IObject* object = open.back();
        open.pop_back();
        // Skipping objects already seen ends loops: with A.next = B and B.next = A, the second
        // visit to A stops here. `keep` is not entered either, so what hangs only on it stays
        // alive.
        if (!object || object == keep || !seen.insert(object).second) {
            continue;
        }
        if (auto* node = QN::CastByClassId<CNode>(object)) {
            open.push_back(node->child);
            open.push_back(node->next);
            // The destructor of CNode deletes both links. Without clearing them, shared objects
            // would be deleted twice and `keep` would be freed as well.
            node->child = nullptr;
            node->next = nullptr;
        }
    }
    // Deleting waits until the walk is over, because the open list may still hold further pointers
    // to an object already seen.
    for (QN::IObject* object : seen) {
        delete object;
    }
}

}  // namespace SerializerTest
