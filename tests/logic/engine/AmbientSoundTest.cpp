/*
 * Checks what an ambient sound entity reports, which player owns it, which entities the world's
 * sound iterator yields, what goes back into a creator and what a saved game keeps. The fixture
 * puts its own name table into a global slot and sets the type props before it creates the world,
 * and it clears the slot only after the world is released. Tests make entities with the two Create
 * helpers and read them through GetEntitiesSound. A test may call End and then Start to play a
 * second session on the same data.
 */
#include "EngineDataSupport.h"
#include "core/IDManager.h"
#include "core/ReleasePtr.h"
#include "logic/engine/AmbientSoundEntity.h"
#include "logic/engine/EntitiesSound.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/StaticEntry.h"
#include "logic/engine/TaskListMgr.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using EGL::CAmbientSoundEntity;
using EGL::CEntitySoundInfo;
using EGL::IEntitySound;

// A world of the engine's test data whose "XS_Ambient" type makes ambient
// sound entities, with the ambient sound types "River" (1) and "Forest" (2)
// published, and a type "XD_Other" of plain entities.
class AmbientSound : public testing::Test {
protected:
    void SetUp() override {
        m_ambientTypes->AddID("River", 0);
        m_ambientTypes->AddID("Forest", 0);
        EGL::SetIDTable(EGL::EIDTable::AmbientSounds, m_ambientTypes.get());
        // The test data already names this type, so its id is looked up; "XD_Other" is new and has
        // to be added.
        m_ambient = m_data.EntityTypes().GetIDByName("XS_Ambient");
        auto props = std::make_unique<EGL::CGLEEntityProps>();
        props->entityClass = CAmbientSoundEntity::ClassId;
        // Differs from the 90 that CreateAmbient sets, so a test can tell a health taken from the
        // creator from a full one.
        props->maxHealth = 127;
        m_data.Props().SetProps(m_ambient, std::move(props));
        m_other = m_data.EntityTypes().AddID("XD_Other", 0);
        m_data.Props().SetProps(m_other, std::make_unique<EGL::CGLEEntityProps>());
        Start();
        // The engine resolves the ambient type by itself; the tests need it to be the id whose
        // props were set above.
        ASSERT_EQ(EGL::AmbientSoundEntityType.GetID(), m_ambient);
        m_world->NewMap(64, 64);
    }

    void TearDown() override {
        End();
        EGL::SetIDTable(EGL::EIDTable::AmbientSounds, nullptr);
    }

    // Stops short of a map: SetUp goes on with NewMap, the save test with Load.
    void Start() {
        m_world = EGL::CGLEGameLogic::Create(m_data.Params());
        ASSERT_NE(m_world, nullptr);
        m_world->GetTaskListMgr().LoadAll();
    }

    // Clears the pointer as well, so that TearDown does not release a world again that a test has
    // already ended.
    void End() {
        EGL::IGLEGameLogic::Release(m_world);
        m_world = nullptr;
    }

    EGL::CGLEEntity& Entity(uint32_t id) { return *EGL::GetEntityByID(id); }

    // The scale decides the reported range: 2.5 gives 250.
    uint32_t CreateAmbient(int player, float scale, uint32_t soundType, EGL::C2DVector position = {1000.0f, 2000.0f}) {
        EGL::CGLEEntityCreator creator;
        creator.type = m_ambient;
        creator.playerId = player;
        creator.scale = scale;
        creator.health = 90;
        creator.ambientSoundType = soundType;
        creator.position = position;
        return m_world->CreateEntity(creator, true);
    }

    // An entity of the ambient type but of the base class, as a map of other data could make.
    uint32_t CreatePlainOfAmbientType() {
        // Built by hand because CreateEntity would take the class from the type's props and make
        // an ambient sound entity.
        EGL::CGLEEntityCreator creator;
        creator.type = m_ambient;
        creator.playerId = 1;
        auto* entity = new EGL::CGLEEntity;
        entity->InitFromCreator(creator);
        entity->CreateBehaviors();
        return entity->GetID();
    }

    // What the world's sound iterator yields: an entity id per step, 0 for null.
    std::vector<uint32_t> Walk(EGL::IEntitySoundIterator& iterator) {
        // A new or reset iterator stands before its first element, so Next comes before Current. A
        // null Current does not end the walk; only Next does.
        std::vector<uint32_t> seen;
        while (iterator.Next()) {
            CEntitySoundInfo info;
            if (IEntitySound* sound = iterator.Current()) {
                sound->GetSoundInfo(info);
                seen.push_back(info.entityId);
            } else {
                seen.push_back(0);
            }
        }
        return seen;
    }

    EngineTest::CEngineTestData m_data;
    // The global slot is given a raw pointer, so this member keeps the table alive for the length
    // of the test.
    QN::TReleasePtr<QN::CIDManagerEx> m_ambientTypes{QN::CIDManagerEx::Create()};
    uint32_t m_ambient = 0;
    uint32_t m_other = 0;
    EGL::CGLEGameLogic* m_world = nullptr;
};

TEST_F(AmbientSound, ReportsItsPlaceRangeVolumeAndType) {
    const uint32_t id = CreateAmbient(1, 2.5f, 2, {1200.0f, 3400.0f});
    IEntitySound* sound = m_world->GetEntitiesSound()->GetEntitySound(id);
    ASSERT_NE(sound, nullptr);
    CEntitySoundInfo info;
    sound->GetSoundInfo(info);
    EXPECT_EQ(info.entityId, id);
    EXPECT_FLOAT_EQ(info.x, 1200.0f);
    EXPECT_FLOAT_EQ(info.y, 3400.0f);
    EXPECT_FLOAT_EQ(info.range, 250.0f);
    EXPECT_EQ(info.health, 90);
    EXPECT_EQ(info.ambientSoundType, 2u);
}

TEST_F(AmbientSound, BelongsToPlayerOneWhateverItWasMadeFor) {
    for (int player : {0, 1, 3, 8}) {
        const uint32_t id = CreateAmbient(player, 1.0f, 1);
        EXPECT_EQ(Entity(id).GetPlayer(), 1) << player;
    }
}

// The expected order is that of creation. The entity made for player 3 is included because it
// belongs to player 1, and the plain one shows as 0 because it has the type but not the class.
TEST_F(AmbientSound, TheIteratorWalksPlayerOnesAmbientEntitiesAndNullsOtherClasses) {
    const uint32_t madeFor3 = CreateAmbient(3, 1.0f, 1);
    const uint32_t plain = CreatePlainOfAmbientType();
    const uint32_t second = CreateAmbient(1, 2.0f, 2);
    EGL::CGLEEntityCreator other;
    other.type = m_other;
    other.playerId = 1;
    m_world->CreateEntity(other, true);  // player 1, another type: not walked
    std::unique_ptr<EGL::IEntitySoundIterator> iterator = m_world->GetEntitiesSound()->CreateAmbientSoundIterator();
    EXPECT_EQ(iterator->Current(), nullptr);
    const std::vector<uint32_t> expected = {madeFor3, 0, second};
    EXPECT_EQ(Walk(*iterator), expected);
    EXPECT_EQ(iterator->Current(), nullptr);
    iterator->Reset();
    EXPECT_EQ(Walk(*iterator), expected);
    EXPECT_EQ(m_world->GetEntitiesSound()->GetEntitySound(plain), nullptr);
    EXPECT_EQ(m_world->GetEntitiesSound()->GetEntitySound(0), nullptr);
}

TEST_F(AmbientSound, DescribesItselfWithoutOrientationButWithHealthAndType) {
    const uint32_t id = CreateAmbient(5, 1.5f, 2);
    Entity(id).SetOrientation(1.0f);
    EGL::CGLEEntityCreator creator;
    // The creator starts out fresh, so the orientation of 0 shows that the 1.0 set on the entity
    // is not written. The player comes back as 1 although 5 was asked for.
    Entity(id).FillCreator(creator);
    EXPECT_EQ(creator.type, m_ambient);
    EXPECT_FLOAT_EQ(creator.position.x, 1000.0f);
    EXPECT_FLOAT_EQ(creator.orientation, 0.0f);
    EXPECT_EQ(creator.ambientSoundType, 2u);
    EXPECT_EQ(creator.health, 90);
    EXPECT_FLOAT_EQ(creator.scale, 1.5f);
    EXPECT_EQ(creator.playerId, 1);
}

TEST_F(AmbientSound, ASavedGameKeepsTheSoundTypeByName) {
    const uint32_t id = CreateAmbient(1, 2.5f, 2);
    QNTest::TempDir dir;
    ASSERT_TRUE(m_world->Save(dir.Path().string().c_str()));
    // The world has to go before the table under it is exchanged.
    End();
    // In the next session the names have other ids.
    QN::TReleasePtr<QN::CIDManagerEx> reordered(QN::CIDManagerEx::Create());
    reordered->AddID("Forest", 0);
    EGL::SetIDTable(EGL::EIDTable::AmbientSounds, reordered.get());
    Start();
    ASSERT_TRUE(m_world->Load(dir.Path().string().c_str()));
    m_world->GetEntityManager().AttachAllBehaviors();
    IEntitySound* sound = m_world->GetEntitiesSound()->GetEntitySound(id);
    ASSERT_NE(sound, nullptr);
    CEntitySoundInfo info;
    sound->GetSoundInfo(info);
    // "Forest" was 2 when saved and is 1 in the new table; a stored number would still read 2.
    EXPECT_EQ(info.ambientSoundType, 1u);
    EXPECT_FLOAT_EQ(info.range, 250.0f);
    EXPECT_EQ(info.health, 90);
    std::unique_ptr<EGL::IEntitySoundIterator> iterator = m_world->GetEntitiesSound()->CreateAmbientSoundIterator();
    EXPECT_EQ(Walk(*iterator), std::vector<uint32_t>{id});
    // Ended here because the reordered table dies with this function, before TearDown runs.
    End();
}

}  // namespace
