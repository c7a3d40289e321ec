/*
 * Tests the editing interfaces for entities, terrain and water by changing a world through them
 * and reading the result back, partly through the engine's own lookups. Entities are reached
 * through proxies, which hand out their parts by interface id and stay usable after the entity is
 * gone. The fixture creates a world on a 64 x 64 map from shared test data; ending and starting it
 * again gives a fresh world with the same types, which the save and load test needs. Terrain and
 * water calls address cells and must cope with cells off the map.
 */
#include "EngineDataSupport.h"
#include "core/Event.h"
#include "logic/engine/AmbientSoundEntity.h"
#include "logic/engine/EditingInterfaces.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Grid.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/TaskListMgr.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

using EGL::CEditCell;

// The type that cells of the new map already carry: a refused paint reads back as this value.
constexpr uint8_t Meadow = 1;
constexpr uint8_t Cliff = 5;   // blocks walking
constexpr uint8_t Hedge = 6;   // blocks under entities only

// A world of 64 x 64 nodes with the engine's test data, two blocking terrain
// types and an entity type of plain entities.
class Editing : public testing::Test {
protected:
    void SetUp() override {
        // Set before Start(), which passes the table on to the world. The table belongs to the
        // fixture, so a restarted world gets the same blocking types.
        m_terrainTypes[Cliff].blocksWalking = 1;
        m_terrainTypes[Hedge].blocksUnderEntities = 1;
        auto props = std::make_unique<EGL::CGLEEntityProps>();
        props->maxHealth = 100;
        props->needsPlayer = true;
        props->visible = true;
        m_plain = m_data.EntityTypes().AddID("XD_EditTest", 0);
        m_data.Props().SetProps(m_plain, std::move(props));
        Start();
        // Kept out of Start(), so that a test can restart the world and load a saved map instead.
        m_world->NewMap(64, 64);
    }

    void TearDown() override { End(); }

    void Start() {
        EGL::CGLEGameLogicParams params = m_data.Params();
        params.terrainTypeProps = m_terrainTypes;
        m_world = EGL::CGLEGameLogic::Create(params);
        ASSERT_NE(m_world, nullptr);
        m_world->GetTaskListMgr().LoadAll();
    }

    // Pairs with Start(). A test that ends the world itself must start another, because TearDown()
    // calls this again.
    void End() {
        EGL::IGLEGameLogic::Release(m_world);
        m_world = nullptr;
    }

    uint32_t Create(int player = 2, EGL::C2DVector position = {1000.0f, 1000.0f}) {
        EGL::CGLEEntityCreator creator;
        creator.type = m_plain;
        creator.playerId = player;
        creator.position = position;
        creator.name = "Edited";
        return Entities().CreateEntity(creator);
    }

    // These three ask the current m_world on each call, so they stay correct after End() and
    // Start() have replaced it.
    EGL::IGLEEntitiesEditing& Entities() { return *m_world->GetEditingInterfaces()->GetEntitiesEditing(); }
    EGL::IGLETerrainEditing& Terrain() { return *m_world->GetEditingInterfaces()->GetTerrainEditing(); }
    EGL::IGLEWaterEditing& Water() { return *m_world->GetEditingInterfaces()->GetWaterEditing(); }

    // Fetches one part of a proxy. The cast is unchecked, so T must be the interface that
    // interfaceId stands for. A null proxy gives null, which lets callers pass on the result of a
    // failed lookup.
    template <class T>
    T* Part(QN::IObject* proxy, uint32_t interfaceId) {
        return proxy ? static_cast<T*>(proxy->CastToIdentifier(interfaceId)) : nullptr;
    }

    EngineTest::CEngineTestData m_data;
    EGL::CTerrainTypeLogicProps m_terrainTypes[EGL::TerrainTypeCount] = {};
    uint32_t m_plain = 0;
    // Created in Start() and released in End(); the plain pointer does no cleanup of its own.
    EGL::CGLEGameLogic* m_world = nullptr;
};

TEST_F(Editing, EachEntityHasOneProxyAndAMissingOneNone) {
    const uint32_t a = Create();
    const uint32_t b = Create();
    QN::IObject* proxy = Entities().GetEntityProxy(a);
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->GetClassIdentifier(), 0x21EFDEDDu);
    // Asking twice must return the same object, so proxies can be compared by address.
    EXPECT_EQ(Entities().GetEntityProxy(a), proxy);
    EXPECT_NE(Entities().GetEntityProxy(b), proxy);
    EXPECT_EQ(Entities().GetEntityProxy(0), nullptr);
    // b is the newest entity, so b + 1 is an id that no entity has yet.
    EXPECT_EQ(Entities().GetEntityProxy(b + 1), nullptr);
    EXPECT_TRUE(Entities().IsEntityValid(a));
    EXPECT_FALSE(Entities().IsEntityValid(b + 1));
    // 8 is the highest valid player number.
    EXPECT_TRUE(Entities().IsPlayerValid(8));
    EXPECT_FALSE(Entities().IsPlayerValid(9));
}

TEST_F(Editing, AProxyReadsAndPlacesItsEntity) {
    const uint32_t id = Create(3, {1500.0f, 2500.0f});
    QN::IObject* proxy = Entities().GetEntityProxy(id);
    auto* info = Part<EGL::IGLEEEEntityInfo>(proxy, EGL::EntityInfoInterfaceId);
    auto* place = Part<EGL::IGLEEEPosAndOrientation>(proxy, EGL::PosAndOrientationInterfaceId);
    ASSERT_NE(info, nullptr);
    ASSERT_NE(place, nullptr);
    EXPECT_EQ(info->GetEntityId(), id);
    EXPECT_EQ(info->GetEntityType(), m_plain);
    EXPECT_STREQ(info->GetName(), "Edited");
    EXPECT_EQ(info->GetPlayer(), 3);
    EXPECT_TRUE(info->GetNeedsPlayer());
    EGL::CGLEEntityCreator creator;
    EXPECT_TRUE(info->FillCreator(creator));
    EXPECT_EQ(creator.type, m_plain);
    // The cast to the base matters: with several base classes the IEntityDisplay part can have
    // another address than the entity itself.
    EXPECT_EQ(Part<EGL::IEntityDisplay>(proxy, EGL::EntityDisplayInterfaceId),
              static_cast<EGL::IEntityDisplay*>(EGL::GetEntityByID(id)));
    // A plain entity has no ambient sound part, and it answers this id with null just as it does
    // an unknown one.
    EXPECT_EQ(proxy->CastToIdentifier(EGL::AmbientSoundEntityInterfaceId), nullptr);
    EXPECT_EQ(proxy->CastToIdentifier(0x12345678), nullptr);

    EXPECT_TRUE(place->SetOrientation(1.25f));
    EXPECT_TRUE(place->SetScale(2.0f));
    float x = 0.0f;
    float y = 0.0f;
    float angle = 0.0f;
    place->GetPosAndOrientation(x, y, angle);
    // Still the position given at creation: setting orientation and scale must not move the
    // entity.
    EXPECT_FLOAT_EQ(x, 1500.0f);
    EXPECT_FLOAT_EQ(y, 2500.0f);
    EXPECT_FLOAT_EQ(angle, 1.25f);
    EXPECT_FLOAT_EQ(EGL::GetEntityByID(id)->GetScale(), 2.0f);
}

TEST_F(Editing, APositionMustStayBelowTenMillion) {
    const uint32_t id = Create();
    auto* place = Part<EGL::IGLEEEPosAndOrientation>(Entities().GetEntityProxy(id), EGL::PosAndOrientationInterfaceId);
    ASSERT_NE(place, nullptr);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row {
        float x;
        float y;
        bool done;
    };
    // The limit applies to the magnitude and is exclusive: 1e7 and -1e7 are refused, 9999999 is
    // accepted. Floats hold whole numbers exactly up to 16777216, so the two values stay distinct.
    // NaN is refused too. Keep the refused rows first, because they read the entity without a null
    // check.
    const Row rows[] = {{1e7f, 100.0f, false},  {100.0f, -1e7f, false}, {nan, 100.0f, false},
                        {9999999.0f, 100.0f, true}, {2000.0f, 3000.0f, true}};
    for (const Row& row : rows) {
        // Looked up anew for each row, since an accepted position may lie far off the map and the
        // test allows for the entity being gone afterwards.
        const EGL::C2DVector before = EGL::GetEntityByID(id) ? EGL::GetEntityByID(id)->GetPosition()
                                                             : EGL::C2DVector{};
        EXPECT_EQ(place->SetPosition(row.x, row.y), row.done) << row.x << " " << row.y;
        if (!row.done) {
            EXPECT_EQ(EGL::GetEntityByID(id)->GetPosition().x, before.x);
        } else if (EGL::CGLEEntity* entity = EGL::GetEntityByID(id)) {
            EXPECT_EQ(entity->GetPosition().x, row.x);
        }
    }
}

TEST_F(Editing, TheProxyOfADestroyedEntityAnswersZeroAndTrue) {
    const uint32_t id = Create();
    QN::IObject* proxy = Entities().GetEntityProxy(id);
    // Both parts are fetched while the entity lives, because the test is about pointers that a
    // caller still holds after the deletion.
    auto* info = Part<EGL::IGLEEEEntityInfo>(proxy, EGL::EntityInfoInterfaceId);
    auto* place = Part<EGL::IGLEEEPosAndOrientation>(proxy, EGL::PosAndOrientationInterfaceId);
    EXPECT_TRUE(Entities().DeleteEntity(id));
    EXPECT_FALSE(Entities().IsEntityValid(id));
    EXPECT_EQ(info->GetEntityId(), 0u);
    EXPECT_EQ(info->GetEntityType(), 0u);
    EXPECT_EQ(info->GetName(), nullptr);
    // Starts at 7 so that the 0 expected below proves the call wrote to it; the 1.0f values
    // further down serve the same purpose.
    int32_t sector = 7;
    info->GetSector(sector);
    EXPECT_EQ(sector, 0);
    EXPECT_EQ(info->GetPlayer(), 0);
    EXPECT_FALSE(info->GetNeedsPlayer());
    EGL::CGLEEntityCreator creator;
    EXPECT_FALSE(info->FillCreator(creator));
    float x = 1.0f;
    float y = 1.0f;
    float angle = 1.0f;
    place->GetPosAndOrientation(x, y, angle);
    EXPECT_EQ(x + y + angle, 0.0f);
    EXPECT_TRUE(place->SetPosition(100.0f, 100.0f));
    // A live entity refuses 1e8, but without an entity the setters answer true whatever the value.
    EXPECT_TRUE(place->SetPosition(1e8f, 100.0f));
    EXPECT_TRUE(place->SetOrientation(1.0f));
    EXPECT_TRUE(place->SetScale(1.0f));
    // The display part was the entity itself, so unlike info and place it cannot be had any more.
    EXPECT_EQ(proxy->CastToIdentifier(EGL::EntityDisplayInterfaceId), nullptr);
    EXPECT_EQ(Entities().GetEntityProxy(id), nullptr);
    // Deleting an id that is already gone counts as success.
    EXPECT_TRUE(Entities().DeleteEntity(id));
    // A whole turn must still run after the deletion.
    m_world->Tick(nullptr);
}

TEST_F(Editing, DeletingTellsTheEntityFirst) {
    const uint32_t id = Create();
    struct CTold {
        int calls = 0;
        bool registered = false;
        uint32_t id = 0;
        // Looks the entity up during the call, which shows whether the event comes before or after
        // it is taken out of the registry.
        void OnEvent(QN::CEvent*) {
            ++calls;
            registered = EGL::GetEntityByID(id) != nullptr;
        }
    } told;
    told.id = id;
    EGL::GetEntityByID(id)->AddEventHandler(
        EGL::EventId::BeforeReplace, new EGL::TEventHandler<EGL::EventId::BeforeReplace, QN::CEvent, CTold>(&told, &CTold::OnEvent));
    EXPECT_TRUE(Entities().DeleteEntity(id));
    EXPECT_EQ(told.calls, 1);
    EXPECT_TRUE(told.registered);
    EXPECT_EQ(EGL::GetEntityByID(id), nullptr);
    // The lookup by id fails right after the deletion; the manager's item count is compared after
    // one more turn.
    m_world->Tick(nullptr);
    EXPECT_EQ(m_world->GetEntityManager().GetNumberOfItems(), 0);
}

TEST_F(Editing, TheAmbientSoundProxyAnswersTheEntityItself) {
    const uint32_t ambient = m_data.EntityTypes().GetIDByName("XS_Ambient");
    auto props = std::make_unique<EGL::CGLEEntityProps>();
    // Selects the C++ class that creation instantiates. The static_cast at the end of the test is
    // valid because of this.
    props->entityClass = EGL::CAmbientSoundEntity::ClassId;
    m_data.Props().SetProps(ambient, std::move(props));
    EGL::CGLEEntityCreator creator;
    creator.type = ambient;
    const uint32_t id = Entities().CreateEntity(creator);
    QN::IObject* proxy = Entities().GetEntityProxy(id);
    ASSERT_NE(proxy, nullptr);
    // Here the proxy returns the entity's own address, where a plain entity gave null for the same
    // id.
    EXPECT_EQ(proxy->CastToIdentifier(EGL::AmbientSoundEntityInterfaceId),
              static_cast<EGL::CAmbientSoundEntity*>(EGL::GetEntityByID(id)));
}

TEST_F(Editing, ABlockingTypeIsNotPaintedOverBit4) {
    EGL::CGrid& grid = m_world->GetLandscape()->GetGrid();
    // A low-resolution cell covers 4 x 4 grid cells. Cell (3, 2) spans x 12 to 15 and y 8 to 11,
    // and the flag goes to (14, 11), so one flagged grid cell is enough to refuse the paint.
    grid.SetFlags(4 * 3 + 2, 4 * 2 + 3, EGL::CGrid::Bit4);  // inside low-resolution cell (3, 2)
    struct Row {
        CEditCell cell;
        uint8_t type;
        bool done;
        uint8_t after;
    };
    // The rows run in order on one map. Both blocking types are refused on (3, 2) and leave
    // Meadow, then the harmless type 2 goes through. Cliff is accepted on (4, 2), which holds grid
    // cell (17, 9), the one tested for blocking at the end. Cells off the map are refused and read
    // as 0.
    const Row rows[] = {
        {{3, 2}, Cliff, false, Meadow}, {{3, 2}, Hedge, false, Meadow}, {{3, 2}, 2, true, 2},
        {{4, 2}, Cliff, true, Cliff},   {{9999, 2}, 2, false, 0},       {{0xFFFFFFFFu, 0}, 2, false, 0},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Terrain().SetTerrainType(row.cell, row.type), row.done) << row.cell.x << " " << int(row.type);
        EXPECT_EQ(Terrain().GetTerrainType(row.cell), row.after) << row.cell.x << " " << int(row.type);
    }
    // A type change updates the blocking by itself.
    EXPECT_TRUE(m_world->GetLandscape()->IsPositionBlocked({1700.0f, 900.0f}, EGL::CGrid::Blocked));
}

TEST_F(Editing, CellsOffTheMapAreIgnored) {
    // 64 is the first index past either edge. The largest unsigned value would be -1 if it were
    // treated as signed, so it catches a bounds check that looks at the upper end alone.
    const CEditCell off[] = {{64, 0}, {0, 64}, {0xFFFFFFFFu, 0xFFFFFFFFu}};
    for (const CEditCell& cell : off) {
        Terrain().SetHeight(cell, 3000);
        EXPECT_EQ(Terrain().GetHeight(cell), 0);
        Terrain().SetVertexColor(cell, 0x11223344);
        EXPECT_EQ(Terrain().GetVertexColor(cell), 0u);
        // Answers true even though nothing is stored, unlike SetTerrainType, which answers false
        // off the map.
        EXPECT_TRUE(Water().SetWaterType(cell, 3));
        Water().SetWaterLevel(cell, 2500);
        EXPECT_EQ(Water().GetWaterType(cell), 0);
        EXPECT_EQ(Water().GetWaterLevel(cell), 0);
    }
}

TEST_F(Editing, EditsWithTheirBlockingResetSurviveSaveAndLoad) {
    Terrain().SetHeight({10, 19}, 2600);  // a lone peak: steep
    Terrain().SetVertexColor({5, 6}, 0x00405060);
    EXPECT_TRUE(Water().SetWaterType({2, 2}, 3));
    Water().SetWaterLevel({2, 2}, 2400);
    EXPECT_TRUE(Terrain().SetTerrainType({6, 6}, 2));
    // Height and water edits leave the blocking to the caller.
    EXPECT_FALSE(m_world->GetLandscape()->IsPositionBlocked({1000.0f, 1900.0f}, EGL::CGrid::Steep));
    // Recomputes the flags after the height edit. The area matches the 32 x 32 cells copied below,
    // so the copy includes the steep flag of the peak at (10, 19), world position (1000, 1900).
    m_world->GetLandscape()->ResetAreaBlocking({0, 0}, {32, 32});
    EXPECT_TRUE(m_world->GetLandscape()->IsPositionBlocked({1000.0f, 1900.0f}, EGL::CGrid::Steep));
    std::vector<uint8_t> blocking;
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 32; ++x)
            blocking.push_back(m_world->GetLandscape()->GetGrid().Get(x, y));

    QNTest::TempDir dir;
    ASSERT_TRUE(m_world->Save(dir.Path().string().c_str()));
    // The new world gets no NewMap() call, so the values read from here on come from the saved
    // data.
    End();
    Start();
    ASSERT_TRUE(m_world->Load(dir.Path().string().c_str()));
    EXPECT_EQ(Terrain().GetHeight({10, 19}), 2600);
    // The unedited neighbour reads 2000, which makes the peak 600 high and shows that the edit did
    // not spread.
    EXPECT_EQ(Terrain().GetHeight({11, 19}), 2000);
    // The top byte is masked out, so the test makes no demand on it.
    EXPECT_EQ(Terrain().GetVertexColor({5, 6}) & 0x00FFFFFFu, 0x00405060u);
    EXPECT_EQ(Water().GetWaterType({2, 2}), 3);
    EXPECT_EQ(Water().GetWaterLevel({2, 2}), 2400);
    EXPECT_EQ(Terrain().GetTerrainType({6, 6}), 2);
    std::vector<uint8_t> loaded;
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 32; ++x)
            loaded.push_back(m_world->GetLandscape()->GetGrid().Get(x, y));
    // Compares the whole copied area, so flags that appear or vanish through saving and loading
    // are caught as well as the steep one.
    EXPECT_EQ(loaded, blocking);
}

}  // namespace
