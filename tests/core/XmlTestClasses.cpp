/*
 * Describes the test classes to the XML object format through field tables and frees what their
 * objects own. A table gives each member a name, an offset and mostly a value handler, and ends
 * with CFieldInfo::End(). CTestRoot's table takes in those of CTestPoint and CTestLink, so one
 * root covers plain values, text, embedded structs, pointers and lists. The destructors count
 * g_liveTestObjects down, so a test can tell whether its objects are gone.
 */
#include "XmlTestClasses.h"

#include "core/ClassFactory.h"
#include "core/TextFunctions.h"
#include "core/TypeHandler.h"
#include "core/VectorListHandler.h"

#include <set>

namespace QNTest {

using QN::CFieldInfo;

CTestItem::~CTestItem() {
    --g_liveTestObjects;
    QN::Free(name);
}

const CFieldInfo* CTestItem::GetFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::Member("Value", QN_FIELD_OFFSET(CTestItem, value), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("Name", QN_FIELD_OFFSET(CTestItem, name), sizeof(char*), &QN::StringFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

const CFieldInfo* CTestPoint::GetFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::Member("X", QN_FIELD_OFFSET(CTestPoint, x), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("Y", QN_FIELD_OFFSET(CTestPoint, y), 4, &QN::FloatFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

const CFieldInfo* CTestLink::GetFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::Pointer("Target", QN_FIELD_OFFSET(CTestLink, target)),
        CFieldInfo::Member("Weight", QN_FIELD_OFFSET(CTestLink, weight), 4, &QN::IntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

CTestRoot::~CTestRoot() {
    --g_liveTestObjects;
    // Several pointers may share one object, for example first, second and a link's target, so the
    // addresses go through a set and each is deleted once. The child is among them, and its own
    // destructor does the same for what it holds.
    std::set<QN::IObject*> owned{first, second, child};
    owned.insert(items.begin(), items.end());
    for (const CTestLink& link : links)
        owned.insert(link.target);
    owned.erase(nullptr);
    // A pointer back to this root must not delete it again while its destructor runs.
    owned.erase(this);
    for (QN::IObject* object : owned)
        delete object;
    QN::Free(note);
}

const CFieldInfo* CTestRoot::GetFieldTable() {
    // Built at the first call, so the nested tables are complete when their addresses are stored
    // here.
    static const CFieldInfo table[] = {
        CFieldInfo::Member("Count", QN_FIELD_OFFSET(CTestRoot, count), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("Title", QN_FIELD_OFFSET(CTestRoot, title), sizeof(std::string), &QN::StdStringFieldHandler),
        CFieldInfo::Member("Note", QN_FIELD_OFFSET(CTestRoot, note), sizeof(char*), &QN::XmlStringFieldHandler),
        CFieldInfo::Embedded("Point", QN_FIELD_OFFSET(CTestRoot, point), sizeof(CTestPoint), CTestPoint::GetFieldTable()),
        CFieldInfo::Member("Number", QN_FIELD_OFFSET(CTestRoot, numbers), sizeof(std::vector<uint32_t>),
                           &QN::UIntFieldHandler, QN::GetVectorListHandler<uint32_t>()),
        CFieldInfo::Embedded("Points", QN_FIELD_OFFSET(CTestRoot, points), sizeof(std::vector<CTestPoint>),
                             CTestPoint::GetFieldTable(), QN::GetVectorListHandler<CTestPoint>()),
        CFieldInfo::Pointer("First", QN_FIELD_OFFSET(CTestRoot, first)),
        CFieldInfo::Pointer("Second", QN_FIELD_OFFSET(CTestRoot, second)),
        CFieldInfo::Pointer("Item", QN_FIELD_OFFSET(CTestRoot, items), QN::GetVectorListHandler<QN::IObject*>()),
        CFieldInfo::Embedded("Link", QN_FIELD_OFFSET(CTestRoot, links), sizeof(std::vector<CTestLink>),
                             CTestLink::GetFieldTable(), QN::GetVectorListHandler<CTestLink>()),
        CFieldInfo::Pointer("Child", QN_FIELD_OFFSET(CTestRoot, child)),
        CFieldInfo::End(),
    };
    return table;
}

// CTestPoint and CTestLink are not registered: they are plain structs without a class identifier,
// reached through CTestRoot's table.
QN_REGISTER_CLASS(QNTest::CTestItem);
QN_REGISTER_CLASS(QNTest::CTestRoot);
QN_REGISTER_CLASS(QNTest::CTestOpaque);

}  // namespace QNTest
