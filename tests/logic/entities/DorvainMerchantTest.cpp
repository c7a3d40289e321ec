/*
 * Drives a merchant through its three task lists by events and ticks, and checks which building it
 * is linked to, where it is told to walk and which state it stands in. The fixture writes the
 * lists to a temporary folder and registers their IDs before the world starts, then makes a
 * merchant type that refers to those IDs. One event sends the merchant out, the out-list ends in
 * the offer state, and a second event calls it back so that the next tick starts the in-list. The
 * saved and reloaded world must carry on from the offer in the same way.
 */
#include "DorvainTestSupport.h"

#include "core/FileSystemMgr.h"
#include "core/IDManager.h"
#include "core/ReleasePtr.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/TaskArgs.h"
#include "logic/engine/TaskListMgr.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/DorvainMerchantBehavior.h"
#include "logic/entities/DorvainProps.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace EntitiesTest {
namespace {

// The wait of 100 seconds far outlasts the few ticks of a test, so the merchant stays in this list
// until an event moves it on.
constexpr const char* InitList = R"(<?xml version="1.0" encoding="utf-8"?>
<CGLETaskList>
    <Task classname="EGL::CGLETaskArgsThousandths"><TaskType>TASK_WAIT</TaskType><Thousandths>100000</Thousandths></Task>
</CGLETaskList>
)";

// Out to (0, -500) from the building, then standing at the offer.
constexpr const char* OutList = R"(<?xml version="1.0" encoding="utf-8"?>
<CGLETaskList>
    <Task classname="EGL::CGLETaskArgsPosition"><TaskType>TASK_GO_TO_POS</TaskType><Position><X>0</X><Y>-500</Y></Position></Task>
    <Task classname="EGL::CGLETaskArgs"><TaskType>TASK_TRADER_OFFER_POS_REACHED</TaskType></Task>
</CGLETaskList>
)";

constexpr const char* InList = R"(<?xml version="1.0" encoding="utf-8"?>
<CGLETaskList>
    <Task classname="EGL::CGLETaskArgsThousandths"><TaskType>TASK_WAIT</TaskType><Thousandths>200000</Thousandths></Task>
</CGLETaskList>
)";

// A merchant type ("PU_TestMerchant", a person unit) and a building stand-in
// ("PB_TestMerchant"), with the three lists read from a folder of the test.
class DorvainMerchant : public DorvainWorld {
protected:
    // The files, the search folder and both ID tables are in place before the base SetUp runs; the
    // types are made after it.
    void SetUp() override {
        m_dir.WriteFile("Data/Config/TaskLists/TL_TEST_MERCHANT_INIT.xml", InitList);
        m_dir.WriteFile("Data/Config/TaskLists/TL_TEST_MERCHANT_OUT.xml", OutList);
        m_dir.WriteFile("Data/Config/TaskLists/TL_TEST_MERCHANT_IN.xml", InList);
        QN::CFileSystemMgr::DestroyInstance();
        QN::CFileSystemMgr::CreateInstance()->AddDirectory(m_dir.Path().string().c_str(), false, {});
        // These numbers must match the list IDs put into the merchant's props below: 1 to begin
        // with, 2 for moving out, 3 for moving in.
        m_lists->AddID("TL_TEST_MERCHANT_INIT", 1);
        m_lists->AddID("TL_TEST_MERCHANT_OUT", 2);
        m_lists->AddID("TL_TEST_MERCHANT_IN", 3);
        EGL::SetIDTable(EGL::EIDTable::TaskLists, m_lists.get());
        EGL::SetIDTable(EGL::EIDTable::EntityTypes, m_types.get());
        DorvainWorld::SetUp();
        m_merchantType = DorvainType([](GGL::CGLDorvainProps& p) {
            auto merchant = std::make_unique<GGL::CDorvainMerchantBehaviorProps>();
            merchant->behaviorClass = GGL::CDorvainMerchantBehavior::ClassId;
            merchant->initTaskList = 1;
            merchant->moveOutTaskList = 2;
            merchant->moveInTaskList = 3;
            p.AddBehaviorProps(std::move(merchant));
        });
        m_types->AddID("PU_TestMerchant", m_merchantType);
        m_buildingType = UnitType();
        m_types->AddID("PB_TestMerchant", m_buildingType);
    }
    // The base TearDown runs first, then the tables are unset while m_lists and m_types still hold
    // their managers, which are released only when the fixture is destroyed.
    void TearDown() override {
        DorvainWorld::TearDown();
        EGL::SetIDTable(EGL::EIDTable::TaskLists, nullptr);
        EGL::SetIDTable(EGL::EIDTable::EntityTypes, nullptr);
        QN::CFileSystemMgr::DestroyInstance();
    }
    // A merchant made by its building (or alone), linked as the building does.
    uint32_t MakeMerchant(uint32_t building) {
        const uint32_t merchant = CreateUnit(m_merchantType, {3000.0f, 3000.0f});
        // Building 0 means no link, which lets a test attach the merchant from the other side
        // itself.
        if (building != 0)
            EGL::AttachEntity(&Dorvain(merchant).GetAttachable(), GGL::ATTACHMENT_MERCHANT_TRADER.GetFixedID(), building,
                              0, 0);
        return merchant;
    }
    int BuildingOf(uint32_t merchant) {
        EGL::CEventGetValueInt query(0x1302A);
        Dorvain(merchant).DispatchEvent(query);
        return query.GetValue();
    }
    void Send(uint32_t id, uint32_t eventId) {
        QN::CEvent event(eventId);
        Dorvain(id).DispatchEvent(event);
    }
    // Replaces m_world by a new world read from a save of the old one. Pointers and references
    // into the old world are dead afterwards, so entities must be looked up again by ID. If saving
    // fails the old world stays; if loading fails m_world is already the new one.
    bool Reload() {
        const std::filesystem::path folder = m_saveDir.Path() / "Save";
        std::filesystem::create_directories(folder);
        if (!m_world->Save(folder.string().c_str()))
            return false;
        EGL::IGLEGameLogic::Release(m_world);
        EGL::CGLEGameLogicParams params;
        params.entitiesProps = &m_props;
        params.logicScriptState = m_script;
        m_world = EGL::CGLEGameLogic::Create(params);
        // The task lists come before the save, because a saved merchant stands in the middle of a
        // list that it knows by ID.
        m_world->GetTaskListMgr().LoadAll();
        const bool ok = m_world->Load(folder.string().c_str());
        if (ok)
            m_world->GetEntityManager().AttachAllBehaviors();
        return ok;
    }

    QNTest::TempDir m_dir;
    QNTest::TempDir m_saveDir;
    QN::TReleasePtr<QN::CIDManagerEx> m_lists{QN::CIDManagerEx::Create()};
    QN::TReleasePtr<QN::CIDManagerEx> m_types{QN::CIDManagerEx::Create()};
    uint32_t m_merchantType = 0;
    uint32_t m_buildingType = 0;
};

TEST_F(DorvainMerchant, WalksRelativeToItsBuildingAndStandsAtTheOffer) {
    const uint32_t building = CreateUnit(m_buildingType, {3000.0f, 3000.0f});
    const uint32_t merchant = MakeMerchant(building);
    EXPECT_EQ(Dorvain(merchant).GetTaskListID(), 1u);
    EXPECT_EQ(BuildingOf(merchant), static_cast<int>(building));

    EGL::C2DVector walkTo{-1.0f, -1.0f};
    uint32_t walkFrom = 0;
    Dorvain(merchant).AddEventHandler(EGL::EventId::MoveToEntityRelative, new CFunctionHandler([&](QN::CEvent* e) {
        // A failed ASSERT returns from this lambda only; the test itself goes on with the old
        // values of walkTo and walkFrom.
        const auto* walk = dynamic_cast<const EGL::CEventPositionAndEntity*>(e);
        ASSERT_NE(walk, nullptr);
        walkTo = walk->GetPosition();
        walkFrom = walk->GetEntityID();
    }));
    // The walk is requested while the event is handled, with no tick in between. Its position
    // stays relative: (0, -500) arrives as the list has it and is not added to the building's
    // (3000, 3000).
    Send(merchant, 0x13024);
    EXPECT_EQ(Dorvain(merchant).GetTaskListID(), 2u);
    EXPECT_EQ(walkFrom, building);
    EXPECT_FLOAT_EQ(walkTo.x, 0.0f);
    EXPECT_FLOAT_EQ(walkTo.y, -500.0f);

    // Without its building the walk does nothing and the list goes on to the offer.
    EGL::GetEntityByID(building)->Kill(false);
    m_world->Tick(nullptr);
    EXPECT_EQ(BuildingOf(merchant), 0);
    // Cleared so that a 0 after the second walk shows that the handler was not called again.
    walkFrom = 0;
    Send(merchant, 0x13024);
    m_world->Tick(nullptr);
    EXPECT_EQ(walkFrom, 0u);
    EXPECT_EQ(Dorvain(merchant).GetTaskState(), GGL::CDorvainMerchantBehavior::OfferState);
    EXPECT_EQ(Dorvain(merchant).GetScriptInformation(), 2);
    m_world->Tick(nullptr);
    EXPECT_EQ(Dorvain(merchant).GetTaskState(), GGL::CDorvainMerchantBehavior::OfferState);

    // Called back in: the in-list follows at the next state run.
    Send(merchant, 0x13023);
    // The script value drops from 2 to 0 with the event itself, before the tick that starts the
    // in-list.
    EXPECT_EQ(Dorvain(merchant).GetScriptInformation(), 0);
    m_world->Tick(nullptr);
    EXPECT_EQ(Dorvain(merchant).GetTaskListID(), 3u);

    // A link made from the building's side names the building too.
    const uint32_t other = CreateUnit(m_buildingType, {5000.0f, 3000.0f});
    const uint32_t second = MakeMerchant(0);
    EGL::AttachEntity(&EGL::GetEntityByID(other)->GetAttachable(), GGL::ATTACHMENT_MERCHANT_TRADER.GetFixedID(),
                      second, 0, 0);
    EXPECT_EQ(BuildingOf(second), static_cast<int>(other));
}

TEST_F(DorvainMerchant, ALoadedMerchantKeepsItsListAndStateAndItsBuilding) {
    const uint32_t building = CreateUnit(m_buildingType, {3000.0f, 3000.0f});
    const uint32_t merchant = MakeMerchant(building);
    // Standing at the offer, as the out-list's end leaves it.
    EGL::CGLETaskArgs reached;
    // The task is built by hand and run directly, so no walk has to finish first. It puts the
    // merchant into the same state as the second task of the out-list does.
    reached.taskType = 180;
    Send(merchant, 0x13024);
    Dorvain(merchant).ExecuteTask(reached);
    ASSERT_EQ(Dorvain(merchant).GetTaskState(), GGL::CDorvainMerchantBehavior::OfferState);
    const uint32_t list = Dorvain(merchant).GetTaskListID();
    ASSERT_TRUE(Reload());
    // The saved list must win: attaching the behaviours to a loaded merchant must not start the
    // init list again.
    EXPECT_EQ(Dorvain(merchant).GetTaskListID(), list);
    EXPECT_NE(Dorvain(merchant).GetTaskListID(), 1u);
    EXPECT_EQ(Dorvain(merchant).GetTaskState(), GGL::CDorvainMerchantBehavior::OfferState);
    EXPECT_EQ(Dorvain(merchant).GetScriptInformation(), 2);
    EXPECT_EQ(BuildingOf(merchant), static_cast<int>(building));
    m_world->Tick(nullptr);
    EXPECT_EQ(Dorvain(merchant).GetTaskState(), GGL::CDorvainMerchantBehavior::OfferState);
    Send(merchant, 0x13023);
    EXPECT_EQ(Dorvain(merchant).GetTaskState(), 7);
    m_world->Tick(nullptr);
    EXPECT_EQ(Dorvain(merchant).GetTaskListID(), 3u) << Dorvain(merchant).GetTaskState();
}

}  // namespace
}  // namespace EntitiesTest
