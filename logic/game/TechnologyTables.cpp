/*
 * Reads the technology category list and one XML document per technology into plain records,
 * driven by field tables. ReadDocument is the shared step: it takes an opened stream, fills a
 * structure and turns a failed parse into an exception naming the path. The category table also
 * owns and publishes the id manager of its names, while the technology table takes its ids and
 * file names from the glue id table, which must therefore be filled before loading.
 */
#include "logic/game/TechnologyTables.h"

#include "core/Exception.h"
#include "core/FieldTable.h"
#include "core/FileStreamEx.h"
#include "core/IDManager.h"
#include "core/Log.h"
#include "core/StreamOpenMode.h"
#include "core/VectorListHandler.h"
#include "core/XmlSerializer.h"
#include "logic/glue/TypeList.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/GlueIDManagers.h"

#include <string>

namespace GGL {

namespace {

using QN::CFieldInfo;

// Reads one document into the structure; a malformed one throws naming the path.
void ReadDocument(QN::CFileStreamEx& file, const char* path, void* data, const CFieldInfo* table) {
    QN::TReleasePtr<QN::IXmlSerializer> reader(QN::CXmlSerializer::Create(false));
    if (!reader->DeserializeStruct(&file, data, table))
        QN::ThrowMessageException("%s could not be read", path);
}

// Gives the document's root a structure of its own, so that the repeated elements have a vector to
// land in at a known offset.
struct SCategoryFile {
    std::vector<CTechnologyCategoryTable::SRecord> records;
};

const CFieldInfo* CategoryFileTable() {
    using R = CTechnologyCategoryTable::SRecord;
    static const CFieldInfo record[] = {
        CFieldInfo::Member("TechnologyCategoryType", QN_FIELD_OFFSET(R, category), 4,
                           &GetRegisteringTechnologyCategoryIdFieldHandler()),
        CFieldInfo::Member("FirstTechnologyType", QN_FIELD_OFFSET(R, firstTechnology), 4,
                           &GetTechnologyIdFieldHandler()),
        CFieldInfo::End(),
    };
    static const CFieldInfo table[] = {
        CFieldInfo::Embedded("TechnologyCategory", QN_FIELD_OFFSET(SCategoryFile, records), sizeof(R), record,
                             QN::GetVectorListHandler<R>()),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace

CTechnologyCategoryTable::CTechnologyCategoryTable() : m_ids(QN::CIDManagerEx::Create()) {
    PublishedAccessors().technologyCategoryIds = m_ids.get();
}

CTechnologyCategoryTable::~CTechnologyCategoryTable() {
    // Withdrawn only while it is still this table's manager, so that a manager published later by
    // someone else stays in place.
    if (PublishedAccessors().technologyCategoryIds == m_ids.get())
        PublishedAccessors().technologyCategoryIds = nullptr;
}

QN::IIDManager& CTechnologyCategoryTable::GetIDManager() const {
    return *m_ids;
}

void CTechnologyCategoryTable::Load(const char* path) {
    QN::CFileStreamEx file;
    if (!file.Open(path, QN::OpenMode::ReadExistingSilent)) {
        QN::Log("%s is missing: no technology categories\n", path);
        return;
    }
    // Read into a local and moved over afterwards: a document that throws leaves the records as
    // they were, and a second load replaces them instead of appending.
    SCategoryFile read;
    ReadDocument(file, path, &read, CategoryFileTable());
    m_records = std::move(read.records);
}

void CTechnologyTable::Load() {
    m_records.clear();
    // The count stays 0 until every file is read. If one throws, Get answers null for every id,
    // even though some records are already stored.
    m_count = 0;
    const QN::IIDManager* ids = GGlue::GetGlueIDTable(GGlue::EGlueIDTable::Technologies);
    if (!ids)
        return;
    const uint32_t count = ids->GetCount();
    // Id 0 names no technology, so id 1 lands at index 0: a count of 4 reads ids 1 to 3 into three
    // records.
    for (uint32_t id = 1; id < count; ++id) {
        const char* name = ids->GetNameByID(id);
        if (!name || !GGlue::IsPathComponent(name))
            QN::ThrowMessageException("Technology %u: \"%s\" is no file name", id, name ? name : "");
        const std::string path = std::string("Data\\Config\\Technologies\\") + name + ".xml";
        QN::CFileStreamEx file;
        // This mode throws on a missing file, so no result is tested, unlike the silent mode used
        // for the categories.
        file.Open(path.c_str(), QN::OpenMode::ReadExisting);
        auto record = std::make_unique<STechnology>();
        ReadDocument(file, path.c_str(), record.get(), STechnology::GetFieldTable());
        m_records.push_back(std::move(record));
    }
    m_count = count;
}

const STechnology* CTechnologyTable::Get(uint32_t technology) const {
    // Rejecting 0 here also keeps the subtraction below from wrapping around.
    if (technology < 1 || technology >= m_count)
        return nullptr;
    return m_records[technology - 1].get();
}

void CTechnologies::Load() {
    m_categories.Load("Data\\Config\\TechnologyCategories.xml");
    m_table.Load();
}

}  // namespace GGL
