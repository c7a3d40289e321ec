/*
 * Loads the animation sets, one XML document per set id, and finds the record a category has in a
 * set. LoadAll walks the ids, opens each file and hands the stream to CGLEAnimSet::Read, which
 * deserializes it, reduces the list to category objects and decides whether the document is
 * acceptable. FindCategory relies on that reduction for its unchecked cast. The manager in use is
 * reached through a global pointer that SetAnimSetMgr sets and the manager's destructor clears.
 */
#include "logic/engine/AnimSet.h"

#include "core/ClassFactory.h"
#include "core/Exception.h"
#include "core/FileSystemMgr.h"
#include "core/IDManager.h"
#include "core/Log.h"
#include "core/ReleasePtr.h"
#include "core/Stream.h"
#include "core/StreamOpenMode.h"
#include "core/TypeHandlerID.h"
#include "core/VectorListHandler.h"
#include "core/XmlSerializer.h"
#include "core/XmlSimpleHandler.h"
#include "logic/interfaces/EngineFieldTypes.h"
#include "logic/interfaces/EngineIDManagers.h"

#include <cstring>
#include <set>
#include <string>

namespace EGL {

namespace {

CGLEAnimSetMgr* s_animSetMgr = nullptr;

QN::IIDManager* AnimCategoryTable() {
    return GetIDTable(EIDTable::AnimCategories);
}

// A set's name becomes one path component; it must not lead elsewhere.
bool IsPlainFileName(const char* name) {
    return name && *name && !std::strpbrk(name, "\\/:") && !std::strstr(name, "..");
}

// Offers no handler for any element, so a parse with it as root serves only for the parser's
// verdict.
class CIgnoreAll final : public QN::IXmlSimpleHandler {
public:
    IXmlSimpleHandler* StartElement(const char*, const QN::CXmlAttributeTable&) override { return nullptr; }
};

bool IsWellFormed(QN::IStream& stream, uint32_t start) {
    // The first pass has moved the stream, so the second one has to go back to where the document
    // began.
    stream.SetPosition(start);
    QN::TReleasePtr<QN::IXmlSerializer> serializer(QN::CXmlSerializer::Create(false));
    CIgnoreAll root;
    return serializer->Parse(&stream, &root);
}

}  // namespace

const QN::CFieldInfo* CGLEAnimCategory::GetFieldTable() {
    using QN::CFieldInfo;
    static const CFieldInfo table[] = {
        CFieldInfo::Member("Name", QN_FIELD_OFFSET(CGLEAnimCategory, name), 4,
                           &QN::AddingIDFieldHandler<&AnimCategoryTable>),
        CFieldInfo::Member("Animation", QN_FIELD_OFFSET(CGLEAnimCategory, animation), 4, &AnimationFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

CGLEAnimSet::~CGLEAnimSet() {
    // A read that failed half way may name one object twice.
    std::set<QN::IObject*> deleted;
    for (QN::IObject* category : m_categories) {
        // insert reports false for a pointer it already holds, so a list A, B, A deletes A and B
        // once each.
        if (deleted.insert(category).second)
            delete category;
    }
}

const QN::CFieldInfo* CGLEAnimSet::GetFieldTable() {
    using QN::CFieldInfo;
    static const CFieldInfo table[] = {
        CFieldInfo::Pointer("Category", QN_FIELD_OFFSET(CGLEAnimSet, m_categories),
                            QN::GetVectorListHandler<QN::IObject*>()),
        CFieldInfo::End(),
    };
    return table;
}

bool CGLEAnimSet::Read(QN::IStream& stream, const char* fileName) {
    const uint32_t start = stream.GetPosition();
    QN::TReleasePtr<QN::IXmlSerializer> serializer(QN::CXmlSerializer::Create(false));
    bool ok = false;
    try {
        ok = serializer->Deserialize(&stream, this);
    } catch (...) {
        // The list is cleaned before the exception travels on, so even a half-read set holds
        // nothing but category objects.
        DropForeignObjects(fileName);
        throw;
    }
    DropForeignObjects(fileName);
    // A false result from Deserialize does not condemn the document by itself. If a plain parse
    // succeeds, the set counts as read with the categories it got.
    if (ok || IsWellFormed(stream, start))
        return true;
    QN::Log("Animation set \"%s\" is not a well-formed XML document\n", fileName ? fileName : "");
    return false;
}

// Splits the list into categories to keep, in their order, and foreign objects to delete. Null
// entries and repeated pointers are logged and dropped as well: A, X, A, null with a foreign X
// becomes just A, and X is deleted once.
void CGLEAnimSet::DropForeignObjects(const char* fileName) {
    std::set<QN::IObject*> kept;
    std::set<QN::IObject*> seenForeign;
    std::vector<QN::IObject*> foreign;
    std::vector<QN::IObject*> categories;
    for (size_t i = 0; i < m_categories.size(); ++i) {
        QN::IObject* object = m_categories[i];
        if (dynamic_cast<CGLEAnimCategory*>(object) && kept.insert(object).second) {
            categories.push_back(object);
            continue;
        }
        QN::Log("Animation set \"%s\": category %u is no category object and is left out\n",
                fileName ? fileName : "", static_cast<unsigned>(i + 1));
        // A repeated category also gets here. It is still in the kept list, so it must not be
        // deleted.
        if (object && !kept.count(object) && seenForeign.insert(object).second)
            foreign.push_back(object);
    }
    // The list is replaced before the deletions, so it does not name a deleted object.
    m_categories = std::move(categories);
    for (QN::IObject* object : foreign)
        delete object;
}

const CGLEAnimCategory* CGLEAnimSet::FindCategory(uint32_t category) const {
    for (QN::IObject* object : m_categories) {
        const auto* record = static_cast<const CGLEAnimCategory*>(object);
        if (record->name == category)
            return record;
    }
    return nullptr;
}

CGLEAnimSetMgr::CGLEAnimSetMgr(QN::IIDManager* animSetIds) : m_animSetIds(animSetIds) {}

CGLEAnimSetMgr::~CGLEAnimSetMgr() {
    if (s_animSetMgr == this)
        s_animSetMgr = nullptr;
}

void CGLEAnimSetMgr::LoadAll() {
    m_sets.clear();
    // Slot 0 is a placeholder that makes the index of a set equal to its id.
    m_sets.push_back(nullptr);
    const uint32_t count = m_animSetIds ? m_animSetIds->GetCount() : 0;
    for (uint32_t id = 1; id < count; ++id) {
        auto set = std::make_unique<CGLEAnimSet>();
        set->SetID(id);
        const char* name = m_animSetIds->GetNameByID(id);
        if (!IsPlainFileName(name)) {
            QN::Log("Animation set %u: the name \"%s\" is no file name; the set stays empty\n", id, name ? name : "");
            // The empty set still takes its slot; without it every later set would sit one index
            // too low.
            m_sets.push_back(std::move(set));
            continue;
        }
        const std::string path = std::string("Data\\Config\\AnimSets\\") + name + ".xml";
        QN::CFileSystemMgr* files = QN::CFileSystemMgr::Instance();
        std::unique_ptr<QN::IStream> stream = files ? files->OpenFile(path.c_str(), QN::OpenMode::ReadExisting) : nullptr;
        // A missing file system manager ends here too. The sets pushed before the exception stay
        // in the list.
        if (!stream)
            throw QN::CFileException(QN::CFileException::KindNotFound, path.c_str());
        if (!set->Read(*stream, path.c_str()))
            throw QN::CFileException(QN::CFileException::KindInvalid, path.c_str());
        m_sets.push_back(std::move(set));
    }
}

void CGLEAnimSetMgr::SetAnimSet(std::unique_ptr<CGLEAnimSet> set) {
    const uint32_t id = set ? set->GetID() : 0;
    // A set without an id is destroyed on return, because the caller has already given up its
    // ownership.
    if (id == 0)
        return;
    // Filing id 5 in a list of 3 grows it to 6 and leaves slots 3 and 4 null. A set already filed
    // under the id is destroyed by the assignment below, which ends the life of pointers to it.
    if (m_sets.size() <= id)
        m_sets.resize(id + 1);
    m_sets[id] = std::move(set);
}

const CGLEAnimSet* CGLEAnimSetMgr::GetAnimSet(uint32_t id) const {
    return id >= 1 && id < m_sets.size() ? m_sets[id].get() : nullptr;
}

CGLEAnimSetMgr* GetAnimSetMgr() {
    return s_animSetMgr;
}

void SetAnimSetMgr(CGLEAnimSetMgr* manager) {
    s_animSetMgr = manager;
}

}  // namespace EGL

QN_REGISTER_CLASS(EGL::CGLEAnimCategory);
QN_REGISTER_CLASS(EGL::CGLEAnimSet);
