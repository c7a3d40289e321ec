/*
 * Writes units with the binary object stream and reads them back, first one at a time through Save
 * and Load, then as a whole world through files in a temporary folder. SavedUnits installs the
 * global name tables that saving and loading depend on, and SavedWorld adds replacing the running
 * world by a loaded one. Some tests overwrite class ids in the saved bytes and expect the load to
 * be refused. The last test compares the turns after a load with those of a world that ran
 * straight on.
 */
#include "EntitiesTestSupport.h"

#include "core/BinarySerializer.h"
#include "core/MemoryStream.h"
#include "core/ReleasePtr.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/EvasionEvents.h"
#include "logic/entities/GameTaskArgs.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "logic/interfaces/events/CommandIds.h"
#include "script/LuaState.h"
#include "support/Paths.h"

#include <cstring>
#include <filesystem>
#include <fstream>

// Units written with the binary object stream and read back, alone and in a
// saved world, and saves that name objects of foreign classes.
namespace EntitiesTest {

namespace {

// The unit with the saved members a test sets directly.
class CRawUnit : public GGL::CEvadingEntity {
public:
    // Sets the three members directly, so a test can save a task position that no running task
    // list has to reach. The class adds no data of its own, which lets Load read the bytes into a
    // plain CEvadingEntity.
    void SetTaskListRaw(uint32_t list, uint32_t index, int state) {
        m_taskList = list;
        m_taskIndex = index;
        m_taskState = state;
    }
};

// A raw unit of the type made as the world makes its entities.
CRawUnit& MakeRawUnit(uint32_t type, EGL::C2DVector position, int player) {
    EGL::CGLEEntityCreator creator;
    creator.type = type;
    creator.playerId = player;
    creator.position = position;
    auto* unit = new CRawUnit;
    // The type, player and position must be in place before the behaviours are made, as those
    // belong to the unit's type.
    unit->InitFromCreator(creator);
    unit->CreateBehaviors();
    return *unit;
}

// Reads one unit from the bytes, or gives null if they are refused. A unit that is returned
// belongs to the caller, who ends it with Kill(false).
GGL::CEvadingEntity* Load(const std::vector<uint8_t>& bytes) {
    QN::CMemoryStream stream;
    stream.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    // Writing leaves the position at the end of the stream, so it must go back to 0 before
    // reading.
    stream.SetPosition(0);
    auto* unit = new GGL::CEvadingEntity;
    QN::TReleasePtr<QN::CBinarySerializer> reader(
        QN::CBinarySerializer::Create(QN::IBinarySerializer::SelfDescribing, QN::IBinarySerializer::ReferenceInline));
    // Foreign behaviours are looked for only after a successful read. One that had to be removed
    // counts as a failure, and the half-read unit is killed here because the caller gets no
    // pointer to it.
    if (!reader->Deserialize(&stream, unit) || unit->RemoveForeignBehaviors() > 0) {
        unit->Kill(false);
        return nullptr;
    }
    // Behaviours are attached last, when all saved members have been read.
    unit->AttachBehaviors();
    return unit;
}

// A world with its own tables of entity types, task lists and models. The tables are global, so
// each test installs new ones and clears them afterwards.
class SavedUnits : public EntitiesWorld {
protected:
    void SetUp() override {
        EntitiesWorld::SetUp();
        m_types = QN::CIDManagerEx::Create();
        m_lists = QN::CIDManagerEx::Create();
        m_models = QN::CIDManagerEx::Create();
        EGL::SetIDTable(EGL::EIDTable::EntityTypes, m_types);
        EGL::SetIDTable(EGL::EIDTable::TaskLists, m_lists);
        EGL::SetIDTable(EGL::EIDTable::Models, m_models);
        // The tests use these entries by number: list 1 or 2 and model 1.
        m_lists->AddID("TL_SERF_WALK", 0);
        m_lists->AddID("TL_SERF_IDLE", 0);
        m_models->AddID("PU_Serf", 0);
    }
    void TearDown() override {
        // The world goes first, while the tables are still installed. Then the global pointers are
        // cleared, and only after that are the managers released, so no pointer is left to a
        // released table.
        EntitiesWorld::TearDown();
        EGL::SetIDTable(EGL::EIDTable::EntityTypes, nullptr);
        EGL::SetIDTable(EGL::EIDTable::TaskLists, nullptr);
        EGL::SetIDTable(EGL::EIDTable::Models, nullptr);
        for (QN::CIDManagerEx* manager : {m_types, m_lists, m_models})
            manager->Release();
    }
    // Makes a unit type and enters its id under the name, which a save needs to find the type
    // again by name.
    uint32_t NamedUnitType(const char* name, int32_t basePriority = 1) {
        const uint32_t type = UnitType(basePriority);
        m_types->AddID(name, type);
        return type;
    }

    QN::CIDManagerEx* m_types = nullptr;
    QN::CIDManagerEx* m_lists = nullptr;
    QN::CIDManagerEx* m_models = nullptr;
};

TEST_F(SavedUnits, AUnitWrittenAndReadBackKeepsItsFields) {
    const uint32_t type = NamedUnitType("PU_Serf", 3);
    CRawUnit& unit = MakeRawUnit(type, {1200.0f, 800.0f}, 4);
    const uint32_t other = Create(type, {1250.0f, 800.0f}, 4);
    // The values 2, 5 and 3 differ from each other, so members that were swapped on reading would
    // show up.
    unit.SetTaskListRaw(2, 5, 3);
    unit.SetHealth(77);
    unit.SetName("Dorvain_7");
    unit.SetScriptingValue(2, 0xABCD);
    unit.SetInvulnerable(true);
    unit.SetUserSelectable(false);
    unit.SetModel(1);
    unit.SetTargetOrientation(1.5f);
    // Gives the unit one wait for the other unit, so the save holds a wait record with an id and a
    // count of turns.
    EGL::CEvent1Entity aside(GGL::MovementEvents::StepAsideFor, other);
    unit.DispatchEvent(aside);
    EGL::AttachEntity(&unit.GetAttachable(), GGL::ATTACHMENT_DORVAIN_WORKPLACE.GetID(), other, LinkEventA, LinkEventB);
    const std::vector<uint8_t> bytes = Save(unit);
    GGL::CEvadingEntity* read = Load(bytes);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetTaskListID(), 2u);
    EXPECT_EQ(read->GetTaskIndex(), 5u);
    EXPECT_EQ(read->GetTaskState(), 3);
    EXPECT_EQ(read->GetHealth(), 77);
    EXPECT_EQ(read->GetName(), "Dorvain_7");
    EXPECT_EQ(read->GetScriptingValue(2), 0xABCDu);
    EXPECT_TRUE(read->IsInvulnerable());
    // The flag is read as a float, and 0.0 is the value of a unit that can't be selected.
    EXPECT_EQ(read->GetUserSelectableValue(), 0.0f);
    EXPECT_EQ(read->GetType(), type);
    EXPECT_EQ(read->GetModel(), 1u);
    EXPECT_EQ(read->GetPlayer(), 4);
    EXPECT_EQ(read->GetPosition().x, 1200.0f);
    float angle = 0.0f;
    EXPECT_TRUE(read->GetTargetOrientation(angle));
    EXPECT_EQ(angle, 1.5f);
    ASSERT_EQ(read->GetWaits().size(), 1u);
    EXPECT_EQ(read->GetWaits()[0].evaderId, other);
    // The wait still has its 10 turns, as no turn passes between the event and the save.
    EXPECT_EQ(read->GetWaits()[0].turns, 10);
    EXPECT_TRUE(read->GetAttachable().HasLinkToEntity(GGL::ATTACHMENT_DORVAIN_WORKPLACE.GetID(), other));
    EXPECT_EQ(read->GetAttachable().LinksFromEntities().size(), unit.GetAttachable().LinksFromEntities().size());
    ASSERT_EQ(read->GetBehaviorCount(), 2u);
    // Behaviour 0 is the evasion behaviour. Its priority 3 is the base priority given to
    // NamedUnitType above.
    auto* evasion = dynamic_cast<GGL::CEvadeExecutionBehavior*>(read->GetBehavior(0));
    ASSERT_NE(evasion, nullptr);
    EXPECT_EQ(evasion->state, 1);
    EXPECT_EQ(evasion->priority, 3);
    read->Kill(false);
}

TEST_F(SavedUnits, AnEmptyWaitListIsWrittenAndReadEmpty) {
    const uint32_t id = Create(NamedUnitType("PU_Serf"), {1000.0f, 1000.0f});
    const std::vector<uint8_t> bytes = Save(Unit(id));
    const std::string text(bytes.begin(), bytes.end());
    // The stream describes itself by writing member names, so both names must appear in the bytes
    // even though the unit has no waits.
    EXPECT_NE(text.find("EvaderWaitObject"), std::string::npos);
    EXPECT_NE(text.find("ObserverEntities"), std::string::npos);
    GGL::CEvadingEntity* read = Load(bytes);
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->GetWaits().empty());
    read->Kill(false);
}

TEST_F(SavedUnits, NamesNoLongerKnownReadAsZero) {
    const uint32_t type = NamedUnitType("PU_Serf");
    CRawUnit& unit = MakeRawUnit(type, {1000.0f, 1000.0f}, 1);
    unit.SetTaskListRaw(1, 0, 0);
    // Saved while the fixture's tables are installed, so the names of the type and the list are
    // known at this point.
    const std::vector<uint8_t> bytes = Save(unit);
    // The lists and types of another version of the data.
    QN::CIDManagerEx* lists = QN::CIDManagerEx::Create();
    lists->AddID("TL_SOMETHING_ELSE", 0);
    QN::CIDManagerEx* types = QN::CIDManagerEx::Create();
    EGL::SetIDTable(EGL::EIDTable::TaskLists, lists);
    EGL::SetIDTable(EGL::EIDTable::EntityTypes, types);
    GGL::CEvadingEntity* read = Load(bytes);
    // The fixture's tables go back before the others are released and before the assertion, which
    // may leave the test early. Otherwise the global pointers would keep pointing at released
    // tables.
    EGL::SetIDTable(EGL::EIDTable::TaskLists, m_lists);
    EGL::SetIDTable(EGL::EIDTable::EntityTypes, m_types);
    lists->Release();
    types->Release();
    ASSERT_NE(read, nullptr);
    // The new table has a list too, but under another name. The saved list must become 0 and not
    // whichever list now has its number.
    EXPECT_EQ(read->GetTaskListID(), 0u);
    EXPECT_EQ(read->GetType(), 0u);
    read->Kill(false);
}

// Replaces every little-endian occurrence of one class id by another.
std::string ReplaceClassId(std::string bytes, uint32_t from, uint32_t to) {
    char a[4];
    char b[4];
    std::memcpy(a, &from, 4);
    std::memcpy(b, &to, 4);
    const std::string needle(a, 4);
    size_t count = 0;
    // The new id is as long as the old one, so all sizes and positions in the stream stay as they
    // were. The search goes on 4 bytes later and doesn't look at the replaced bytes again.
    for (size_t at = bytes.find(needle); at != std::string::npos; at = bytes.find(needle, at + 4)) {
        bytes.replace(at, 4, b, 4);
        ++count;
    }
    // Without a replacement the bytes would be unchanged, and the caller's test would say nothing
    // about foreign classes.
    EXPECT_GT(count, 0u);
    return bytes;
}

TEST_F(SavedUnits, ASingleUnitWithAForeignBehaviourClassIsRefused) {
    const uint32_t id = Create(NamedUnitType("PU_Serf"), {1000.0f, 1000.0f});
    const std::vector<uint8_t> bytes = Save(Unit(id));
    // The new id belongs to a class of task arguments, which isn't a behaviour, and it stands
    // where the unit's behaviour is expected.
    const std::string patched = ReplaceClassId(std::string(bytes.begin(), bytes.end()),
                                               GGL::CEvadeExecutionBehavior::ClassId, GGL::CGLTaskArgsTargetType::ClassId);
    EXPECT_EQ(Load(std::vector<uint8_t>(patched.begin(), patched.end())), nullptr);
}

// One patch of a saved world: each id equal to from is replaced by to. A from of 0 leaves the save
// as it is. The name becomes part of the test's name, so it may hold only letters, digits and
// underscores.
struct ForeignCase {
    const char* name;
    uint32_t from;
    uint32_t to;
};

class SavedWorld : public SavedUnits, public testing::WithParamInterface<ForeignCase> {
protected:
    // Replaces the fixture's world by one loaded from the folder and hands back the log of the
    // load. The old world is released first, so pointers to its entities are invalid afterwards
    // and callers must look units up again by id. Behaviours are attached only if the load
    // succeeded.
    bool LoadInto(const std::filesystem::path& folder, std::string& log) {
        EGL::IGLEGameLogic::Release(m_world);
        EGL::CGLEGameLogicParams params;
        params.entitiesProps = &m_props;
        params.logicScriptState = m_script;
        m_world = EGL::CGLEGameLogic::Create(params);
        // Captures from here on, so the text holds the messages of the load and not those of
        // creating the world.
        CLogCapture capture;
        const bool ok = m_world->Load(folder.string().c_str());
        log = capture.Text();
        if (ok)
            m_world->GetEntityManager().AttachAllBehaviors();
        return ok;
    }
};

TEST_P(SavedWorld, ASaveNamingAnObjectOfAForeignClassIsRefused) {
    const ForeignCase& c = GetParam();
    const uint32_t type = NamedUnitType("PU_Serf");
    const uint32_t a = Create(type, {1000.0f, 1000.0f});
    const uint32_t b = Create(type, {1060.0f, 1000.0f});
    // The second unit waits for the first, so the saved world also contains a wait record.
    EGL::CEvent1Entity aside(GGL::MovementEvents::StepAsideFor, a);
    Unit(b).DispatchEvent(aside);
    QNTest::TempDir dir;
    const std::filesystem::path folder = dir.Path() / "Save";
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(m_world->Save(folder.string().c_str()));
    const std::filesystem::path part = folder / "EntityItemMgr.bin";
    std::string bytes;
    {
        // The block closes the input file before the same path is opened for writing. Binary mode
        // keeps the bytes free of newline conversion.
        std::ifstream in(part, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    if (c.from != 0) {
        bytes = ReplaceClassId(bytes, c.from, c.to);
        // The stream is a temporary that is closed at the end of the statement, so the file is
        // complete before it is loaded.
        std::ofstream(part, std::ios::binary | std::ios::trunc) << bytes;
    }
    std::string log;
    const bool loaded = LoadInto(folder, log);
    // The unchanged save is the control case: it must load, which shows that the other cases are
    // refused because of their patched ids.
    if (c.from == 0) {
        EXPECT_TRUE(loaded) << log;
    } else {
        EXPECT_FALSE(loaded);
        // A refusal must name the part of the save that could not be read.
        EXPECT_NE(log.find("EntityItemMgr.bin"), std::string::npos) << log;
    }
}

// Two cases put a class that isn't a behaviour in the place of the evasion behaviour, and the last
// puts a behaviour in the place of the unit itself.
INSTANTIATE_TEST_SUITE_P(
    Cases, SavedWorld,
    testing::Values(ForeignCase{"unchanged", 0, 0},
                    ForeignCase{"task_args_as_behaviour", GGL::CEvadeExecutionBehavior::ClassId,
                                GGL::CGLTaskArgsTargetType::ClassId},
                    ForeignCase{"props_as_behaviour", GGL::CEvadeExecutionBehavior::ClassId,
                                GGL::CEvadeExecutionBehaviorProps::ClassId},
                    ForeignCase{"behaviour_as_entity", GGL::CEvadingEntity::ClassId,
                                GGL::CEvadeExecutionBehavior::ClassId}),
    [](const testing::TestParamInfo<ForeignCase>& info) { return info.param.name; });

// Requests and waits of 12 units over turns [from, to): each unit's state,
// priority, waits and links per turn.
std::vector<int64_t> RunEvasion(EGL::CGLEGameLogic& world, const std::vector<uint32_t>& units, int from, int to) {
    std::vector<int64_t> trace;
    for (int turn = from; turn < to; ++turn) {
        // Turns are counted from the start of the whole run, so a run resumed at 14 sends the same
        // requests as one that never stopped. The unit is turn * 7 % 12: turns 0, 3, 6 and 9 give
        // units 0, 9, 6 and 3, and turn 15 gives 105 % 12 = 9.
        if (turn % 3 == 0) {
            QN::CEvent start(GGL::MovementEvents::EvadeStartRequest);
            EGL::GetEntityByID(units[static_cast<size_t>(turn * 7 % 12)])->DispatchEvent(start);
        }
        world.Tick(nullptr);
        for (uint32_t id : units) {
            // Units are looked up by id on each turn, as a loaded world holds new objects under
            // the old ids.
            auto* unit = dynamic_cast<GGL::CEvadingEntity*>(EGL::GetEntityByID(id));
            auto* evasion = dynamic_cast<GGL::CEvadeExecutionBehavior*>(unit->GetBehavior(0));
            trace.push_back(evasion->state);
            trace.push_back(evasion->priority);
            // Packs a wait into one number, with the turns in the low 8 bits: id 5 with 10 turns
            // gives 5 * 256 + 10 = 1290.
            for (const GGL::CEvaderWaitRecord& wait : unit->GetWaits())
                trace.push_back(static_cast<int64_t>(wait.evaderId) << 8 | wait.turns);
            trace.push_back(static_cast<int64_t>(unit->GetAttachable().LinksToEntities().size()));
        }
    }
    return trace;
}

// Runs as a plain test on the parameterised fixture, so it has no case and must not call GetParam.
TEST_F(SavedWorld, EvasionLoadedMidwayGoesOnAsTheStraightRun) {
    const uint32_t low = NamedUnitType("PU_Serf", 1);
    const uint32_t high = NamedUnitType("PU_Hero1", 3);
    std::vector<uint32_t> units;
    // Places the units in three rows of four, 45 apart in x and 60 in y: unit 6 stands at 1090,
    // 1060. Units 0, 5 and 10 are of the type with the higher priority.
    for (int i = 0; i < 12; ++i)
        units.push_back(Create(i % 5 == 0 ? high : low, {1000.0f + 45.0f * static_cast<float>(i % 4),
                                                         1000.0f + 60.0f * static_cast<float>(i / 4)}));
    // Fourteen turns, 0 to 13, bring the units into the middle of their evasions before the save.
    RunEvasion(*m_world, units, 0, 14);
    QNTest::TempDir dir;
    const std::filesystem::path folder = dir.Path() / "Save";
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(m_world->Save(folder.string().c_str()));
    // The straight run must come before LoadInto, which releases this world. The loaded world then
    // repeats turns 14 to 39 from the saved state, and each recorded value must be the same.
    const std::vector<int64_t> straight = RunEvasion(*m_world, units, 14, 40);
    std::string log;
    ASSERT_TRUE(LoadInto(folder, log)) << log;
    EXPECT_EQ(RunEvasion(*m_world, units, 14, 40), straight);
}

}  // namespace

}  // namespace EntitiesTest
