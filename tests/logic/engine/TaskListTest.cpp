/*
 * Tests the way of task lists from XML to task argument objects: task names go through a registry
 * of types, angles turn from degrees into radians, and a manager numbers the lists, loads their
 * files and finds them by id or name. Fixture tests either call LoadAll or pass XML text to
 * ReadList. Task names in XML are resolved through a table that a living manager publishes, so
 * such a read needs a manager even where the test does not mention it. Id 0 means nothing found.
 */
#include "EngineDataSupport.h"

#include "core/Exception.h"
#include "core/IDManager.h"
#include "core/MemoryStream.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/RotatedArea.h"
#include "logic/engine/TaskArgs.h"
#include "logic/engine/TaskList.h"
#include "logic/engine/TaskListMgr.h"
#include "logic/engine/TaskRegistry.h"
#include "logic/interfaces/EngineFieldTypes.h"
#include "logic/interfaces/EngineIDManagers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using EngineTest::CEngineTestData;

// The game's tasks the tests use; the game registers 20-210 the same way.
const EGL::CTaskTypeRegistrar s_gameTasks[] = {
    {"TASK_SET_ANIM_AT_BUILDING", 20, EGL::CGLETaskArgsSubAnim::ClassId},
    {"TASK_INCREASE_PLAYER_GOLD", 63, EGL::CTaskArgsInteger::ClassId},
    {"TASK_TURN_TO_SHURIKEN_TARGET", 210, EGL::CGLETaskArgs::ClassId},
};

// Constructing the manager loads no lists. Tests call LoadAll themselves and can add names to the
// table before that.
class TaskListTest : public testing::Test {
protected:
    CEngineTestData m_data;
    // Takes a pointer into m_data, so it must stay declared after it: members are built in order
    // of declaration and destroyed in reverse.
    EGL::CGLETaskListMgr m_manager{&m_data.TaskLists()};
};

// Reads one list from text without placing it in the manager; the caller owns the result. The
// manager still takes note of principal tasks named in the text. The file name given here is the
// one that turns up in exceptions.
std::unique_ptr<EGL::CGLETaskList> ReadList(EGL::CGLETaskListMgr& manager, const std::string& xml, uint32_t id = 1) {
    QN::CMemoryStream stream;
    stream.Write(xml.data(), static_cast<uint32_t>(xml.size()));
    stream.SetPosition(0);
    return manager.ReadTaskList(stream, id, "test.xml");
}

struct TaskNameRow {
    const char* name;
    uint32_t id;
};

// Derives from the fixture so that a manager, and with it the table of task names, exists while
// the text is read.
class TaskTypeNames : public TaskListTest, public testing::WithParamInterface<TaskNameRow> {};

TEST_P(TaskTypeNames, ReadThroughTheTaskIdTable) {
    EGL::CGLETaskArgs args;
    // No row expects 99, so a field that was never written cannot pass, not even in the row that
    // expects 0.
    args.taskType = 99;
    ASSERT_TRUE(EngineTest::ReadXml(std::string("<CGLETaskArgs><TaskType>") + GetParam().name +
                                        "</TaskType></CGLETaskArgs>",
                                    args));
    EXPECT_EQ(args.taskType, GetParam().id);
}

// The lower-case row shows that names match regardless of case, and the last row that an unknown
// name reads as 0.
INSTANTIATE_TEST_SUITE_P(Rows, TaskTypeNames,
                         testing::Values(TaskNameRow{"TASK_WAIT", 7}, TaskNameRow{"TASK_SET_POS", 1},
                                         TaskNameRow{"TASK_ACTIVATE_UVANIM", 19},
                                         TaskNameRow{"TASK_TURN_TO_SHURIKEN_TARGET", 210},
                                         TaskNameRow{"task_wait", 7}, TaskNameRow{"TASK_NOT_THERE", 0}));

TEST(TaskRegistry, AnswersNamesAndArgumentClasses) {
    EXPECT_STREQ(EGL::GetTaskNameByID(7), "TASK_WAIT");
    EXPECT_STREQ(EGL::GetTaskNameByID(210), "TASK_TURN_TO_SHURIKEN_TARGET");
    // An unknown id gives an empty string, not null.
    EXPECT_STREQ(EGL::GetTaskNameByID(500), "");
    EXPECT_EQ(EGL::GetTaskArgsClassByName("TASK_SET_SUB_ANIM"), EGL::CGLETaskArgsSubAnim::ClassId);
    EXPECT_EQ(EGL::GetTaskArgsClassByName("TASK_STOP_SOUND"), EGL::CGLETaskArgsSound::ClassId);
    EXPECT_EQ(EGL::GetTaskArgsClassByName("TASK_INCREASE_PLAYER_GOLD"), EGL::CTaskArgsInteger::ClassId);
    EXPECT_EQ(EGL::GetTaskArgsClassByName("TASK_UNKNOWN"), 0u);
    const std::vector<std::string> names = EGL::GetTaskNames();
    // Ids 1 to 19 plus the three tasks registered at the top of this file make 22. Another
    // registrar linked into the test program changes this count.
    ASSERT_EQ(names.size(), 22u);
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(names[i], EGL::GetTaskTypeRecords()[i].name);
    for (uint32_t id = 1; id <= 19; ++id)
        EXPECT_NE(std::find(names.begin(), names.end(), EGL::GetTaskNameByID(id)), names.end()) << id;
}

TEST(TaskRegistry, TwoRecordsOfOneIdOrNameThrowWhenTheWorldMakesTheManager) {
    // The first row takes the used id 7 under a new name, the second a used name under a new id,
    // so each rule is tested alone.
    const struct {
        const char* name;
        uint32_t id;
    } conflicts[] = {{"TASK_WAIT_TWICE", 7}, {"TASK_WAIT", 211}};
    for (const auto& conflict : conflicts) {
        // The conflicting record is registered in the child process of the death test, so the
        // registry of the other tests stays as it was. Registering does not report the conflict;
        // making the world does. Exit code 3 means it threw and left no current world, 4 that a
        // world was left behind, and 0 that nothing was thrown.
        EXPECT_EXIT(
            {
                EGL::RegisterTaskType(conflict.name, conflict.id, EGL::CGLETaskArgs::ClassId);
                try {
                    EGL::CGLEGameLogic::Create({});
                } catch (const QN::CInvalidIDException&) {
                    // No half-made world is left behind.
                    std::_Exit(EGL::CGLEGameLogic::GetCurrent() ? 4 : 3);
                }
                std::_Exit(0);
            },
            testing::ExitedWithCode(3), "")
            << conflict.name;
    }
}

struct AngleRow {
    float degrees;
    float radians;
};

class AngleField : public testing::TestWithParam<AngleRow> {};

TEST_P(AngleField, FileDegreesBecomeRadians) {
    EXPECT_FLOAT_EQ(EGL::AngleFromDegrees(GetParam().degrees), GetParam().radians);
    // Starts at -1, which no row expects, so the rows that expect 0 prove that the field was
    // written.
    float value = -1.0f;
    const std::string text = std::to_string(GetParam().degrees);
    EGL::AngleInDegreesType.FromText(&value, text.c_str());
    EXPECT_FLOAT_EQ(value, GetParam().radians) << text;
}

// Negative angles have 360 added: -90 becomes 270, which is 4.712389, and -360 becomes 0. Exactly
// 360 stays a full turn and is not reduced to 0. Beyond 360 either way the result is 0 and not a
// wrapped angle, so 400 does not become 40.
INSTANTIATE_TEST_SUITE_P(Rows, AngleField,
                         testing::Values(AngleRow{90.0f, 1.5707963f}, AngleRow{-90.0f, 4.712389f},
                                         AngleRow{400.0f, 0.0f}, AngleRow{360.0f, 6.2831853f},
                                         AngleRow{0.0f, 0.0f}, AngleRow{-360.0f, 0.0f},
                                         AngleRow{-361.0f, 0.0f}, AngleRow{180.0f, 3.1415926f}));

// Text that is no number overwrites the old value with 0 instead of leaving it.
TEST(AngleField, UnreadableTextIsZero) {
    float value = 1.0f;
    EGL::AngleInDegreesType.FromText(&value, "north");
    EXPECT_EQ(value, 0.0f);
}

TEST_F(TaskListTest, ListIdsArePositionsInTheListFile) {
    m_manager.LoadAll();
    // Six named lists plus the unused place 0 make 7, so the highest valid id is the count less
    // one.
    ASSERT_EQ(m_manager.GetTaskListCount(), 7u);
    const char* names[] = {"TL_SERF_WALK",   "TL_EMPTY",           "TL_WORKER_WORK",
                           "TL_WORKER_REST", "TL_WORKER_WORK_LATE", "TL_STRAY_TASKS"};
    for (uint32_t id = 1; id <= 6; ++id) {
        EXPECT_EQ(m_manager.GetTaskListID(names[id - 1]), id);
        ASSERT_NE(m_manager.GetTaskList(id), nullptr);
        EXPECT_EQ(m_manager.GetTaskList(id)->GetID(), id);
        EXPECT_EQ(m_manager.GetTaskListByName(names[id - 1]), m_manager.GetTaskList(id));
        EXPECT_STREQ(m_manager.GetTaskListName(id), names[id - 1]);
    }
    EXPECT_EQ(m_manager.GetTaskList(0), nullptr);
    EXPECT_EQ(m_manager.GetTaskList(7), nullptr);
    EXPECT_EQ(m_manager.GetTaskListID("TL_NONE"), 0u);
    EXPECT_EQ(m_manager.GetTaskListByName("TL_NONE"), nullptr);
    // Unlike the name of an unknown task, the name of an unknown list is null and not an empty
    // string.
    EXPECT_EQ(m_manager.GetTaskListName(7), nullptr);
}

TEST_F(TaskListTest, TasksAreReadWithTheirClassesAndFields) {
    m_manager.LoadAll();
    const EGL::CGLETaskList* walk = m_manager.GetTaskListByName("TL_SERF_WALK");
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->GetScript(), "Serf_Walk");
    ASSERT_EQ(walk->GetTaskCount(), 6u);

    // The cast tests the class that was created; a list hands out its tasks by their base class.
    auto* go = dynamic_cast<EGL::CGLETaskArgsPosition*>(walk->GetTask(0));
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->taskType, 2u);
    EXPECT_EQ(go->position.x, 100.0f);
    EXPECT_EQ(go->position.y, 200.0f);

    auto* set = dynamic_cast<EGL::CGLETaskArgsPosAndOrientation*>(walk->GetTask(1));
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->position.x, -50.5f);
    // This is 270 degrees in radians, so the angle went through the conversion on reading.
    EXPECT_FLOAT_EQ(set->orientation, 4.712389f);

    auto* wait = dynamic_cast<EGL::CGLETaskArgsThousandths*>(walk->GetTask(2));
    ASSERT_NE(wait, nullptr);
    EXPECT_EQ(wait->taskType, 7u);
    EXPECT_EQ(wait->thousandths, 1500);

    auto* sound = dynamic_cast<EGL::CGLETaskArgsSound*>(walk->GetTask(3));
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->soundId, 0u);  // not in the sound table
    EXPECT_EQ(sound->volume, 80);
    EXPECT_TRUE(sound->looped);

    auto* next = dynamic_cast<EGL::CGLETaskArgsTaskListID*>(walk->GetTask(4));
    ASSERT_NE(next, nullptr);
    // The field keeps the id of the other list and no pointer, so it has to be looked up through
    // the manager.
    EXPECT_EQ(next->taskList, m_manager.GetTaskListID("TL_EMPTY"));

    EXPECT_EQ(walk->GetTask(5)->taskType, 0u);  // an unknown task name: no entity handles it
    // One past the last task gives null, so a caller can walk a list until null comes back.
    EXPECT_EQ(walk->GetTask(6), nullptr);

    const EGL::CGLETaskList* work = m_manager.GetTaskListByName("TL_WORKER_WORK");
    ASSERT_EQ(work->GetTaskCount(), 3u);
    auto* sub = dynamic_cast<EGL::CGLETaskArgsSubAnim*>(work->GetTask(0));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->animId, 2u);
    EXPECT_TRUE(sub->isLooped);
    EXPECT_EQ(sub->subAnimIdx, 2);
    auto* random = dynamic_cast<EGL::CTaskArgsRandomWaitForAnim*>(work->GetTask(1));
    ASSERT_NE(random, nullptr);
    EXPECT_EQ(random->lowerBound, 3);
    EXPECT_EQ(random->upperBound, 1);  // its default
    EXPECT_EQ(work->GetTask(2)->taskType, 210u);
}

TEST_F(TaskListTest, AListWithoutTasksLoadsEmpty) {
    m_manager.LoadAll();
    const EGL::CGLETaskList* empty = m_manager.GetTaskListByName("TL_EMPTY");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->GetTaskCount(), 0u);
    EXPECT_EQ(empty->GetPrincipalTask(), 0u);
    // A root element without children still gives a list object, so the result can be used without
    // a null check here.
    EXPECT_EQ(ReadList(m_manager, "<CGLETaskList/>")->GetTaskCount(), 0u);
}

// A principal task gets the next id, from 1, when a list first names it. Lists that name the same
// one share the id, as both work lists do with 2.
TEST_F(TaskListTest, PrincipalTasksGetIdsInReadingOrder) {
    m_manager.LoadAll();
    EXPECT_EQ(m_manager.GetPrincipalTaskID("Walk"), 1u);
    EXPECT_EQ(m_manager.GetPrincipalTaskID("Work"), 2u);
    EXPECT_EQ(m_manager.GetPrincipalTaskID("Rest"), 3u);
    EXPECT_EQ(m_manager.GetPrincipalTaskID("Stray"), 4u);
    // Asking for an unknown name does not add it.
    EXPECT_EQ(m_manager.GetPrincipalTaskID("Sleep"), 0u);
    EXPECT_EQ(m_manager.GetTaskListByName("TL_WORKER_WORK")->GetPrincipalTask(), 2u);
    EXPECT_EQ(m_manager.GetTaskListByName("TL_WORKER_WORK_LATE")->GetPrincipalTask(), 2u);
    // Reading does add the name: after the four from the files, Sleep becomes 5. The root element
    // is called L here, so its name does not decide whether the list is read.
    EXPECT_EQ(ReadList(m_manager, "<L><PrincipalTask>Sleep</PrincipalTask></L>")->GetPrincipalTask(), 5u);
}

TEST_F(TaskListTest, TasksOfOtherOrUnknownClassesAreLeftOutAndLogged) {
    // Has to exist before LoadAll, because the messages are written during loading.
    EngineTest::CLogCapture log;
    m_manager.LoadAll();
    const EGL::CGLETaskList* stray = m_manager.GetTaskListByName("TL_STRAY_TASKS");
    ASSERT_NE(stray, nullptr);
    // The tasks that are kept move together without gaps, while the log numbers the dropped ones 2
    // to 5 by their place in the file.
    ASSERT_EQ(stray->GetTaskCount(), 2u);
    EXPECT_EQ(stray->GetTask(0)->GetClassIdentifier(), EGL::CGLETaskArgsThousandths::ClassId);
    EXPECT_EQ(stray->GetTask(1)->GetClassIdentifier(), EGL::CTaskArgsUVAnim::ClassId);
    const std::string text = log.Text();
    const std::string file = "Task list \"Data\\Config\\TaskLists\\TL_STRAY_TASKS.xml\": task ";
    for (const char* task : {"2 ", "3 ", "4 ", "5 "})
        EXPECT_NE(text.find(file + task + "is no task argument object"), std::string::npos) << task << text;
}

// Both Task elements refer to an object that only follows later in the text. A list owns its
// tasks, so holding the same object twice would mean deleting it twice.
TEST_F(TaskListTest, ATaskObjectNamedTwiceIsKeptOnce) {
    auto list = ReadList(m_manager,
                         "<CGLETaskList>"
                         "<Task QNUniqueID=\"1\"/><Task QNUniqueID=\"1\"/>"
                         "<QNObject classname=\"EGL::CGLETaskArgsThousandths\" QNUniqueID=\"1\">"
                         "<TaskType>TASK_WAIT</TaskType></QNObject>"
                         "</CGLETaskList>");
    ASSERT_EQ(list->GetTaskCount(), 1u);
    EXPECT_EQ(list->GetTask(0)->taskType, 7u);
}

TEST_F(TaskListTest, AMalformedListThrowsAFileExceptionNamingIt) {
    try {
        // The Task element is closed while TaskType is still open, which makes the text malformed.
        ReadList(m_manager, "<CGLETaskList><Task classname=\"EGL::CGLETaskArgs\"><TaskType>TASK_WAIT</Task>");
        FAIL() << "no exception";
    } catch (const QN::CFileException& e) {
        EXPECT_EQ(e.GetKind(), QN::CFileException::KindInvalid);
        EXPECT_STREQ(e.FileName(), "test.xml");
    }
}

TEST_F(TaskListTest, AMissingListFileThrows) {
    // Added after the manager was built, so LoadAll must read the table as it is at the time of
    // the call.
    m_data.TaskLists().AddID("TL_NOT_ON_DISK", 0);
    try {
        m_manager.LoadAll();
        FAIL() << "no exception";
    } catch (const QN::CFileException& e) {
        EXPECT_EQ(e.GetKind(), QN::CFileException::KindNotFound);
    }
}

// Names with path separators, a drive or leading dots are not taken as files, and unlike a missing
// file they do not throw. They still get empty lists under ids 7 to 10, so the ids keep matching
// the name table; with place 0 that makes 11.
TEST_F(TaskListTest, ANameThatIsNoFileNameGivesAnEmptyList) {
    for (const char* name : {"..\\TLList", "Sub/TL", "C:TL", "..x"})
        m_data.TaskLists().AddID(name, 0);
    m_manager.LoadAll();
    ASSERT_EQ(m_manager.GetTaskListCount(), 11u);
    for (uint32_t id = 7; id <= 10; ++id) {
        ASSERT_NE(m_manager.GetTaskList(id), nullptr);
        EXPECT_EQ(m_manager.GetTaskList(id)->GetTaskCount(), 0u);
        EXPECT_EQ(m_manager.GetTaskList(id)->GetID(), id);
    }
}

// The tasks come from the replacement, but the id and script come from the list it replaces, so
// "Edited" is dropped. The return value is the id of the replaced list.
TEST_F(TaskListTest, ReplacingAListKeepsItsScriptAndId) {
    m_manager.LoadAll();
    auto replacement = std::make_unique<EGL::CGLETaskList>();
    replacement->SetScript("Edited");
    auto wait = std::make_unique<EGL::CGLETaskArgsThousandths>();
    wait->taskType = 7;
    replacement->AddTask(std::move(wait));
    EGL::CGLETaskList* placed = replacement.get();
    EXPECT_EQ(m_manager.ReplaceTaskList("TL_SERF_WALK", std::move(replacement)), 1u);
    EXPECT_EQ(m_manager.GetTaskList(1), placed);
    EXPECT_EQ(placed->GetID(), 1u);
    EXPECT_EQ(placed->GetScript(), "Serf_Walk");
    EXPECT_EQ(placed->GetTaskCount(), 1u);

    // An unknown name and a null replacement are both refused with 0.
    EXPECT_EQ(m_manager.ReplaceTaskList("TL_NONE", std::make_unique<EGL::CGLETaskList>()), 0u);
    EXPECT_EQ(m_manager.ReplaceTaskList("TL_EMPTY", nullptr), 0u);
}

TEST_F(TaskListTest, AWrittenListReadsBackThroughTheManager) {
    EGL::CGLETaskList list;
    list.SetScript("Patrol");
    auto set = std::make_unique<EGL::CGLETaskArgsPosAndOrientation>();
    set->taskType = 1;
    set->position = {12.5f, -3.0f};
    // Held in radians but written in degrees, so a writer that left out the conversion would give
    // a different angle on reading back.
    set->orientation = EGL::AngleFromDegrees(45.0f);
    list.AddTask(std::move(set));
    auto uv = std::make_unique<EGL::CTaskArgsUVAnim>();
    uv->taskType = 19;
    uv->slotIndex = 4;
    uv->activate = true;
    list.AddTask(std::move(uv));
    auto effect = std::make_unique<EGL::CTaskArgsParticleEffectIndexAndType>();
    effect->taskType = 18;
    effect->effectIndex = 2;
    effect->effectType = m_data.EffectTypes().GetIDByName("FX_Fire");
    list.AddTask(std::move(effect));

    // The written list was never given an id, so the 3 comes from this argument.
    auto read = ReadList(m_manager, EngineTest::WriteXml(list), 3);
    EXPECT_EQ(read->GetID(), 3u);
    EXPECT_EQ(read->GetScript(), "Patrol");
    ASSERT_EQ(read->GetTaskCount(), 3u);
    auto* readSet = dynamic_cast<EGL::CGLETaskArgsPosAndOrientation*>(read->GetTask(0));
    ASSERT_NE(readSet, nullptr);
    EXPECT_EQ(readSet->taskType, 1u);
    EXPECT_EQ(readSet->position.x, 12.5f);
    EXPECT_FLOAT_EQ(readSet->orientation, EGL::AngleFromDegrees(45.0f));
    auto* readUv = dynamic_cast<EGL::CTaskArgsUVAnim*>(read->GetTask(1));
    ASSERT_NE(readUv, nullptr);
    EXPECT_EQ(readUv->slotIndex, 4u);
    EXPECT_TRUE(readUv->activate);
    auto* readEffect = dynamic_cast<EGL::CTaskArgsParticleEffectIndexAndType*>(read->GetTask(2));
    ASSERT_NE(readEffect, nullptr);
    EXPECT_EQ(readEffect->effectIndex, 2);
    EXPECT_EQ(readEffect->effectType, 2u);
}

// What counts as empty depends on the class: an animation id of 0, a slot that is not activated,
// or for sounds the task type, where 9 is not empty and 11 is. Plain arguments are not empty.
TEST(TaskArgs, IsEmptyTellsSwitchingOff) {
    EGL::CGLETaskArgs plain;
    EGL::CGLETaskArgsSubAnim sub;
    EGL::CGLETaskArgsSound sound;
    EGL::CTaskArgsUVAnim uv;
    EXPECT_FALSE(plain.IsEmpty());
    EXPECT_TRUE(sub.IsEmpty());
    sub.animId = 3;
    EXPECT_FALSE(sub.IsEmpty());
    sound.taskType = 9;
    EXPECT_FALSE(sound.IsEmpty());
    sound.taskType = 11;
    EXPECT_TRUE(sound.IsEmpty());
    EXPECT_TRUE(uv.IsEmpty());
    uv.activate = true;
    EXPECT_FALSE(uv.IsEmpty());
}

// A task list is an engine object too but no task argument, so it casts to null just as null
// itself does.
TEST(TaskArgs, OnlyTaskArgumentObjectsCastToThem) {
    EGL::CTaskArgsFloat value;
    EGL::CGLETaskList list;
    EXPECT_EQ(EGL::AsTaskArgs(&value), &value);
    EXPECT_EQ(EGL::AsTaskArgs(&list), nullptr);
    EXPECT_EQ(EGL::AsTaskArgs(nullptr), nullptr);
}

TEST(TaskListMgr, PublishesItsTablesWhileItLives) {
    // Holds only if earlier tests in this process have released their worlds and managers, since
    // the published tables are global.
    EXPECT_EQ(EGL::GetTaskIDManager(), nullptr);
    {
        EGL::CGLETaskListMgr manager(nullptr);
        EXPECT_EQ(EGL::GetTaskIDManager(), manager.GetTaskIDs());
        EXPECT_EQ(EGL::GetPrincipalTaskIDManager(), manager.GetPrincipalTasks());
        EXPECT_EQ(manager.GetTaskIDs()->GetIDByName("TASK_DELETE_SELF"), 8u);
        manager.LoadAll();  // without names: only the empty list
        EXPECT_EQ(manager.GetTaskListCount(), 1u);
        EXPECT_EQ(manager.GetTaskList(0), nullptr);
    }
    EXPECT_EQ(EGL::GetTaskIDManager(), nullptr);
    EXPECT_EQ(EGL::GetPrincipalTaskIDManager(), nullptr);
}

}  // namespace

namespace {

// A new manager can be built at the address of a destroyed one, so comparing pointers cannot tell
// the two apart. The serial can, and it is never 0 for either.
TEST(TaskListMgr, EveryManagerHasItsOwnSerial) {
    uint64_t earlier = 0;
    {
        EGL::CGLETaskListMgr manager(nullptr);
        earlier = manager.GetSerial();
        EXPECT_NE(earlier, 0u);
    }
    EGL::CGLETaskListMgr later(nullptr);  // perhaps where the first one was
    EXPECT_NE(later.GetSerial(), earlier);
    EXPECT_NE(later.GetSerial(), 0u);
}

}  // namespace
