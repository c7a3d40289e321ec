// The engine logic's part files of a saved game: Save and Load of the world.
#include "core/BinarySerializer.h"
#include "core/Exception.h"
#include "core/FileStreamEx.h"
#include "core/Log.h"
#include "core/ReleasePtr.h"
#include "core/StreamOpenMode.h"
#include "core/TypeHandler.h"
#include "core/VectorListHandler.h"
#include "logic/engine/Effect.h"
#include "logic/engine/EffectStore.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EntityVectorMap.h"
#include "logic/engine/GLEScripting.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/LogicFPMode.h"
#include "logic/engine/MapProps.h"
#include "logic/engine/MapSignals.h"
#include "logic/engine/PlayerExploration.h"
#include "logic/engine/PlayerFeedback.h"
#include "logic/engine/Players.h"
#include "logic/engine/RegionLists.h"
#include "logic/engine/TerrainHiRes.h"
#include "logic/engine/TerrainVertexColors.h"
#include "logic/interfaces/GlobalEventPoster.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "logic/interfaces/events/EngineFeedbackIds.h"
#include "script/LuaGlobalsWriter.h"
#include "script/ScriptTriggerSystem.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace EGL {

namespace {

using QN::CFieldInfo;

// Far above the largest world's part (a full entity store, an 831 x 831 landscape).
constexpr uint32_t MaxPartSize = 512u << 20;

// A part could not be read: Load answers false with this logged.
class CPartError {
public:
    explicit CPartError(std::string path) : m_path(std::move(path)) {}
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// Joins folder and part name with a backslash. The buffer holds 511 characters and the terminator:
// a folder of 500 characters with "Landscape.bin" needs 500 + 1 + 13 = 514, so it throws instead
// of using a cut path. Save and Load both catch this exception and answer false.
std::string PartPath(const char* folder, const char* name) {
    char path[512];
    const int n = std::snprintf(path, sizeof(path), "%s\\%s", folder, name);
    if (n < 0 || static_cast<size_t>(n) >= sizeof(path))
        throw QN::CFileException(QN::CFileException::KindInvalid, name);
    return path;
}

using Serializer = QN::TReleasePtr<QN::CBinarySerializer>;

// Save and Load both get their serializer here, so the two sides agree on the format modes; a
// change here affects the reading of games already saved.
Serializer MakeSerializer() {
    return Serializer(
        QN::CBinarySerializer::Create(QN::IBinarySerializer::SelfDescribing, QN::IBinarySerializer::ReferenceInline));
}

// "GameInfo.bin" and "Random.bin".
const CFieldInfo* GameInfoTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::Member("CurrentTurn", QN_FIELD_OFFSET(CGameTime, currentTurn), 4, &QN::UIntFieldHandler),
        CFieldInfo::Member("GlobalMoveSpeedModifier", QN_FIELD_OFFSET(CGameTime, globalMoveSpeedModifier), 4,
                           &QN::FloatFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

// A record of its own, so that the table describes this struct and not the game logic that holds
// the seed.
struct CRandomRecord {
    uint32_t seed = 0;
};

const CFieldInfo* RandomTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::Member("Seed", QN_FIELD_OFFSET(CRandomRecord, seed), 4, &QN::UIntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

// "RegionArray.bin": the region lists, then the effect blocks, as ids.
struct CSavedItems {
    std::vector<uint32_t> item;
};

// Two handlers work together here: the list handler deals with the vector, the field handler with
// each 4-byte id in it. Regions and effect blocks share this table.
const CFieldInfo* ItemsTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::Member("Item", QN_FIELD_OFFSET(CSavedItems, item), 4, &QN::UIntFieldHandler,
                           QN::GetU32VectorListHandler()),
        CFieldInfo::End(),
    };
    return table;
}

// The position in entityVector is the region's category. No category number is stored, so Save
// writes empty lists too; leaving one out would shift the later lists to the wrong category.
struct CSavedRegion {
    std::vector<CSavedItems> entityVector;
    uint32_t ornamentalItemsUpdateCounter = 0;
};

struct CSavedRegions {
    std::vector<CSavedRegion> region;
};

const CFieldInfo* RegionsTable() {
    static const CFieldInfo regionTable[] = {
        CFieldInfo::Embedded("EntityVector", QN_FIELD_OFFSET(CSavedRegion, entityVector), sizeof(CSavedItems),
                             ItemsTable(), QN::GetVectorListHandler<CSavedItems>()),
        CFieldInfo::Member("OrnamentalItemsUpdateCounter", QN_FIELD_OFFSET(CSavedRegion, ornamentalItemsUpdateCounter),
                           4, &QN::UIntFieldHandler),
        CFieldInfo::End(),
    };
    static const CFieldInfo table[] = {
        CFieldInfo::Embedded("Region", QN_FIELD_OFFSET(CSavedRegions, region), sizeof(CSavedRegion), regionTable,
                             QN::GetVectorListHandler<CSavedRegion>()),
        CFieldInfo::End(),
    };
    return table;
}

// A struct around a single member, because the saved form nests an "EffectVector" inside each
// "EffectBlock".
struct CSavedEffectBlock {
    CSavedItems effectVector;
};

struct CSavedEffectBlocks {
    std::vector<CSavedEffectBlock> block;
};

const CFieldInfo* EffectBlocksTable() {
    static const CFieldInfo blockTable[] = {
        CFieldInfo::Embedded("EffectVector", QN_FIELD_OFFSET(CSavedEffectBlock, effectVector), sizeof(CSavedItems),
                             ItemsTable()),
        CFieldInfo::End(),
    };
    static const CFieldInfo table[] = {
        CFieldInfo::Embedded("EffectBlock", QN_FIELD_OFFSET(CSavedEffectBlocks, block), sizeof(CSavedEffectBlock),
                             blockTable, QN::GetVectorListHandler<CSavedEffectBlock>()),
        CFieldInfo::End(),
    };
    return table;
}

// "EGLPlayerManager.bin": the nine player records (0 unused), then the exploration update.
struct CSavedTypeEntities {
    uint32_t entityType = 0;
    std::vector<uint32_t> item;
};

// The handlers are plain pointers because the serializer fills them through Pointer fields of the
// general object type. CSavedPlayers decides who deletes them.
struct CSavedPlayer {
    bool playerInGame = false;
    QN::IObject* explorationHandler = nullptr;
    QN::IObject* feedbackHandler = nullptr;
    std::vector<CSavedTypeEntities> entityVectorMap;
};

struct CSavedPlayers {
    // Not copyable: two copies would hold the same handlers and delete them twice.
    CSavedPlayers() = default;
    CSavedPlayers(const CSavedPlayers&) = delete;
    CSavedPlayers& operator=(const CSavedPlayers&) = delete;
    // Owns what a read made; a save only borrows the world's objects and clears them first.
    ~CSavedPlayers() {
        // Deleting null does nothing, so pointers that were handed over or forgotten need no
        // further check.
        for (CSavedPlayer& p : player) {
            delete p.explorationHandler;
            delete p.feedbackHandler;
        }
        delete explorationUpdate;
    }
    // Must run before the destructor whenever the pointers belong to the live world.
    void Forget() {
        for (CSavedPlayer& p : player)
            p.explorationHandler = p.feedbackHandler = nullptr;
        explorationUpdate = nullptr;
    }

    std::vector<CSavedPlayer> player;
    QN::IObject* explorationUpdate = nullptr;
};

// A Pointer field does not fix the class of the object that is read. LoadedPlayers therefore
// checks each handler it uses with a dynamic_cast.
const CFieldInfo* PlayersTable() {
    static const CFieldInfo typeTable[] = {
        CFieldInfo::Member("EntityType", QN_FIELD_OFFSET(CSavedTypeEntities, entityType), 4, &QN::UIntFieldHandler),
        CFieldInfo::Member("Item", QN_FIELD_OFFSET(CSavedTypeEntities, item), 4, &QN::UIntFieldHandler,
                           QN::GetU32VectorListHandler()),
        CFieldInfo::End(),
    };
    static const CFieldInfo playerTable[] = {
        CFieldInfo::Member("PlayerInGame", QN_FIELD_OFFSET(CSavedPlayer, playerInGame), 1, &QN::BoolFieldHandler),
        CFieldInfo::Pointer("ExplorationHandler", QN_FIELD_OFFSET(CSavedPlayer, explorationHandler)),
        CFieldInfo::Pointer("FeedbackHandler", QN_FIELD_OFFSET(CSavedPlayer, feedbackHandler)),
        CFieldInfo::Embedded("EntityVectorMap", QN_FIELD_OFFSET(CSavedPlayer, entityVectorMap),
                             sizeof(CSavedTypeEntities), typeTable, QN::GetVectorListHandler<CSavedTypeEntities>()),
        CFieldInfo::End(),
    };
    static const CFieldInfo table[] = {
        CFieldInfo::Embedded("Player", QN_FIELD_OFFSET(CSavedPlayers, player), sizeof(CSavedPlayer), playerTable,
                             QN::GetVectorListHandler<CSavedPlayer>()),
        CFieldInfo::Pointer("ExplorationUpdate", QN_FIELD_OFFSET(CSavedPlayers, explorationUpdate)),
        CFieldInfo::End(),
    };
    return table;
}

// A part's bytes in memory, named after its file: a part is written with one
// write and read whole before it is parsed.
class CPartStream final : public QN::CMemoryStream {
public:
    explicit CPartStream(std::string path) : m_path(std::move(path)) {}
    const char* GetName() const override { return m_path.c_str(); }

    // Writes the bytes into the file (created or truncated).
    void Commit() {
        // Opening truncates an existing file, so callers serialize the whole part into memory
        // before they call Commit. If serializing throws, the file on disk has not been touched.
        QN::CFileStreamEx out;
        if (!out.Open(m_path.c_str(), QN::OpenMode::WriteNew))
            throw QN::CFileException(QN::CFileException::KindSystem, m_path.c_str());
        out.Write(GetBuffer(), GetSize());
    }
    // Reads the whole file; false when it is missing, cannot be opened or is too large.
    bool Fetch() {
        QN::CFileStreamEx in;
        // Open can report failure by its result or by an exception. Both become false here, so
        // that the caller decides whether the part may be missing: the vertex colours may, the
        // parts read through FetchRequired may not.
        try {
            if (!in.Open(m_path.c_str(), QN::OpenMode::ReadExistingSilent))
                return false;
        } catch (const QN::CException&) {
            return false;
        }
        // Checked before the bytes are taken into memory. The limit is 512 * 1048576 = 536870912
        // bytes, and a file of exactly that size still passes.
        if (in.GetSize() > MaxPartSize) {
            QN::Log("Load: %s is larger than a saved part can be\n", m_path.c_str());
            return false;
        }
        AppendFromStream(in, in.GetSize());
        // Appending fills the stream from its start; parsing has to begin at byte 0 again.
        SetPosition(0);
        return true;
    }
    // Fetch, or the part error naming the file.
    void FetchRequired() {
        if (Fetch())
            return;
        QN::Log("Load: %s is missing or cannot be opened\n", m_path.c_str());
        throw CPartError(m_path);
    }

private:
    std::string m_path;
};

// Reads one structure from the file's current position, so two calls in a row read two structures
// stored one after the other, as "RegionArray.bin" needs. A failed read ends the load through
// CPartError, which carries the path to Load.
void ReadStruct(QN::CBinarySerializer& reader, CPartStream& file, const std::string& path, void* data,
                const CFieldInfo* table) {
    if (!reader.DeserializeStruct(&file, data, table)) {
        QN::Log("Load: %s is damaged\n", path.c_str());
        throw CPartError(path);
    }
}

// The same for a whole object. It is read into an object that already exists, so nothing changes
// owner.
void ReadObject(QN::CBinarySerializer& reader, CPartStream& file, const std::string& path, QN::IObject* object) {
    if (!reader.Deserialize(&file, object)) {
        QN::Log("Load: %s is damaged\n", path.c_str());
        throw CPartError(path);
    }
}

// A saved game names the class of every object it holds: an entity slot
// whose object is no entity, or a behaviour list holding something that is no
// behaviour, refuses the load (the foreign objects are deleted).
void RefuseForeignObjects(CGLEEntityManager& store, const std::string& path) {
    // Starts with the items the store itself refused while reading, then adds the behaviours
    // removed from each entity. One refused item and two foreign behaviours give 3. The walk goes
    // through the used slots before anything is thrown, so the removal is complete even though the
    // load fails.
    size_t foreign = static_cast<size_t>(store.GetRefusedItemCount());
    for (int32_t s = 1; s <= store.GetHighestUsedSlot(); ++s) {
        if (CGLEEntity* entity = store.GetSlot(s).item)
            foreign += entity->RemoveForeignBehaviors();
    }
    if (foreign == 0)
        return;
    QN::Log("Load: %s holds %u objects of classes that do not belong where they stand\n", path.c_str(),
            static_cast<unsigned>(foreign));
    throw CPartError(path);
}

// Ends the store's loading however the read ends, so its counters come from the slots read.
template <class Store>
class CLoadingScope {
public:
    // BeginLoading and FinishLoading have to come in pairs. The destructor keeps the pair when
    // ReadStruct throws in between; a copy of the scope would finish the same store twice, hence
    // no copying.
    explicit CLoadingScope(Store& store) : m_store(store) { m_store.BeginLoading(); }
    ~CLoadingScope() { m_store.FinishLoading(); }
    CLoadingScope(const CLoadingScope&) = delete;
    CLoadingScope& operator=(const CLoadingScope&) = delete;

private:
    Store& m_store;
};

// The player manager of the saved records: the present players added anew,
// then given their loaded handlers where these fit the map.
std::unique_ptr<CGLEPlayers> LoadedPlayers(CSavedPlayers& saved, const CGLELandscape& landscape,
                                           const std::string& path) {
    // The manager is sized by the landscape passed in, so the saved landscape has to be installed
    // before this is called.
    auto players = std::make_unique<CGLEPlayers>(landscape.GetTerrainHiRes().GetSizeX(),
                                                 landscape.GetTerrainHiRes().GetSizeY());
    // Logs and returns the error instead of throwing it, so that each check below shows its own
    // throw.
    const auto damaged = [&path]() {
        QN::Log("Load: %s is damaged\n", path.c_str());
        return CPartError(path);
    };
    // Records are indexed by player number up to MaxPlayer, with 0 unused, so the list needs
    // MaxPlayer + 1 entries. This check is what lets the loop index the vector without testing
    // again.
    if (saved.player.size() != static_cast<size_t>(CGLEPlayers::MaxPlayer) + 1)
        throw damaged();
    for (int p = 1; p <= CGLEPlayers::MaxPlayer; ++p) {
        CSavedPlayer& record = saved.player[static_cast<size_t>(p)];
        // Handlers saved for an absent player stay in the record and are deleted with it.
        if (!record.playerInGame)
            continue;
        players->AddPlayer(p);
        // A null handler is accepted: the cast gives null and the record is null too. A handler
        // that is present but fails the cast is of the wrong class and refuses the load.
        auto* exploration = dynamic_cast<CPlayerExplorationHandler*>(record.explorationHandler);
        auto* feedback = dynamic_cast<CPlayerFeedbackHandler*>(record.feedbackHandler);
        if ((record.explorationHandler && !exploration) || (record.feedbackHandler && !feedback))
            throw damaged();
        if (exploration) {
            // AddPlayer has just made this handler for the current map, so its sizes are the ones
            // a loaded handler must match. AfterLoad comes first in the condition, and a false
            // answer skips the comparisons. A handler with playerId 5 in record 3 is refused.
            const CPlayerExplorationHandler& fresh = *players->GetExplorationHandler(p);
            if (!exploration->AfterLoad() || exploration->playerId != static_cast<uint32_t>(p) ||
                exploration->mapSizeX != fresh.mapSizeX || exploration->mapSizeY != fresh.mapSizeY)
                throw damaged();
        }
        if (feedback && feedback->playerId != static_cast<uint32_t>(p))
            throw damaged();
        // Ownership moves here: the record lets go before the manager adopts, or the record's
        // destructor would delete handlers in use. The throws above happen while the record still
        // owns them, so a refused load deletes them there.
        record.explorationHandler = nullptr;
        record.feedbackHandler = nullptr;
        players->AdoptLoaded(p, exploration, feedback);
    }
    if (saved.explorationUpdate) {
        auto* update = dynamic_cast<CPlayerExplorationUpdate*>(saved.explorationUpdate);
        if (!update)
            throw damaged();
        // Released only once the class is known to fit, for the same reason as the handlers.
        // Without a saved update the manager keeps the one it was built with.
        saved.explorationUpdate = nullptr;
        players->SetExplorationUpdate(std::unique_ptr<CPlayerExplorationUpdate>(update));
    }
    return players;
}

// Each player's entity vectors in their saved order; entities they missed join after, in slot order.
void RelinkPlayerEntities(const CSavedPlayers& saved, CGLEEntityManager& store) {
    // Relinking in list order rebuilds the order of the save. If a list holds B before A, B is
    // linked first, even if A sits in a lower slot.
    for (size_t p = 1; p < saved.player.size(); ++p) {
        for (const CSavedTypeEntities& list : saved.player[p].entityVectorMap) {
            for (uint32_t id : list.item) {
                CGLEEntity* entity = store.GetEntity(id);
                // A saved id is used only if it still names a live entity of this player and this
                // type. Others are passed over here and left to the slot walk below.
                if (entity && entity->GetPlayer() == static_cast<int32_t>(p) && entity->GetType() == list.entityType &&
                    !entity->IsDestroyed())
                    entity->RelinkPlayerEntities();
            }
        }
    }
    // This walk also meets entities linked above, so the saved order relies on a repeated
    // RelinkPlayerEntities leaving an entity where it is.
    for (int32_t s = 1; s <= store.GetHighestUsedSlot(); ++s) {
        CGLEEntity* entity = store.GetSlot(s).item;
        if (entity && entity->IsRegistered() && !entity->IsDestroyed())
            entity->RelinkPlayerEntities();
    }
}

}  // namespace

// Turns file exceptions into false; other exceptions pass to the caller. A null folder is taken as
// an empty name. Parts are written one by one, so after false the folder can hold some parts of
// this save without the rest.
bool CGLEGameLogic::Save(const char* folder) {
    CLogicFPMode fpMode;
    try {
        SaveParts(folder ? folder : "");
        return true;
    } catch (const QN::CFileException& e) {
        QN::Log("Save: %s could not be written\n", e.FileName());
        return false;
    }
}

void CGLEGameLogic::SaveParts(const char* folder) {
    Serializer writer = MakeSerializer();
    // Serializes one struct into a stream of its own and then writes that stream as one file. A
    // path that is too long or a file that cannot be opened leaves as a CFileException, which ends
    // the save.
    const auto writeStruct = [&](const char* name, const void* data, const CFieldInfo* table) {
        const std::string path = PartPath(folder, name);
        CPartStream file(path);
        writer->SerializeStruct(&file, data, table, 0);
        file.Commit();
    };
    // Without map properties the defaults are written, because LoadParts refuses a folder whose
    // properties cannot be loaded.
    const CMapProps defaultProps;
    if (!(m_mapProps ? *m_mapProps : defaultProps).SaveToFolder(folder))
        throw QN::CFileException(QN::CFileException::KindSystem, PartPath(folder, CMapProps::FileName).c_str());
    writeStruct("EntityItemMgr.bin", m_entityManager.get(), CGLEEntityManager::GetFieldTable());
    writeStruct("EffectItemMgr.bin", GetEffectManager(), CGLEEffectManager::GetFieldTable());
    {
        // Regions are saved as entity ids, not pointers, which works because the entities keep
        // their ids over a load. The exported lists are moved into the records, so regionIds is
        // used up after the loop.
        std::vector<CRegionIdLists> regionIds;
        m_regionArray->ExportIds(regionIds);
        CSavedRegions regions;
        for (CRegionIdLists& ids : regionIds) {
            CSavedRegion& region = regions.region.emplace_back();
            for (std::vector<uint32_t>& list : ids.ids)
                region.entityVector.push_back(CSavedItems{std::move(list)});
            region.ornamentalItemsUpdateCounter = ids.ornamentalItemsUpdateCounter;
        }
        std::vector<std::vector<uint32_t>> blockIds;
        GetEffectManager()->GetBlockLists().ExportIds(blockIds);
        CSavedEffectBlocks blocks;
        for (std::vector<uint32_t>& ids : blockIds)
            blocks.block.push_back(CSavedEffectBlock{CSavedItems{std::move(ids)}});
        const std::string path = PartPath(folder, "RegionArray.bin");
        CPartStream file(path);
        // Two structures share this file, regions first. LoadParts reads them in the same order,
        // so both places have to change together.
        writer->SerializeStruct(&file, &regions, RegionsTable(), 0);
        writer->SerializeStruct(&file, &blocks, EffectBlocksTable(), 0);
        file.Commit();
    }
    {
        // The part is written even without a script state, since LoadParts requires the file.
        EScr::CLuaGlobalsWriter globals;
        if (m_params.logicScriptState)
            globals.WriteGlobals(m_params.logicScriptState);
        const std::string path = PartPath(folder, "LuaState.bin");
        CPartStream file(path);
        globals.WriteTo(file);
        file.Commit();
    }
    writeStruct("GameInfo.bin", m_gameTime.get(), GameInfoTable());
    if (m_landscape) {
        const std::string path = PartPath(folder, "Landscape.bin");
        CPartStream file(path);
        m_landscape->SaveToStream(file);
        file.Commit();
        // The vertex colours beside it, as the landscape's own writer names them.
        CPartStream colours(PartPath(folder, CTerrainVertexColors::FileName));
        m_landscape->GetVertexColors().SaveToStream(colours);
        colours.Commit();
    }
    CRandomRecord random{m_randomSeed};
    writeStruct("Random.bin", &random, RandomTable());
    // Written only for a trigger system of this class. LoadParts makes the same cast before it
    // asks for the file, so a game without one neither writes nor needs it.
    if (auto* triggers = dynamic_cast<EScr::CScriptTriggerSystem*>(m_triggerSystem)) {
        const std::string path = PartPath(folder, "TriggerSystem.bin");
        CPartStream file(path);
        writer->Serialize(&file, triggers);
        file.Commit();
    }
    CSavedPlayers players;
    // One record more than there are players, so that the player number is the index. Record 0
    // keeps its defaults, as do the others when there is no player manager.
    players.player.resize(CGLEPlayers::MaxPlayer + 1);
    if (m_players) {
        for (int p = 1; p <= CGLEPlayers::MaxPlayer; ++p) {
            CSavedPlayer& saved = players.player[static_cast<size_t>(p)];
            saved.playerInGame = m_players->IsPlayerPresent(p);
            saved.explorationHandler = m_players->GetExplorationHandler(p);
            saved.feedbackHandler = m_players->GetFeedbackHandler(p);
            if (const CEntityVectorMap* entities = m_players->GetEntityVectorMap(p)) {
                // Each type is written with its ids in the vector's current order;
                // RelinkPlayerEntities restores that order from these lists.
                std::vector<uint32_t> types;
                entities->GetTypes(types);
                for (uint32_t type : types) {
                    CSavedTypeEntities& list = saved.entityVectorMap.emplace_back();
                    list.entityType = type;
                    for (auto it = entities->Begin(type); it != entities->End(type); ++it)
                        list.item.push_back((*it)->GetID());
                }
            }
        }
        players.explorationUpdate = &m_players->GetExplorationUpdate();
    }
    // The records point at handlers the live player manager owns. They must be forgotten on the
    // failing path as well, or unwinding would delete them from the running game; the exception
    // then goes on to Save.
    try {
        writeStruct("EGLPlayerManager.bin", &players, PlayersTable());
    } catch (...) {
        players.Forget();
        throw;
    }
    players.Forget();
}

// Answers false for a part that is missing or damaged and for a file exception; other exceptions
// pass to the caller. Steps take effect as they finish, so a false answer leaves the parts
// installed before the failure in force.
bool CGLEGameLogic::Load(const char* folder) {
    CLogicFPMode fpMode;
    try {
        LoadParts(folder ? folder : "");
        return true;
    } catch (const CPartError& e) {
        QN::Log("Load: the saved game in %s was not loaded (%s)\n", folder ? folder : "", e.Path().c_str());
        return false;
    } catch (const QN::CFileException& e) {
        QN::Log("Load: %s could not be read\n", e.FileName());
        return false;
    }
}

// The order of the steps matters. The landscape gives the map size that the players, region lists
// and effect blocks are built with; entities must exist before player vectors are relinked by id;
// and the script globals must be back before the triggers are bound to them.
void CGLEGameLogic::LoadParts(const char* folder) {
    Serializer reader = MakeSerializer();
    // 1. The script globals.
    {
        const std::string path = PartPath(folder, "LuaState.bin");
        CPartStream file(path);
        file.FetchRequired();
        EScr::CLuaGlobalsWriter globals;
        globals.ReadFrom(file);
        // Without a script state the part is still read from the stream, but its globals go
        // nowhere.
        if (m_params.logicScriptState && !globals.ReadGlobals(m_params.logicScriptState)) {
            QN::Log("Load: %s is damaged\n", path.c_str());
            throw CPartError(path);
        }
    }
    // 2. The map properties.
    {
        // Loaded into a new object, so a failed read keeps the current properties.
        auto props = std::make_unique<CMapProps>();
        if (!props->LoadFromFolder(folder))
            throw CPartError(PartPath(folder, CMapProps::FileName));
        m_mapProps = std::move(props);
    }
    // 3. The game time; the turn length stays.
    {
        const std::string path = PartPath(folder, "GameInfo.bin");
        CPartStream file(path);
        file.FetchRequired();
        // Read into a copy, so a damaged part leaves the running time as it was. Copying back two
        // named fields keeps the rest of CGameTime out of reach of the file.
        CGameTime time = *m_gameTime;
        ReadStruct(*reader, file, path, &time, GameInfoTable());
        m_gameTime->currentTurn = time.currentTurn;
        m_gameTime->globalMoveSpeedModifier = time.globalMoveSpeedModifier;
    }
    // The seed (not read by the format's first loaders: every machine would restart from 0).
    {
        const std::string path = PartPath(folder, "Random.bin");
        CPartStream file(path);
        file.FetchRequired();
        // Read into a local record, so m_randomSeed changes only after a successful read.
        CRandomRecord random;
        ReadStruct(*reader, file, path, &random, RandomTable());
        m_randomSeed = random.seed;
    }
    // 4. The landscape and its vertex colours.
    {
        const std::string path = PartPath(folder, "Landscape.bin");
        CPartStream file(path);
        file.FetchRequired();
        std::unique_ptr<CGLELandscape> landscape = CGLELandscape::LoadSaved(file);
        if (!landscape) {
            QN::Log("Load: %s is damaged\n", path.c_str());
            throw CPartError(path);
        }
        // Missing vertex colours stay neutral; damaged ones refuse the load.
        CPartStream colours(PartPath(folder, CTerrainVertexColors::FileName));
        if (colours.Fetch() && !landscape->GetVertexColors().LoadFromStream(colours)) {
            QN::Log("Load: %s is damaged\n", colours.GetName());
            throw CPartError(colours.GetName());
        }
        // Installed only after the landscape and any colours were read, so a damaged part leaves
        // the current landscape in place. The size event follows, with the sizes of the landscape
        // now installed.
        InstallLandscape(std::move(landscape));
        OnMapSizeChanged.Raise(static_cast<int>(m_landscape->GetTerrainHiRes().GetSizeX()),
                               static_cast<int>(m_landscape->GetTerrainHiRes().GetSizeY()));
        m_scripting->AfterLoad();
    }
    // 5. The entities keep their saved ids.
    {
        const std::string path = PartPath(folder, "EntityItemMgr.bin");
        CPartStream file(path);
        file.FetchRequired();
        {
            // The inner block ends the loading scope before the check below, so FinishLoading has
            // run when RefuseForeignObjects walks up to the highest used slot.
            CLoadingScope<CGLEEntityManager> loading(*m_entityManager);
            ReadStruct(*reader, file, path, m_entityManager.get(), CGLEEntityManager::GetFieldTable());
        }
        RefuseForeignObjects(*m_entityManager, path);
    }
    // 6. The effects likewise.
    {
        const std::string path = PartPath(folder, "EffectItemMgr.bin");
        CPartStream file(path);
        file.FetchRequired();
        CGLEEffectManager& effects = *GetEffectManager();
        {
            CLoadingScope<CGLEEffectManager> loading(effects);
            ReadStruct(*reader, file, path, &effects, CGLEEffectManager::GetFieldTable());
        }
        // The store counts items of the wrong class itself. Effects are not searched for
        // behaviours, so this count alone decides.
        if (effects.GetRefusedItemCount() > 0) {
            QN::Log("Load: %s holds %d objects that are no effects\n", path.c_str(),
                    static_cast<int>(effects.GetRefusedItemCount()));
            throw CPartError(path);
        }
    }
    // 7. The player manager.
    {
        const std::string path = PartPath(folder, "EGLPlayerManager.bin");
        CPartStream file(path);
        file.FetchRequired();
        // Has to outlive both calls below: LoadedPlayers takes the handlers out of it, and the
        // relinking still needs its id lists. Handlers nobody adopted are deleted at the end of
        // the block.
        CSavedPlayers saved;
        ReadStruct(*reader, file, path, &saved, PlayersTable());
        // The old manager is emptied and destroyed before the new one is built, so the two never
        // exist side by side. If LoadedPlayers throws, m_players stays null.
        if (m_players)
            m_players->RemoveAllPlayers();
        m_players.reset();
        m_players = LoadedPlayers(saved, *m_landscape, path);
        RelinkPlayerEntities(saved, *m_entityManager);
    }
    // 8. The region lists and effect blocks.
    {
        const std::string path = PartPath(folder, "RegionArray.bin");
        CPartStream file(path);
        file.FetchRequired();
        CSavedRegions regions;
        CSavedEffectBlocks blocks;
        ReadStruct(*reader, file, path, &regions, RegionsTable());
        ReadStruct(*reader, file, path, &blocks, EffectBlocksTable());
        // One entry per saved region, at the same index, so the region's position in the file is
        // its identity.
        std::vector<CRegionIdLists> regionIds(regions.region.size());
        for (size_t r = 0; r < regions.region.size(); ++r) {
            std::vector<CSavedItems>& lists = regions.region[r].entityVector;
            // Bounded by both counts: saved lists beyond CRegion::Categories are ignored, and
            // categories without a saved list stay empty. With two saved lists, categories 0 and 1
            // are filled.
            for (size_t c = 0; c < lists.size() && c < static_cast<size_t>(CRegion::Categories); ++c)
                regionIds[r].ids[c] = std::move(lists[c].item);
            regionIds[r].ornamentalItemsUpdateCounter = regions.region[r].ornamentalItemsUpdateCounter;
        }
        std::vector<std::vector<uint32_t>> blockIds;
        for (CSavedEffectBlock& block : blocks.block)
            blockIds.push_back(std::move(block.effectVector.item));
        // Taken from the landscape installed in step 4, so both imports work with the size of the
        // loaded map.
        const int32_t sizeX = static_cast<int32_t>(m_landscape->GetTerrainHiRes().GetSizeX());
        const int32_t sizeY = static_cast<int32_t>(m_landscape->GetTerrainHiRes().GetSizeY());
        m_regionArray->ImportIds(sizeX, sizeY, regionIds);
        // Has to follow ImportIds, as it works on the lists just imported.
        m_regionArray->CompactAfterLoad();
        GetEffectManager()->GetBlockLists().ImportIds(sizeX, sizeY, blockIds);
    }
    // 9. The saved triggers join the trigger system, bound to the restored globals.
    if (auto* triggers = dynamic_cast<EScr::CScriptTriggerSystem*>(m_triggerSystem)) {
        const std::string path = PartPath(folder, "TriggerSystem.bin");
        CPartStream file(path);
        file.FetchRequired();
        // Reads into the running trigger system instead of replacing it, so m_triggerSystem stays
        // valid. Rebinding comes after, when the saved triggers are there to be bound.
        ReadObject(*reader, file, path, triggers);
        triggers->RebindAfterLoad();
    }
    // 10.
    OnMapLoaded.Raise();
    // Sent last, after OnMapLoaded, when all steps are done. A refused load throws earlier and
    // sends neither.
    CGlobalEventPoster::GetInstance().Post(QN::CEvent(FeedbackEvents::GameLoaded));
}

}  // namespace EGL
