/*
 * Owns the computer players' records in three lists, for players, units and buildings, and updates
 * them when the logic calls its turn hook. Create makes the lists and hooks the manager into the
 * agent registry and the logic; Destroy unhooks it and shuts the records down. Registering an
 * entity makes its record and, if needed, its player, while removal first clears the record out of
 * the armies' targets. Records point to their players without owning them, so units and buildings
 * have to go before players. Save writes the lists in order, and Load fills the records that
 * already exist for the loaded entities, matching them by id.
 */
#include "ai/Manager.h"

#include "ai/Army.h"
#include "ai/EntityDynamic.h"
#include "ai/EntityStatic.h"
#include "ai/EntityKinds.h"
#include "ai/RecordWorld.h"
#include "ai/TimeLine.h"
#include "core/Exception.h"
#include "core/FileStreamEx.h"
#include "core/Formatter.h"
#include "core/Log.h"
#include "core/StreamOpenMode.h"
#include "logic/game/LogicTurnServices.h"
#include "logic/game/LogicUtilities.h"

#include <algorithm>
#include <array>
#include <string>

namespace GAI {

namespace {

// Save and Load have to use the same tags in the same order: players, buildings, units and then
// the time line without a tag here, all inside the main block.
const QN::CBlockDesc MainTag(0x3B01AB4E, 1, "GAIMain");
const QN::CBlockDesc PlayersTag(0x95B1D14E, 1, "GAIMainPlayers");
const QN::CBlockDesc StaticsTag(0x736B914E, 1, "GAIMainStatics");
const QN::CBlockDesc DynamicsTag(0xB5D5D51E, 1, "GAIMainDynamics");

// Load accepts ids from 0 up to and including this one, which is why its table has nine entries.
constexpr uint32_t MaxPlayerId = 8;

// A function-local static is built on first use, so it does not depend on the order in which
// static objects of other files are initialised.
std::unique_ptr<CManager>& Instance() {
    static std::unique_ptr<CManager> instance;
    return instance;
}

// The logic's hooks are plain function pointers without an object, so each of these functions
// finds the manager through GetInstance.
void RunTurn() {
    CManager::GetInstance().Update();
}

void OnEntityReplaced(uint32_t oldEntityId, uint32_t newEntityId) {
    CManager::GetInstance().NotifyEntityRecords(oldEntityId, newEntityId);
}

void OnGameEnding() {
    CManager::GetInstance().ForgetRebuilds();
}

// Adds a separator only where one is missing, and accepts either kind at the end. A null or empty
// folder leaves the bare file name, which is looked up in the working directory.
std::string FilePath(const char* folder) {
    std::string path = folder ? folder : "";
    if (!path.empty() && path.back() != '\\' && path.back() != '/')
        path += '\\';
    return path + CManager::FileName;
}

// Answers the first record with the id, or null. The pointer is to the record itself, so it
// survives a reordering of the list but not the record's removal.
template <class T>
T* FindById(const std::vector<std::unique_ptr<T>>& records, uint32_t entityId) {
    for (const std::unique_ptr<T>& record : records) {
        if (record->GetEntityId() == entityId)
            return record.get();
    }
    return nullptr;
}

// Moves the record to index `placed` and counts it, unless it stands before
// that index already (an id the file names twice). The lists are updated in
// their order, so a loaded game keeps the order of the saved one rather than
// the order in which loading the entities made the records again.
template <class T>
void PlaceInSavedOrder(std::vector<std::unique_ptr<T>>& records, const T* record, size_t& placed) {
    const auto found = std::find_if(records.begin(), records.end(),
                                    [record](const std::unique_ptr<T>& held) { return held.get() == record; });
    // The min keeps the iterator inside the list when more records have been placed than it holds.
    const auto at = records.begin() + static_cast<std::ptrdiff_t>(std::min(placed, records.size()));
    if (found == records.end() || found < at)
        return;
    // With A B C D, one record placed and D to come next, the rotation gives A D B C and the count
    // becomes 2. The others keep their relative order, so records the file does not name end up at
    // the back.
    std::rotate(at, found, found + 1);
    ++placed;
}

// Shuts the record down, deletes it and erases it; false when it is not in the sequence.
template <class T>
bool Remove(std::vector<std::unique_ptr<T>>& records, const CObject* record) {
    const auto found = std::find_if(records.begin(), records.end(),
                                    [record](const std::unique_ptr<T>& held) { return held.get() == record; });
    if (found == records.end())
        return false;
    // The record leaves the list before it shuts down, so a search made during Deactivate no
    // longer finds it. It is deleted when this pointer goes out of scope.
    std::unique_ptr<T> removed = std::move(*found);
    records.erase(found);
    removed->Deactivate();
    return true;
}

// All records are deactivated before the first is deleted, so they can still reach one another
// while shutting down. Deactivate must not add to or remove from this same list, because that
// would break the loop.
template <class T>
void ShutDownAll(std::vector<std::unique_ptr<T>>& objects) {
    for (std::unique_ptr<T>& object : objects)
        object->Deactivate();
    objects.clear();
}

// Opens "ai.bin"; a file that cannot be opened throws the file exception of `failure`.
void OpenOrThrow(QN::CFileStreamEx& file, const std::string& path, uint32_t mode, uint32_t failure) {
    // Open can fail by returning false or by throwing; both end in the one exception kind the
    // caller chose, and the original one is dropped.
    bool opened = false;
    try {
        opened = file.Open(path.c_str(), mode);
    } catch (const QN::CFileException&) {
        opened = false;
    }
    if (!opened)
        throw QN::CFileException(failure, path.c_str());
}

// A block of the count, then each record's id and its own blocks.
template <class T, class IdGetter>
void SaveRecords(QN::IFormatter& formatter, const QN::CBlockDesc& tag, const std::vector<std::unique_ptr<T>>& records,
                 IdGetter id) {
    // The id stands before the record's own data so that Load can pick the record that has to read
    // it.
    formatter.WriteBlockBegin(tag);
    formatter.WriteUInt32(static_cast<uint32_t>(records.size()));
    for (const std::unique_ptr<T>& record : records) {
        formatter.WriteUInt32(((*record).*id)());
        record->Save(formatter);
    }
    formatter.WriteBlockEnd(tag);
}

}  // namespace

// Exists only between Create and the destruction of the lists; elsewhere a null m_lists means that
// no game is running, and the methods then do nothing or answer null.
struct CManager::SLists {
    std::vector<std::unique_ptr<CPlayer>> players;
    std::vector<std::unique_ptr<CEntityDynamic>> dynamics;
    std::vector<std::unique_ptr<CEntityStatic>> statics;
};

// Makes the manager on first request. Without Create it has no lists, so a turn or notice that
// reaches it has no effect.
CManager& CManager::GetInstance() {
    std::unique_ptr<CManager>& instance = Instance();
    if (!instance)
        instance.reset(new CManager);
    return *instance;
}

// The destructor shuts the lists down; references taken from GetInstance are dead afterwards, and
// the next call makes a new manager.
void CManager::FreeInstance() {
    Instance().reset();
}

CManager::CManager() = default;

CManager::~CManager() {
    DestroyLists();
}

// Lists of an earlier game are shut down first, so calling this again starts over. The new lists
// are in place before the hooks are set, because a registration may follow as soon as the registry
// knows the manager.
void CManager::Create() {
    DestroyLists();
    m_lists = std::make_unique<SLists>();
    SetAgentRegistry(this);
    GGL::SetComputerPlayersTurn(&RunTurn);
    GGL::SetEntityCreatedNotifier(&OnEntityReplaced);
    GGL::SetGameEndingNotice(&OnGameEnding);
}

void CManager::Destroy() {
    DestroyLists();
}

// Returns at once when there are no lists, so Destroy followed by the destructor does the work
// once.
void CManager::DestroyLists() {
    if (!m_lists)
        return;
    // The hooks go before the records do, so that no turn or entity notice meets half-emptied
    // lists. They are cleared only while the registry still names this manager, which leaves
    // another one's hooks alone.
    if (GetAgentRegistry() == this) {
        SetAgentRegistry(nullptr);
        GGL::SetComputerPlayersTurn(nullptr);
        GGL::SetEntityCreatedNotifier(nullptr);
        GGL::SetGameEndingNotice(nullptr);
    }
    // The game ends: its buildings go without being built again.
    ForgetRebuilds();
    // The records reach their players while they shut down: they go first.
    ShutDownAll(m_lists->dynamics);
    ShutDownAll(m_lists->statics);
    ShutDownAll(m_lists->players);
    m_lists.reset();
    // The time line is shared and lives outside the lists, so it has to be emptied separately or
    // its entries would reach the next game.
    GetTimeLine().Clear();
}

// Runs on the logic's game-ending notice and again in DestroyLists, so the buildings are covered
// even when the lists go without that notice.
void CManager::ForgetRebuilds() {
    if (!m_lists)
        return;
    for (const std::unique_ptr<CEntityStatic>& record : m_lists->statics)
        record->ForgetRebuild();
}

// The order matters: armies check their targets first, then units and buildings update, and
// players come last and so see this turn's state of their records. Nothing called from one of
// these loops may add to or remove from the list being walked, as that would invalidate its
// iterator.
void CManager::Update() {
    if (!m_enabled || !m_lists)
        return;
    for (const std::unique_ptr<CPlayer>& player : m_lists->players) {
        for (int i = 0; i < CPlayer::ArmyCount; ++i)
            player->GetArmy(i).ValidateTarget();
    }
    for (const std::unique_ptr<CEntityDynamic>& record : m_lists->dynamics)
        record->Update();
    for (const std::unique_ptr<CEntityStatic>& record : m_lists->statics)
        record->Update();
    for (const std::unique_ptr<CPlayer>& player : m_lists->players)
        player->Update();
}

CPlayer* CManager::FindPlayer(uint32_t playerId) const {
    if (!m_lists)
        return nullptr;
    for (const std::unique_ptr<CPlayer>& player : m_lists->players) {
        if (player->GetPlayerId() == playerId)
            return player.get();
    }
    return nullptr;
}

// Units are searched before buildings.
CEntity* CManager::FindEntityRecord(uint32_t entityId) const {
    if (CEntityDynamic* record = FindDynamicEntityRecord(entityId))
        return record;
    return m_lists ? FindById(m_lists->statics, entityId) : nullptr;
}

CEntityDynamic* CManager::FindDynamicEntityRecord(uint32_t entityId) const {
    return m_lists ? FindById(m_lists->dynamics, entityId) : nullptr;
}

// The player is in the list before Init runs, so a search by pointer finds it already. The pointer
// stays valid when the list grows, because only the owning pointers move.
CPlayer* CManager::CreatePlayer(const CPlayer::SCreation& creation) {
    if (!m_lists)
        return nullptr;
    m_lists->players.push_back(std::make_unique<CPlayer>());
    CPlayer* player = m_lists->players.back().get();
    player->Init(creation);
    return player;
}

// A new player starts from the cell of the entity that made it necessary. Null comes back only
// when there are no lists.
CPlayer* CManager::FindOrCreatePlayer(uint32_t playerId, uint32_t entityId) {
    if (CPlayer* player = FindPlayer(playerId))
        return player;
    return CreatePlayer({playerId, RecordWorld::EntityCell(entityId)});
}

// Does not look for an existing record of the id; lookups by id find only the first, so an entity
// should be registered once.
CEntityDynamic* CManager::CreateDynamicEntityRecord(uint32_t entityId, uint32_t playerId) {
    if (!m_lists)
        return nullptr;
    CPlayer* player = FindOrCreatePlayer(playerId, entityId);
    auto record = std::make_unique<CEntityDynamic>();
    // Initialised before it is listed, the other way round from CreatePlayer: a search by id
    // during Init does not find the record yet.
    record->Init(entityId, player);
    m_lists->dynamics.push_back(std::move(record));
    return m_lists->dynamics.back().get();
}

CEntityStatic* CManager::CreateStaticEntityRecord(uint32_t entityId, uint32_t playerId) {
    if (!m_lists)
        return nullptr;
    CPlayer* player = FindOrCreatePlayer(playerId, entityId);
    auto record = std::make_unique<CEntityStatic>();
    record->Init(entityId, player);
    m_lists->statics.push_back(std::move(record));
    CEntityStatic* made = m_lists->statics.back().get();
    // A stone pit also sets its player's anchor. FixPosition has to come first because the anchor
    // is read from the record's position right after it. The player needs no null check, since the
    // lists are known to exist here.
    if (made->GetKind() == KindStonePit) {
        made->FixPosition();
        player->SetAnchor(made->GetPosition());
    }
    return made;
}

void CManager::RemoveEntityRecord(CObject* record) {
    if (!m_lists || !record)
        return;
    // Found by address before anything is read: a record of an earlier game is never touched.
    const auto same = [record](const auto& held) { return held.get() == record; };
    // Answers which list owns the record, and with it whether the pointer may be used as an entity
    // at all; a record in neither list is ignored.
    const bool dynamic = std::any_of(m_lists->dynamics.begin(), m_lists->dynamics.end(), same);
    const bool building = !dynamic && std::any_of(m_lists->statics.begin(), m_lists->statics.end(), same);
    if (!dynamic && !building)
        return;
    // No army keeps a target record that is about to go.
    const CEntity* entity = static_cast<const CEntity*>(record);
    // Every army of every player is asked, since the record may be the target of a player other
    // than its own.
    for (const std::unique_ptr<CPlayer>& player : m_lists->players) {
        for (int i = 0; i < CPlayer::ArmyCount; ++i)
            player->GetArmy(i).GetFormation().GetTarget().Forget(entity);
    }
    if (dynamic)
        Remove(m_lists->dynamics, record);
    else
        Remove(m_lists->statics, record);
}

// Hands a record over to the entity that replaces its own: when 70 is replaced by 91, the record
// of 70 keeps its state and answers to 91 from then on. Both lists are walked to the end, so
// several records of the old id would all change.
void CManager::NotifyEntityRecords(uint32_t oldEntityId, uint32_t newEntityId) {
    if (!m_enabled || !m_lists || oldEntityId == newEntityId)
        return;
    for (const std::unique_ptr<CEntityDynamic>& record : m_lists->dynamics) {
        if (record->GetEntityId() == oldEntityId)
            record->SetEntityId(newEntityId);
    }
    for (const std::unique_ptr<CEntityStatic>& record : m_lists->statics) {
        if (record->GetEntityId() == oldEntityId)
            record->SetEntityId(newEntityId);
    }
}

// The static empty list gives the reference something to point to when no game is running, so
// callers can loop without a check.
const std::vector<std::unique_ptr<CPlayer>>& CManager::GetPlayers() const {
    static const std::vector<std::unique_ptr<CPlayer>> none;
    return m_lists ? m_lists->players : none;
}

const std::vector<std::unique_ptr<CEntityDynamic>>& CManager::GetDynamicRecords() const {
    static const std::vector<std::unique_ptr<CEntityDynamic>> none;
    return m_lists ? m_lists->dynamics : none;
}

const std::vector<std::unique_ptr<CEntityStatic>>& CManager::GetStaticRecords() const {
    static const std::vector<std::unique_ptr<CEntityStatic>> none;
    return m_lists ? m_lists->statics : none;
}

void CManager::RegisterAgent(uint32_t entityId, int32_t player) {
    CreateDynamicEntityRecord(entityId, static_cast<uint32_t>(player));
}

// Searches both lists, so the id of a building removes its record too.
void CManager::UnregisterAgent(uint32_t entityId) {
    if (m_lists)
        RemoveEntityRecord(FindEntityRecord(entityId));
}

// The caller learns only whether a record was made; the record itself is not handed on.
bool CManager::RegisterStaticEntity(uint32_t buildingId, int32_t player) {
    CEntity* record = nullptr;
    return CreateRecord(buildingId, player, true, record);
}

// The output is cleared first, so each refusal leaves it null. Refused are a disabled manager,
// missing lists and negative players, which would turn into huge ids when made unsigned.
bool CManager::CreateRecord(uint32_t entityId, int32_t player, bool building, CEntity*& record) {
    record = nullptr;
    if (!m_enabled || !m_lists || player < 0)
        return false;
    if (!building) {
        record = CreateDynamicEntityRecord(entityId, static_cast<uint32_t>(player));
        return record != nullptr;
    }
    // Walls and bridges get no record, so the computer players do not manage them.
    if (IsWall(entityId) || IsBridge(entityId))
        return false;
    record = CreateStaticEntityRecord(entityId, static_cast<uint32_t>(player));
    return record != nullptr;
}

void CManager::ReleaseRecord(uint32_t, CEntity* record) {
    // Compared by address only: a record of an earlier game is never touched.
    if (m_enabled && m_lists)
        RemoveEntityRecord(record);
}

// Opens the file and leaves the content to the stream version below. A file that cannot be opened
// throws instead of being skipped.
void CManager::Save(const char* folder) {
    if (!m_enabled || !m_lists)
        return;
    const std::string path = FilePath(folder);
    QN::CFileStreamEx file;
    OpenOrThrow(file, path, QN::OpenMode::WriteNew, QN::CFileException::KindSystem);
    Save(file);
    QN::Log("Computer players saved: %zu players, %zu unit and %zu building records.\n", m_lists->players.size(),
            m_lists->dynamics.size(), m_lists->statics.size());
}

void CManager::Save(QN::IStream& stream) {
    if (!m_lists)
        return;
    QN::CBinaryFormatter* formatter = QN::CBinaryFormatter::CreateForID(&stream, QN::IFormatter::BinaryFormatterId);
    // The formatter is freed by Release and not by delete; the owner makes sure of this even when
    // a record throws while saving.
    std::unique_ptr<QN::IFormatter, void (*)(QN::IFormatter*)> owner(formatter,
                                                                      [](QN::IFormatter* f) { f->Release(); });
    formatter->BeginChunk();
    formatter->WriteBlockBegin(MainTag);

    // Players come first, so Load has made any missing player before it reads the buildings and
    // units.
    SaveRecords(*formatter, PlayersTag, m_lists->players, &CPlayer::GetPlayerId);
    SaveRecords(*formatter, StaticsTag, m_lists->statics, &CEntityStatic::GetEntityId);
    SaveRecords(*formatter, DynamicsTag, m_lists->dynamics, &CEntityDynamic::GetEntityId);

    GetTimeLine().Save(*formatter);
    formatter->WriteBlockEnd(MainTag);
    formatter->EndChunk();
}

// Call it after the entities are loaded: units and buildings get their state only if their records
// exist by then, and this function makes none for them.
void CManager::Load(const char* folder) {
    if (!m_enabled || !m_lists)
        return;
    const std::string path = FilePath(folder);
    QN::CFileStreamEx file;
    OpenOrThrow(file, path, QN::OpenMode::ReadExistingSilent, QN::CFileException::KindNotFound);
    Load(file);
    QN::Log("Computer players loaded: %zu players, %zu unit and %zu building records.\n", m_lists->players.size(),
            m_lists->dynamics.size(), m_lists->statics.size());
}

void CManager::Load(QN::IStream& stream) {
    if (!m_lists)
        return;
    std::unique_ptr<QN::IFormatter, void (*)(QN::IFormatter*)> formatter(QN::IFormatter::CreateFromStream(&stream),
                                                                         [](QN::IFormatter* f) { f->Release(); });
    formatter->ReadBlockBegin(MainTag, QN::IFormatter::DescriptorVersion);
    // The saved lines say who stands where: every member is let go first.
    for (const std::unique_ptr<CPlayer>& player : m_lists->players) {
        for (int i = 0; i < CPlayer::ArmyCount; ++i)
            player->GetArmy(i).GetFormation().ClearLines();
    }

    formatter->ReadBlockBegin(PlayersTag, QN::IFormatter::DescriptorVersion);
    const uint32_t players = formatter->ReadUInt32();
    std::array<bool, MaxPlayerId + 1> seen{};
    // Counts the records already put in their saved place; it starts again at 0 for each list.
    size_t placed = 0;
    for (uint32_t i = 0; i < players; ++i) {
        const uint32_t playerId = formatter->ReadUInt32();
        // The range is tested before the table is read, so an id of 9 never indexes past its end.
        // A second entry for the same player is refused as well.
        if (playerId > MaxPlayerId || seen[playerId]) {
            const std::string message = "Invalid computer player id " + std::to_string(playerId) + " in ai.bin!";
            throw QN::CMessageException(message.c_str());
        }
        seen[playerId] = true;
        // A player whose entities made no record yet is created with an empty cell, and its state
        // is then read from the file.
        CPlayer* player = FindPlayer(playerId);
        if (!player)
            player = CreatePlayer({playerId, {}});
        PlaceInSavedOrder(m_lists->players, player, placed);
        player->Load(*formatter);
    }
    formatter->ReadBlockEnd(PlayersTag);

    formatter->ReadBlockBegin(StaticsTag, QN::IFormatter::DescriptorVersion);
    const uint32_t statics = formatter->ReadUInt32();
    placed = 0;
    for (uint32_t i = 0; i < statics; ++i) {
        const uint32_t entityId = formatter->ReadUInt32();
        if (CEntityStatic* record = FindById(m_lists->statics, entityId)) {
            PlaceInSavedOrder(m_lists->statics, record, placed);
            record->Load(*formatter);
            continue;
        }
        QN::Log("ai.bin: no computer-player record for building %u; its state is skipped.\n", entityId);
        // The state still has to be read, or the next id would be taken from the middle of this
        // record; a scratch record takes it and is dropped.
        CEntityStatic unused;
        unused.Load(*formatter);
    }
    formatter->ReadBlockEnd(StaticsTag);

    formatter->ReadBlockBegin(DynamicsTag, QN::IFormatter::DescriptorVersion);
    const uint32_t dynamics = formatter->ReadUInt32();
    placed = 0;
    for (uint32_t i = 0; i < dynamics; ++i) {
        const uint32_t entityId = formatter->ReadUInt32();
        if (CEntityDynamic* record = FindById(m_lists->dynamics, entityId)) {
            PlaceInSavedOrder(m_lists->dynamics, record, placed);
            record->Load(*formatter);
            continue;
        }
        QN::Log("ai.bin: no computer-player record for unit %u; its state is skipped.\n", entityId);
        // As with the buildings, reading into a scratch record moves the stream on to the next id.
        CEntityDynamic unused;
        unused.Load(*formatter);
    }
    formatter->ReadBlockEnd(DynamicsTag);

    // Comes after the three lists and before the main block ends, just as Save writes it.
    GetTimeLine().Load(*formatter);
    formatter->ReadBlockEnd(MainTag);
}

}  // namespace GAI
