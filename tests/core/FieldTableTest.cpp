/*
 * Tests for looking up fields by name in tables that end with an End row and can link to the table
 * of a base class. CBase and CDerived supply such tables, and the tests compare row addresses to
 * see which table answered. The rest covers pointer rows, whose size in memory and stored size
 * differ, and the list handler that fills and walks a vector through untyped pointers.
 */
#include "core/FieldTable.h"
#include "core/Object.h"

#include <gtest/gtest.h>

#include <vector>

namespace QNTest {
namespace {

struct CBase : QN::IObject {
    uint32_t GetClassIdentifier() const override { return 1; }
    uint32_t shared = 0;
    uint32_t baseOnly = 0;
    // The static local gives the table one fixed address, which the address comparisons in the
    // tests rely on.
    static const QN::CFieldInfo* GetFieldTable() {
        static const QN::CFieldInfo table[] = {
            QN::CFieldInfo::Member("Shared", QN_FIELD_OFFSET(CBase, shared), 4, nullptr).Stored(4, 4),
            QN::CFieldInfo::Member("BaseOnly", QN_FIELD_OFFSET(CBase, baseOnly), 4, nullptr).Stored(8, 4),
            QN::CFieldInfo::End(),
        };
        return table;
    }
};

struct CDerived : CBase {
    uint32_t shared2 = 0;
    QN::IObject* target = nullptr;
    static const QN::CFieldInfo* GetFieldTable() {
        // Row 0 links to the base table, so the derived rows start at index 1. Its stored size of
        // 12 spans the base rows, the last of which ends at 8 + 4.
        static const QN::CFieldInfo table[] = {
            QN::CFieldInfo::BaseClass(sizeof(CBase), CBase::GetFieldTable()).Stored(0, 12),
            QN::CFieldInfo::Member("Own", QN_FIELD_OFFSET(CDerived, shared2), 4, nullptr),
            QN::CFieldInfo::Pointer("Target", QN_FIELD_OFFSET(CDerived, target)),
            QN::CFieldInfo::End(),
        };
        return table;
    }
};

// A derived table whose own "Shared" comes before the base-class part.
const QN::CFieldInfo kShadowing[] = {
    QN::CFieldInfo::Member("Shared", 100, 4, nullptr),
    QN::CFieldInfo::BaseClass(sizeof(CBase), CBase::GetFieldTable()),
    QN::CFieldInfo::End(),
};

TEST(FieldTable, FindsMembersThroughTheBaseClassPart) {
    const QN::CFieldInfo* table = CDerived::GetFieldTable();
    const QN::CFieldInfo* row = QN::FindFieldInfo(table, "BaseOnly");
    ASSERT_NE(row, nullptr);
    // The search returns the base table's own row, not a copy.
    EXPECT_EQ(row, &CBase::GetFieldTable()[1]);
    const uint32_t baseOnly = QN_FIELD_OFFSET(CBase, baseOnly);  // the pragma inside holds outside a macro argument
    EXPECT_EQ(row->offset, baseOnly);
    EXPECT_EQ(row->storedOffset, 8u);
    EXPECT_EQ(QN::FindFieldInfo(table, "Own"), &table[1]);
    // Rows are searched in order, so the row at offset 100 hides the base's Shared.
    EXPECT_EQ(QN::FindFieldInfo(kShadowing, "Shared")->offset, 100u);
}

TEST(FieldTable, NamesAreCaseSensitiveAndUnknownNamesAnswerNull) {
    const QN::CFieldInfo* table = CDerived::GetFieldTable();
    EXPECT_EQ(QN::FindFieldInfo(table, "baseonly"), nullptr);
    EXPECT_EQ(QN::FindFieldInfo(table, "Missing"), nullptr);
    EXPECT_EQ(QN::FindFieldInfo(table, nullptr), nullptr);
    EXPECT_EQ(QN::FindFieldInfo(nullptr, "Own"), nullptr);
}

TEST(FieldTable, EmptyTableAndNamelessRowWithoutSubTableDescribeNothing) {
    // The search stops at End, so the row behind it is not found.
    const QN::CFieldInfo empty[] = {QN::CFieldInfo::End(), QN::CFieldInfo::Member("After", 0, 4, nullptr)};
    EXPECT_EQ(QN::FindFieldInfo(empty, "After"), nullptr);
    // A row with neither name nor sub-table is passed over and does not end the search.
    const QN::CFieldInfo nameless[] = {
        QN::CFieldInfo::Embedded(nullptr, 0, 4, nullptr),
        QN::CFieldInfo::Member("Later", 4, 4, nullptr),
        QN::CFieldInfo::End(),
    };
    EXPECT_EQ(QN::FindFieldInfo(nameless, "Later"), &nameless[1]);
}

TEST(FieldTable, PointerRowsKeepTheStoredPointerSize) {
    const QN::CFieldInfo* row = QN::FindFieldInfo(CDerived::GetFieldTable(), "Target");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->Kind(), QN::FieldKindPointer);
    EXPECT_EQ(row->size, sizeof(void*));
    // The stored form of a pointer takes 4 bytes even where sizeof(void*) is 8.
    EXPECT_EQ(row->storedSize, 4u);
    CDerived derived;
    // CDerived inherits the identifier 1 from CBase; a null object gives 0.
    EXPECT_EQ(row->classIdFunction(&derived), 1u);
    EXPECT_EQ(row->classIdFunction(nullptr), 0u);

    QN::CFieldInfo built;
    QN::MakeFieldInfoKind6(&built, "P", 8);
    EXPECT_EQ(built.Kind(), QN::FieldKindPointer);
    EXPECT_EQ(built.storedSize, 4u);
    built.Clear();
    EXPECT_TRUE(built.IsEnd());
}

TEST(FieldTable, U32VectorListHandlerWalksAndGrows) {
    const QN::CFieldListHandler* list = QN::GetU32VectorListHandler();
    std::vector<uint32_t> values;
    EXPECT_EQ(list->AddElementWithAttributes, nullptr);
    *static_cast<uint32_t*>(list->AddElement(&values)) = 7;
    *static_cast<uint32_t*>(list->AddElement(&values)) = 9;
    EXPECT_EQ(list->AfterAdd, nullptr);  // nothing to do after an element is read
    EXPECT_EQ(list->Size(&values), 2u);

    std::vector<uint32_t> walked;
    // Next must come before the first Current, since it steps onto the first element. It keeps
    // returning false once the elements run out.
    void* it = list->CreateIterator(&values);
    while (list->Next(it)) {
        walked.push_back(*static_cast<uint32_t*>(list->Current(it)));
    }
    EXPECT_FALSE(list->Next(it));
    list->DestroyIterator(it);
    EXPECT_EQ(walked, values);

    std::vector<uint32_t> empty;
    it = list->CreateIterator(&empty);
    EXPECT_FALSE(list->Next(it));
    list->DestroyIterator(it);
}

}  // namespace
}  // namespace QNTest
