/*
 * Holds the experience tables of the soldier classes, read from one XML file per class. A table's
 * place in m_tables is its class index, so loading runs in class order and stops at the first
 * failure. Lookups never load anything: EnsureLoaded or LoadAll has to run first, otherwise
 * GetTable and GetLevel return null.
 */
#include "logic/behaviours/battle/ExperienceStore.h"

#include "core/Exception.h"
#include "core/FileStreamEx.h"
#include "core/Log.h"
#include "core/ReleasePtr.h"
#include "core/StreamOpenMode.h"
#include "core/XmlSerializer.h"
#include "logic/behaviours/battle/ExperienceTable.h"

namespace GGL {

namespace {

// The order sets the class indices and the names build the file paths, so a change here must match
// both.
const char* const ClassNames[SoldierClassCount] = {"Sword",        "Bow",    "Spear", "LightCavalry",
                                                   "HeavyCavalry", "Cannon", "Rifle"};

// Reads one file into the table; on failure logs the file and the reason.
bool ReadTable(QN::IXmlSerializer& reader, const std::string& path, CExperienceTable& table) {
    QN::CFileStreamEx file;
    if (!file.Open(path.c_str(), QN::OpenMode::ReadExistingSilent)) {
        QN::Log("Experience table %s is missing: later classes get no experience bonus\n", path.c_str());
        return false;
    }
    // Failure arrives either as a false return or as an exception; both are logged and become
    // false. The table may be partly filled by then, and LoadAll discards it.
    try {
        if (reader.DeserializeStruct(&file, &table, CExperienceTable::GetFieldTable()))
            return true;
        QN::Log("Experience table %s could not be read: malformed document\n", path.c_str());
    } catch (const QN::CException& error) {
        char message[256] = "unknown error";
        error.GetMessage(message, sizeof(message));
        QN::Log("Experience table %s could not be read: %s\n", path.c_str(), message);
    }
    return false;
}

// Serves the entity profiles from the game's store from the start.
[[maybe_unused]] const bool s_installed = [] {
    // Runs during static initialisation. Instance builds the store on first use, so it exists
    // whichever source file is initialised first.
    SetExperienceTables(&CExperienceStore::Instance());
    return true;
}();

}  // namespace

const char* GetSoldierClassName(int32_t index) {
    return index >= 0 && index < SoldierClassCount ? ClassNames[index] : "";
}

// Index 3 gives Data\Config\ExperienceLightCavalry.xml; an index out of range gives an empty
// string.
std::string GetExperienceFileName(int32_t index) {
    if (index < 0 || index >= SoldierClassCount)
        return {};
    return std::string("Data\\Config\\Experience") + ClassNames[index] + ".xml";
}

// Ids 1 to 8 become 0 to 7. Any other id also maps to 0, the index of player 1.
int32_t PlayerIDToIndex(int32_t playerId) {
    return playerId >= 1 && playerId <= 8 ? playerId - 1 : 0;
}

CExperienceStore::CExperienceStore() = default;
CExperienceStore::~CExperienceStore() = default;

CExperienceStore& CExperienceStore::Instance() {
    static CExperienceStore store;
    return store;
}

void CExperienceStore::LoadAll() {
    QN::TReleasePtr<QN::IXmlSerializer> reader(QN::CXmlSerializer::Create(false));
    for (int32_t index = 0; index < SoldierClassCount; ++index) {
        auto table = std::make_unique<CExperienceTable>();
        // Skipping a bad file instead would move later tables to wrong indices. If index 2 fails,
        // classes 0 and 1 keep their tables and 2 to 6 have none.
        if (!ReadTable(*reader, GetExperienceFileName(index), *table))
            break;
        m_tables.push_back(std::move(table));
    }
    // Set even after a failure, so EnsureLoaded does not retry and log again until Clear is
    // called.
    m_loaded = true;
}

void CExperienceStore::Clear() {
    m_tables.clear();
    m_loaded = false;
}

// The store keeps ownership; the pointer is valid until Clear.
const CExperienceTable* CExperienceStore::GetTable(int32_t classIndex) const {
    if (classIndex < 0 || static_cast<size_t>(classIndex) >= m_tables.size())
        return nullptr;
    return m_tables[static_cast<size_t>(classIndex)].get();
}

void CExperienceStore::EnsureLoaded() {
    if (!m_loaded)
        LoadAll();
}

const CExperienceLevel* CExperienceStore::GetLevel(int32_t classIndex, int32_t level) {
    const CExperienceTable* table = GetTable(classIndex);
    return table ? table->GetLevel(level) : nullptr;
}

}  // namespace GGL
