#pragma once

#include "core/ReleasePtr.h"
#include "logic/game/Technology.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace QN {
class CIDManagerEx;
class IIDManager;
}

namespace GGL {

// The technology categories of "Data\Config\TechnologyCategories.xml" with
// their own id manager: a new name takes the next id (1, 2, ... in file
// order), a repeated one keeps its id and still adds a record. The manager is
// published (GetTechnologyCategoryIDManager) from construction until the
// table ends. A missing file leaves the table empty (logged); a malformed one
// throws QN::CMessageException naming it.
class CTechnologyCategoryTable {
public:
    CTechnologyCategoryTable();
    ~CTechnologyCategoryTable();
    CTechnologyCategoryTable(const CTechnologyCategoryTable&) = delete;
    CTechnologyCategoryTable& operator=(const CTechnologyCategoryTable&) = delete;

    void Load(const char* path);
    QN::IIDManager& GetIDManager() const;
    // Per record in file order: its category and its "FirstTechnologyType".
    struct SRecord {
        uint32_t category = 0;
        uint32_t firstTechnology = 0;
    };
    const std::vector<SRecord>& GetRecords() const { return m_records; }

private:
    QN::TReleasePtr<QN::CIDManagerEx> m_ids;
    std::vector<SRecord> m_records;
};

// The technologies by id: record id - 1. Valid ids are 1 to GetCount() - 1
// (GetCount() is the technology id manager's count, 0 without one).
class CTechnologyTable {
public:
    // One record per id of the type databases' technology id manager, read
    // from "Data\Config\Technologies\" + name + ".xml". A missing file throws
    // QN::CFileException; a malformed one, or a name that is not one path
    // component, QN::CMessageException.
    void Load();
    const STechnology* Get(uint32_t technology) const;
    uint32_t GetCount() const { return m_count; }

private:
    std::vector<std::unique_ptr<STechnology>> m_records;
    uint32_t m_count = 0;
};

// The game logic's two technology tables; the technology table ends before
// the category table.
class CTechnologies {
public:
    // Reads the categories, then the technologies (see the tables).
    void Load();
    CTechnologyCategoryTable& GetCategories() { return m_categories; }
    const CTechnologyTable& GetTable() const { return m_table; }

private:
    CTechnologyCategoryTable m_categories;
    CTechnologyTable m_table;
};

}  // namespace GGL
