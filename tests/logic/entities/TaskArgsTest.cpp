/*
 * Checks how task arguments pass between XML and their objects, and which id and argument class
 * belong to each task name tested. The reading tests feed small XML snippets to ReadXml and
 * compare the numbers that the names turn into; the writing test sends an object out through
 * WriteXml and back in. The last test asks the task registry directly.
 */
#include "EntitiesTestSupport.h"

#include "logic/engine/TaskRegistry.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/GameTaskArgs.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "logic/interfaces/GlueIDManagers.h"

// The game's task argument classes and task ids.
namespace EntitiesTest {

namespace {

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class GameTaskArgs : public EntitiesWorld {};

TEST_F(GameTaskArgs, ATargetTypeReadsAsTheAttachmentTypeId) {
    GGL::CGLTaskArgsTargetType task;
    ASSERT_TRUE(ReadXml("<Task classname=\"GGL::CGLTaskArgsTargetType\"><TaskType>TASK_ENTER_BUILDING</TaskType>"
                        "<TargetType>ATTACHMENT_DORVAIN_TARGET_BUILDING</TargetType></Task>",
                        task));
    // The task name is stored as its number too: TASK_ENTER_BUILDING is 26, as in the table of the
    // last test.
    EXPECT_EQ(task.taskType, 26u);
    EXPECT_EQ(task.targetType, 14u);
    GGL::CGLTaskArgsTargetType unnamed;
    // The field takes names, not numbers: the text 50 matches no attachment name, so the read
    // succeeds and leaves 0 instead of 50.
    ASSERT_TRUE(ReadXml("<Task><TaskType>TASK_GO_TO_ENTITY</TaskType><TargetType>50</TargetType></Task>", unnamed));
    EXPECT_EQ(unnamed.targetType, 0u);
}

TEST_F(GameTaskArgs, AGoodTypeReadsThroughTheGoodsNamesAndAnUnknownGoodReadsZero) {
    // The good names must be registered before the first read, because GoodType is looked up by
    // name.
    GGlue::CreateGoodNamesIDManager();
    struct Row {
        const char* good;
        uint32_t id;
    };
    // The last row shows that an unknown name is no read error: ReadXml still returns true and the
    // good is 0.
    for (const Row& row : {Row{"Wood", 13u}, Row{"Faith", 17u}, Row{"Mithril", 0u}}) {
        GGL::CGLTaskArgsGoodType task;
        ASSERT_TRUE(ReadXml(std::string("<Task><TaskType>TASK_ATTACH_GOOD</TaskType><GoodType>") + row.good +
                                "</GoodType></Task>",
                            task));
        EXPECT_EQ(task.taskType, 39u);
        EXPECT_EQ(task.goodType, row.id) << row.good;
    }
    GGlue::DestroyGoodNamesIDManager();
}

TEST_F(GameTaskArgs, APositionAndTargetIsWrittenInTheOrderOfItsTable) {
    GGL::CGLTaskArgsPositionAndTarget task;
    EXPECT_EQ(task.taskType, 0u);
    EXPECT_EQ(task.targetType, 0u);
    EXPECT_EQ(task.position.x, 0.0f);
    // Set as a number but written as a name: 55 comes out as TASK_GO_TO_POS_EX, and reading turns
    // it back into 55.
    task.taskType = 55;
    task.position = {250.0f, -75.5f};
    task.targetType = GGL::ATTACHMENT_DORVAIN_WORKPLACE.GetID();
    const std::string xml = WriteXml(task);
    const size_t type = xml.find("<TaskType>TASK_GO_TO_POS_EX</TaskType>");
    const size_t position = xml.find("<Position>");
    const size_t x = xml.find("<X>");
    const size_t y = xml.find("<Y>");
    const size_t target = xml.find("<TargetType>ATTACHMENT_DORVAIN_WORKPLACE</TargetType>");
    // A missing tag gives npos, the largest size_t. A lost target would therefore pass the last
    // comparison below, so it is ruled out here. Position, x and y need no such check: each is
    // also the left side of a comparison, which npos can't pass.
    ASSERT_NE(type, std::string::npos) << xml;
    ASSERT_NE(target, std::string::npos) << xml;
    EXPECT_LT(type, position);
    EXPECT_LT(position, x);
    EXPECT_LT(x, y);
    EXPECT_LT(y, target);
    GGL::CGLTaskArgsPositionAndTarget read;
    ASSERT_TRUE(ReadXml(xml, read));
    EXPECT_EQ(read.taskType, 55u);
    // Exact comparison works because -75.5 has an exact binary form, so the text round trip must
    // lose nothing.
    EXPECT_EQ(read.position.y, -75.5f);
    EXPECT_EQ(read.targetType, 15u);
}

TEST_F(GameTaskArgs, TheGameTasksHaveTheirIdsAndArgumentClasses) {
    QN::IIDManager* tasks = EGL::GetTaskIDManager();
    ASSERT_NE(tasks, nullptr);
    struct Row {
        const char* name;
        uint32_t id;
        uint32_t argsClass;
    };
    // A sample across the id range, with argument classes from both the engine and the game; the
    // loop below covers the names of the remaining ids.
    const Row rows[] = {
        {"TASK_SET_ANIM_AT_BUILDING", 20, EGL::CGLETaskArgsSubAnim::ClassId},
        {"TASK_ENTER_BUILDING", 26, GGL::CGLTaskArgsTargetType::ClassId},
        {"TASK_ATTACH_GOOD", 39, GGL::CGLTaskArgsGoodType::ClassId},
        {"TASK_GET_FROM_PILE_OF_TYPE", 47, GGL::CGLTaskArgsGoodType::ClassId},
        {"TASK_REPAIR", 53, GGL::CGLTaskArgsTargetType::ClassId},
        {"TASK_GO_TO_POS_EX", 55, GGL::CGLTaskArgsPositionAndTarget::ClassId},
        {"TASK_WAIT_UNTIL", 58, EGL::CGLETaskArgsThousandths::ClassId},
        {"TASK_INCREASE_PLAYER_FAITH", 79, EGL::CTaskArgsInteger::ClassId},
        {"TASK_SPAWN_PLAYER_EFFECT", 165, EGL::CTaskArgsEffectType::ClassId},
        {"TASK_START_WORK_IF_AT_WORKPLACE", 177, EGL::CGLETaskArgsTaskListID::ClassId},
        {"TASK_TURN_TO_SHURIKEN_TARGET", 210, EGL::CGLETaskArgs::ClassId},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(tasks->GetIDByName(row.name), row.id) << row.name;
        EXPECT_EQ(EGL::GetTaskArgsClassByName(row.name), row.argsClass) << row.name;
    }
    // Together with the record count this pins the numbering: each id from 1 to 210 has a name, so
    // a gap fails here and an additional record fails the size check.
    for (uint32_t id = 1; id <= 210; ++id)
        EXPECT_STRNE(EGL::GetTaskNameByID(id), "") << id;
    EXPECT_EQ(EGL::GetTaskTypeRecords().size(), 210u);
}

}  // namespace

}  // namespace EntitiesTest
