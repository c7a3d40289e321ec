/*
 * Plants a field of crops in a test world and follows it through its life: the grid it lays out,
 * the locking and sowing of rows, growth into the ripe type, replanting, and the swap to flowers
 * and back. The tests talk to field and crops by events, with Send for orders and Ask for
 * questions, and then read the state of the behaviours. Grid, list and locks must also survive a
 * save.
 */
#include "../UnitMakerWorld.h"

#include "logic/engine/Attachable.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EntityQueries.h"
#include "logic/engine/GameLogic.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/nature/CropDoodadBehavior.h"
#include "logic/entities/nature/FieldCropEvents.h"
#include "logic/entities/nature/FieldDoodadBehavior.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/events/FieldEventIds.h"

#include <vector>

namespace EntitiesTest {

namespace {

using EGL::C2DVector;

// A field of 3 crops in each of 2 rows, 100 apart, at (3200, 3200); its crops
// must be sown and grow into a ripe crop after 7 seconds; two flower types,
// four flowers.
class Fields : public testing::Test {
protected:
    void SetUp() override {
        // The types are made from the end of the chain back: the ripe crop's id goes into the
        // crop, and the ids of crop and flowers go into the field.
        m_ripeType = w.AddType("XD_TestRipe", PlainProps());
        auto crop = PlainProps();
        auto cropBehavior = std::make_unique<GGL::CGLBehaviorCropDoodadProps>();
        cropBehavior->behaviorClass = GGL::CBehaviorCropDoodad::ClassId;
        cropBehavior->nextPhaseCrop = m_ripeType;
        cropBehavior->phaseTime = 7;
        cropBehavior->requiresSowing = true;
        crop->AddBehaviorProps(std::move(cropBehavior));
        m_cropType = w.AddType("XD_TestCrop", std::move(crop));
        m_flowerTypes = {w.AddType("XD_TestFlowerA", PlainProps()), w.AddType("XD_TestFlowerB", PlainProps())};
        auto field = PlainProps();
        auto fieldBehavior = std::make_unique<GGL::CGLBehaviorFieldDoodadProps>();
        fieldBehavior->behaviorClass = GGL::CBehaviorFieldDoodad::ClassId;
        fieldBehavior->crop = m_cropType;
        fieldBehavior->good = 3;
        fieldBehavior->numCropsInRow = 3;
        fieldBehavior->numberOfRows = 2;
        fieldBehavior->cropSpacing = 100.0f;
        fieldBehavior->rowSpacing = 100.0f;
        fieldBehavior->numFlowers = 4;
        fieldBehavior->flower = m_flowerTypes;
        field->AddBehaviorProps(std::move(fieldBehavior));
        m_fieldType = w.AddType("XD_TestField", std::move(field));
        m_field = w.Create(m_fieldType, {3200.0f, 3200.0f}, 0);
        // The field plants on its first turn, so after this tick each test finds the grid in
        // place.
        w.Ticks(1);
    }
    static std::unique_ptr<EGL::CGLEEntityProps> PlainProps() {
        auto props = std::make_unique<EGL::CGLEEntityProps>();
        props->accessCategory = 5;
        return props;
    }
    // Looked up anew at each call, so it stays right after a reload. The result is dereferenced
    // unchecked: the field must exist and have its behaviour.
    GGL::CBehaviorFieldDoodad& Field() { return *BehaviorOf<GGL::CBehaviorFieldDoodad>(w.Entity(m_field)); }
    // Refers to the field's live list; tests that compare it before and after an event take a
    // copy.
    const std::vector<uint32_t>& Planted() { return Field().GetPlanted(); }
    GGL::CBehaviorCropDoodad& Crop(uint32_t id) { return *BehaviorOf<GGL::CBehaviorCropDoodad>(w.Entity(id)); }
    void Send(uint32_t id, uint32_t eventId) {
        QN::CEvent event(eventId);
        w.Entity(id)->DispatchEvent(event);
    }
    // The event carries the question out and the answer back. Grow and FirstSowableCrop answer
    // with an entity id, or with 0 when there is none to give.
    int Ask(uint32_t id, uint32_t query) {
        EGL::CEventGetValueInt ask(query);
        w.Entity(id)->DispatchEvent(ask);
        return ask.GetValue();
    }
    int FirstSowable() { return Ask(m_field, GGL::FieldEvents::FirstSowableCrop); }
    size_t CountOfType(uint32_t type) {
        const EGL::CEntityTypesPredicate ofType({type});
        size_t count = 0;
        // The iterator may still deliver entities already marked as destroyed, so those add 0.
        for (EGL::CGLEEntityIterator it(&ofType); it.Next();)
            count += w.Entity(it.Current())->IsDestroyed() ? 0 : 1;
        return count;
    }

    CUnitMakerWorld w;
    uint32_t m_ripeType = 0;
    uint32_t m_cropType = 0;
    uint32_t m_fieldType = 0;
    std::vector<uint32_t> m_flowerTypes;
    uint32_t m_field = 0;
};

TEST_F(Fields, PlantTheirGridRowByRowAroundTheirCentre) {
    EXPECT_EQ(w.Entity(m_field)->GetTaskState(), 0);
    EXPECT_EQ(Field().GetCenter().x, 3200.0f);
    EXPECT_EQ(Field().GetCenter().y, 3200.0f);
    // Worked out around the centre: 3 crops 100 apart give x of -100, 0 and 100, and 2 rows give y
    // of -50 and 50. Index 4 is row 4 / 3 = 1 and position 4 % 3 = 1, so its offset is (0, 50).
    const C2DVector offsets[] = {{-100, -50}, {0, -50}, {100, -50}, {-100, 50}, {0, 50}, {100, 50}};
    ASSERT_EQ(Planted().size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        EGL::CGLEEntity* crop = w.Entity(Planted()[i]);
        ASSERT_NE(crop, nullptr) << i;
        EXPECT_EQ(crop->GetType(), m_cropType);
        EXPECT_EQ(crop->GetPosition().x, 3200.0f + offsets[i].x) << i;
        EXPECT_EQ(crop->GetPosition().y, 3200.0f + offsets[i].y) << i;
        EXPECT_EQ(Crop(Planted()[i]).row, i / 3) << i;
        EXPECT_EQ(Crop(Planted()[i]).positionInRow, i % 3) << i;
        EXPECT_EQ(EGL::GetFirst(crop->GetAttachable().LinksToEntities(), GGL::ATTACHMENT_CROP_FIELD.GetID()), m_field);
        // Unsown crops wait outside the region lists.
        EXPECT_FALSE(crop->IsFiledInRegions());
    }
    GGL::CEventGetGoodType good;
    w.Entity(m_field)->DispatchEvent(good);
    EXPECT_EQ(good.good, 3u);
    // A second tick plants nothing more.
    w.Ticks(3);
    EXPECT_EQ(CountOfType(m_cropType), 6u);
}

TEST_F(Fields, LockingOneCropLocksItsRowWhichIsThenNotSowable) {
    EXPECT_EQ(FirstSowable(), static_cast<int>(Planted()[0]));
    // Only the middle crop is told, yet indices 0 to 2 lock, and the next sowable crop is index 3,
    // the start of the second row.
    Send(Planted()[1], GGL::FieldEvents::Lock);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(Crop(Planted()[i]).isLocked, i < 3) << i;
    EXPECT_EQ(FirstSowable(), static_cast<int>(Planted()[3]));
    Send(Planted()[4], GGL::FieldEvents::Lock);
    EXPECT_EQ(FirstSowable(), 0);
    // Releasing the first row makes it sowable again; an order for a row
    // outside the field changes nothing.
    Send(Planted()[2], GGL::FieldEvents::ReleaseRow);
    EXPECT_EQ(FirstSowable(), static_cast<int>(Planted()[0]));
    // The rows are numbered 0 and 1, so 2 and -1 lie just outside on either side.
    GGL::CEventIndex badRow(GGL::FieldEvents::LockRow, 2);
    w.Entity(m_field)->DispatchEvent(badRow);
    GGL::CEventIndex negativeRow(GGL::FieldEvents::LockRow, -1);
    w.Entity(m_field)->DispatchEvent(negativeRow);
    EXPECT_EQ(FirstSowable(), static_cast<int>(Planted()[0]));
}

TEST_F(Fields, ASownRowGrowsOnlyAfterMoreThanItsPhaseTime) {
    EXPECT_EQ(Crop(Planted()[0]).phaseTime, 70u);
    // 200 turns are far more than the 70 of the phase (7 seconds of ten turns), so it is the
    // missing sowing that holds the growth back.
    w.Ticks(200);
    EXPECT_EQ(Ask(Planted()[0], GGL::FieldEvents::Grow), 0);
    // Sowing one locked crop sows its whole row.
    Send(Planted()[0], GGL::FieldEvents::Lock);
    Send(Planted()[0], GGL::FieldEvents::Sow);
    const uint32_t sown = w.world->GetCurrentTurn();
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(Crop(Planted()[i]).isSowingFinished, i < 3) << i;
        EXPECT_FALSE(Crop(Planted()[i]).isLocked) << i;
    }
    // Sowing restarts the crop's clock: growth counts from this turn and not from the 200 turns
    // the crop has already stood.
    EXPECT_EQ(Crop(Planted()[2]).creationTurn, sown);
    EXPECT_EQ(FirstSowable(), static_cast<int>(Planted()[3]));
    // The limit is strict: 70 turns after the sowing Grow still answers 0, and one turn later it
    // succeeds.
    w.Ticks(70);
    ASSERT_EQ(w.world->GetCurrentTurn(), sown + 70);
    EXPECT_EQ(Ask(Planted()[0], GGL::FieldEvents::Grow), 0);
    EXPECT_EQ(Ask(Planted()[3], GGL::FieldEvents::Grow), 0);
    w.Ticks(1);
    const uint32_t crop = Planted()[0];
    // Read before Grow, which replaces the crop by a new entity.
    const C2DVector at = w.Entity(crop)->GetPosition();
    const int ripe = Ask(crop, GGL::FieldEvents::Grow);
    ASSERT_NE(ripe, 0);
    EGL::CGLEEntity* grown = w.Entity(static_cast<uint32_t>(ripe));
    EXPECT_EQ(grown->GetType(), m_ripeType);
    EXPECT_EQ(grown->GetPosition().x, at.x);
    EXPECT_EQ(EGL::GetFirst(grown->GetAttachable().LinksToEntities(), GGL::ATTACHMENT_CROP_FIELD.GetID()), m_field);
    // The grown crop is no crop of the list, and its field plants none in its place.
    EXPECT_EQ(CountOfType(m_cropType), 5u);
    EXPECT_EQ(Planted()[0], crop);
}

TEST_F(Fields, ACropTakenAwayIsReplantedInItsPlace) {
    const uint32_t gone = Planted()[4];
    const C2DVector at = w.Entity(gone)->GetPosition();
    // No tick follows: the new crop has to be in the list by the time Kill returns.
    w.Entity(gone)->Kill(false);
    const uint32_t fresh = Planted()[4];
    ASSERT_NE(fresh, gone);
    EXPECT_EQ(w.Entity(fresh)->GetPosition().x, at.x);
    EXPECT_EQ(Crop(fresh).row, 1u);
    EXPECT_EQ(Crop(fresh).positionInRow, 1u);
}

TEST_F(Fields, SwapToFlowersSilentlyAndBackToAFreshGrid) {
    // A copy, because the swap rewrites the list that Planted refers to.
    const std::vector<uint32_t> crops = Planted();
    Send(m_field, GGL::FieldEvents::ToFlowers);
    EXPECT_TRUE(Field().IsFlowerMode());
    ASSERT_EQ(Planted().size(), 4u);
    // A removed crop may be gone already or still be there marked as destroyed, and both are
    // accepted.
    for (uint32_t crop : crops)
        EXPECT_TRUE(!w.Entity(crop) || w.Entity(crop)->IsDestroyed());
    EXPECT_EQ(w.Entity(Planted()[0])->GetType(), m_flowerTypes[0]);
    EXPECT_EQ(w.Entity(Planted()[3])->GetType(), m_flowerTypes[1]);
    w.Ticks(1);
    EXPECT_EQ(CountOfType(m_cropType), 0u);
    // Asked twice, nothing changes.
    const std::vector<uint32_t> flowers = Planted();
    Send(m_field, GGL::FieldEvents::ToFlowers);
    EXPECT_EQ(Planted(), flowers);
    Send(m_field, GGL::FieldEvents::ToCrops);
    EXPECT_FALSE(Field().IsFlowerMode());
    ASSERT_EQ(Planted().size(), 6u);
    w.Ticks(1);
    EXPECT_EQ(CountOfType(m_flowerTypes[0]) + CountOfType(m_flowerTypes[1]), 0u);
    EXPECT_EQ(CountOfType(m_cropType), 6u);
    EXPECT_EQ(FirstSowable(), static_cast<int>(Planted()[0]));
}

TEST_F(Fields, ALoadedFieldKeepsItsOneGridAndItsList) {
    // The lock makes the first row unsowable before the save, so the answer of index 3 after the
    // load shows that locks are saved too.
    Send(Planted()[0], GGL::FieldEvents::Lock);
    const std::vector<uint32_t> planted = Planted();
    const uint32_t before = w.Checksum();
    ASSERT_TRUE(w.SaveAndReload());
    EXPECT_EQ(w.Checksum(), before);
    EXPECT_EQ(Planted(), planted);
    EXPECT_EQ(w.Entity(m_field)->GetTaskState(), 0);
    w.Ticks(2);
    EXPECT_EQ(CountOfType(m_cropType), 6u);
    EXPECT_EQ(FirstSowable(), static_cast<int>(Planted()[3]));
    // The row orders still reach the crops (the props were copied again).
    Send(Planted()[3], GGL::FieldEvents::Lock);
    EXPECT_TRUE(Crop(Planted()[5]).isLocked);
}

}  // namespace

}  // namespace EntitiesTest
