/*
 * Writes the manager's watch values and selection to a save folder and restores them, followed by
 * the minimap's own file while a minimap exists. Save copies the live state into an
 * SManagerRecord, and the field tables tell the serializer where each value lies in it. Load opens
 * the file and leaves the rest to LoadFrom, which fills a separate record and touches the manager
 * only once the whole record has been read. File errors are logged and reported as false.
 */
#include "gui/game/Manager.h"
#include "gui/game/ManagerRecord.h"
#include "gui/game/MiniMap.h"

#include "core/BinarySerializer.h"
#include "core/Exception.h"
#include "core/FileStream.h"
#include "core/Log.h"
#include "core/ReleasePtr.h"
#include "core/StreamOpenMode.h"
#include "core/TypeHandler.h"
#include "core/VectorListHandler.h"
#include "logic/interfaces/GLEGUIInterface.h"

#include <algorithm>
#include <string>

namespace GGUI {
namespace {

using QN::CFieldInfo;
using SEntry = CEntitySelection::SEntry;
using Serializer = QN::TReleasePtr<QN::CBinarySerializer>;

constexpr uint32_t MaxHeadquartersState = 2;

// The table is a function-local static, so the returned pointer stays valid for the whole run.
// Offsets and sizes must follow the fields of SEntry, and the End entry closes the list.
const CFieldInfo* EntryTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::Member("EntityID", QN_FIELD_OFFSET(SEntry, EntityID), 4, &QN::UIntFieldHandler),
        CFieldInfo::Member("IsVisualMarker", QN_FIELD_OFFSET(SEntry, IsVisualMarker), 1, &QN::BoolFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

const CFieldInfo* SelectionTable() {
    using S = SManagerRecord::SSelection;
    // The size given here is that of one list element, not of the vector; the list handler deals
    // with the vector itself.
    static const CFieldInfo table[] = {
        CFieldInfo::Embedded("Entity", QN_FIELD_OFFSET(S, entries), sizeof(SEntry), EntryTable(),
                             QN::GetVectorListHandler<SEntry>()),
        CFieldInfo::End(),
    };
    return table;
}

std::string FilePath(const char* folder) {
    return std::string(folder) + "\\" + ManagerFileName;
}

Serializer MakeSerializer() {
    return Serializer(
        QN::CBinarySerializer::Create(QN::IBinarySerializer::SelfDescribing, QN::IBinarySerializer::ReferenceInline));
}

}  // namespace

const CFieldInfo* SManagerRecord::GetFieldTable() {
    using S = SManagerRecord;
    // The strings name the values in the file. "LastLogicTun" has to keep this spelling to match
    // existing saves, although the member is spelled differently.
    static const CFieldInfo table[] = {
        CFieldInfo::Member("PopulationLimitReached", QN_FIELD_OFFSET(S, populationLimitReached), 1,
                           &QN::BoolFieldHandler),
        CFieldInfo::Member("FarmLimitReached", QN_FIELD_OFFSET(S, farmLimitReached), 4, &QN::UIntFieldHandler),
        CFieldInfo::Member("ResidenceLimitReached", QN_FIELD_OFFSET(S, residenceLimitReached), 4,
                           &QN::UIntFieldHandler),
        CFieldInfo::Member("LastLogicTun", QN_FIELD_OFFSET(S, lastLogicTurn), 4, &QN::UIntFieldHandler),
        CFieldInfo::Member("HQState", QN_FIELD_OFFSET(S, hqState), 4, &QN::UIntFieldHandler),
        CFieldInfo::Embedded("Selection", QN_FIELD_OFFSET(S, selection), sizeof(S::SSelection), SelectionTable()),
        CFieldInfo::End(),
    };
    return table;
}

bool CManager::Save(const char* folder) {
    if (!folder)
        return false;
    SManagerRecord record;
    record.populationLimitReached = m_watch.populationLimitReached;
    record.farmLimitReached = m_watch.farmLimitReached;
    record.residenceLimitReached = m_watch.residenceLimitReached;
    record.lastLogicTurn = m_watch.lastLogicTurn;
    record.hqState = m_watch.hqState;
    record.selection.entries = m_selection.GetEntries();
    const std::string path = FilePath(folder);
    // The stream lives inside the try block, so it is gone before the minimap writes its own file.
    try {
        QN::CFileStream stream;
        stream.Open(path.c_str(), QN::OpenMode::WriteNew);
        MakeSerializer()->SerializeStruct(&stream, &record, SManagerRecord::GetFieldTable(), 0);
    } catch (const QN::CException&) {
        QN::Log("\"%s\" could not be written.\n", path.c_str());
        return false;
    }
    // "MiniMap.bin" follows "Manager.bin" while a minimap exists.
    CMiniMap* miniMap = CMiniMap::GetInstance();
    // A failing minimap makes the whole save report false, even though "Manager.bin" has been
    // written by then.
    return !miniMap || miniMap->Save(folder);
}

bool CManager::Load(const char* folder) {
    if (!folder)
        return false;
    const std::string path = FilePath(folder);
    try {
        QN::CFileStream stream;
        stream.Open(path.c_str(), QN::OpenMode::ReadExisting);
        if (!LoadFrom(stream, path.c_str()))
            return false;
    } catch (const QN::CException&) {
        QN::Log("\"%s\" could not be read.\n", path.c_str());
        return false;
    }
    CMiniMap* miniMap = CMiniMap::GetInstance();
    // The manager's state is already replaced at this point, so false from the minimap doesn't
    // mean that nothing was loaded.
    return !miniMap || miniMap->Load(folder);
}

bool CManager::LoadFrom(QN::IStream& stream, const char* name) {
    SManagerRecord record;
    // The size is tested first, so a stream above 1048576 bytes is never parsed. On either failure
    // only the local record has been filled, and the manager keeps its former state.
    if (stream.GetSize() > MaxManagerFileSize ||
        !MakeSerializer()->DeserializeStruct(&stream, &record, SManagerRecord::GetFieldTable())) {
        QN::Log("\"%s\" is damaged; the game GUI's state is not loaded.\n", name);
        return false;
    }
    m_watch.populationLimitReached = record.populationLimitReached;
    m_watch.farmLimitReached = record.farmLimitReached;
    m_watch.residenceLimitReached = record.residenceLimitReached;
    m_watch.lastLogicTurn = record.lastLogicTurn;
    // Caps the state at the last one WatchControlledPlayer knows: a stored 7 becomes 2, which
    // means that no upgrade is left to announce.
    m_watch.hqState = std::min(record.hqState, MaxHeadquartersState);

    // The save is untrusted: only entities that exist, each once, and at most 24 besides soldiers.
    std::vector<SEntry>& entries = m_selection.GetEntries();
    entries.clear();
    for (const SEntry& entry : record.selection.entries) {
        // Contains looks at the entries accepted so far, which is what drops duplicates. Without
        // an engine interface no id can be checked and the selection ends up empty.
        if (!m_engineInterface || !m_engineInterface->IsEntityIDValid(entry.EntityID) ||
            m_selection.Contains(entry.EntityID))
            continue;
        entries.push_back(entry);
    }
    // Restores the priority order and trims to the limit. Neither the script nor the view state is
    // notified from here.
    SortSelection();
    return true;
}

}  // namespace GGUI
