/*
 * Loads id lists and id groups from XML, held in memory streams or in files of a temporary folder,
 * and checks which names end up in the id managers. A list gives each new name the next id, while
 * groups join a group name and a known member to a value id. Malformed XML is reported through the
 * return value, a missing file through an exception. What a failed load leaves behind is checked
 * as well.
 */
#include "FillStream.h"

#include "core/Exception.h"
#include "core/FileSystemMgr.h"
#include "core/IDListReader.h"
#include "core/IDManager.h"
#include "core/IDManagerGroups.h"
#include "core/MemoryStream.h"
#include "core/ReleasePtr.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using ManagerPtr = QN::TReleasePtr<QN::IIDManagerEx>;
using GroupsPtr = QN::TReleasePtr<QN::IIDGroupsEx>;

// PU_Serf gets 1 and PB_Tower1 gets 2. The other element, the repeated pu_serf and the empty entry
// use up no id, so XD_Tree/Pine gets 3. The count is 4 because it includes the unused id 0.
TEST(IDListReader, NamesGetIdsInDocumentOrderAndKeepTheirFirstId) {
    ManagerPtr manager(QN::CIDManagerEx::Create());
    QN::CMemoryStream stream;
    QNTest::FillStream(stream,
         "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<root>\r\n"
         " <Entity>PU_Serf</Entity>\r\n <Entity>PB_Tower1</Entity>\r\n"
         " <Other>XX_Ignored</Other>\r\n <Entity>pu_serf</Entity>\r\n"
         " <Entity></Entity>\r\n <Entity>XD_Tree/Pine</Entity>\r\n</root>\r\n");
    EXPECT_TRUE(QN::LoadIDsFromXmlStream(manager.get(), &stream, "Entity"));
    EXPECT_EQ(manager->GetIDByName("PU_Serf"), 1u);
    EXPECT_EQ(manager->GetIDByName("PB_TOWER1"), 2u);
    EXPECT_EQ(manager->GetIDByName("xd_tree\\pine"), 3u);
    EXPECT_EQ(manager->GetIDByName("XX_Ignored"), 0u);
    EXPECT_EQ(manager->GetCount(), 4u);
}

TEST(IDListReader, TheDefaultElementIsID) {
    ManagerPtr manager(QN::CIDManagerEx::Create());
    QN::CMemoryStream stream;
    QNTest::FillStream(stream, "<root><ID>Click</ID><ID>Bell</ID></root>");
    EXPECT_TRUE(QN::LoadIDsFromXmlStream(manager.get(), &stream));
    EXPECT_EQ(manager->GetIDByName("Bell"), 2u);
}

// Names are entered while the text is being parsed, so A and B stay although the load answers
// false. C is not entered, since its closing tag is cut off. A null manager and an empty path also
// answer false and do not throw.
TEST(IDListReader, AMalformedListFailsAndKeepsWhatCameBefore) {
    ManagerPtr manager(QN::CIDManagerEx::Create());
    QN::CMemoryStream stream;
    QNTest::FillStream(stream, "<root><ID>A</ID>\n<ID>B</ID>\n<ID>C</I");
    EXPECT_FALSE(QN::LoadIDsFromXmlStream(manager.get(), &stream));
    EXPECT_EQ(manager->GetIDByName("B"), 2u);
    EXPECT_EQ(manager->GetIDByName("C"), 0u);
    EXPECT_FALSE(QN::LoadIDsFromXmlStream(nullptr, &stream));
    EXPECT_FALSE(QN::LoadIDsFromXmlFile(manager.get(), "", "ID"));
}

TEST(IDListReader, FilesAreOpenedThroughTheMountsAndAMissingOneThrows) {
    QNTest::TempDir dir;
    dir.WriteFile("Config/TLList.xml", "<root><TaskList>TL_WALK</TaskList></root>");
    QN::CFileSystemMgr mounts;
    // The loaders are not handed this object, yet they find files through it, so it has to stay
    // alive during the calls below. Requests differ from the file on disk in case and separator
    // and must still match.
    mounts.AddDirectory(dir.Path().c_str(), false, {});
    ManagerPtr manager(QN::CIDManagerEx::Create());
    EXPECT_TRUE(QN::LoadIDsFromXmlFile(manager.get(), "config\\tllist.xml", "TaskList"));
    EXPECT_EQ(manager->GetIDByName("TL_WALK"), 1u);
    EXPECT_THROW(QN::LoadIDsFromXmlFile(manager.get(), "Config\\Missing.xml", "TaskList"), QN::CFileException);

    // The element names are free for groups: G and B work here just as Group and Banner do in the
    // next test. Only the nesting and the id and value attributes count.
    dir.WriteFile("Config/BuildingBanners.xml", "<root><G id=\"PB_Tower1\"><B id=\"TL_WALK\" value=\"Red\"/></G></root>");
    ManagerPtr values(QN::CIDManagerEx::Create());
    GroupsPtr groups(QN::LoadIDGroupsFromFile(manager.get(), values.get(), "CONFIG/buildingbanners.xml"));
    ASSERT_NE(groups, nullptr);
    // Member 1 is TL_WALK, the id it got from the list loaded above.
    EXPECT_EQ(groups->GetValue(groups->GetGroupManager()->GetIDByName("PB_Tower1"), 1), values->GetIDByName("Red"));
    EXPECT_THROW(QN::LoadIDGroupsFromFile(manager.get(), values.get(), "Config\\Missing.xml"), QN::CFileException);
}

TEST(IDListReader, GroupsMapGroupAndMemberToTheFirstValue) {
    ManagerPtr members(QN::CIDManagerEx::Create());
    members->AddID("Player1", 0);
    members->AddID("Player2", 0);
    ManagerPtr values(QN::CIDManagerEx::Create());
    QN::CMemoryStream stream;
    // Red and Blue are the only values taken for Tower. Green comes second for Player1, Nobody is
    // not a member, and the last Banner has no value. The Group without an id and the second Tower
    // are skipped with everything in them. In Hall, player2 finds Player2 whatever its case.
    QNTest::FillStream(stream,
         "<root>"
         "<Group id=\"Tower\"><Banner id=\"Player1\" value=\"Red\"/><Banner id=\"Player2\" value=\"Blue\"/>"
         "<Banner id=\"Player1\" value=\"Green\"/><Banner id=\"Nobody\" value=\"Grey\"/><Banner id=\"Player2\"/></Group>"
         "<Group><Banner id=\"Player1\" value=\"Black\"/></Group>"
         "<Group id=\"Tower\"><Banner id=\"Player1\" value=\"White\"/></Group>"
         "<Group id=\"Hall\"><Banner id=\"player2\" value=\"Red\"/></Group>"
         "</root>");
    GroupsPtr groups(QN::LoadIDGroups(members.get(), values.get(), &stream));
    ASSERT_NE(groups, nullptr);
    const QN::IIDManager* names = groups->GetGroupManager();
    uint32_t tower = names->GetIDByName("Tower");
    uint32_t hall = names->GetIDByName("Hall");
    ASSERT_NE(tower, 0u);
    ASSERT_NE(hall, 0u);
    EXPECT_EQ(groups->GetValue(tower, 1), values->GetIDByName("Red"));
    EXPECT_EQ(groups->GetValue(tower, 2), values->GetIDByName("Blue"));
    EXPECT_EQ(groups->GetValue(hall, 2), values->GetIDByName("Red"));
    EXPECT_EQ(groups->GetValue(hall, 1), 0u);
    // A refused entry must not leave its value name behind in the value manager, or ids would be
    // spent on values that no group uses.
    EXPECT_EQ(values->GetIDByName("Green"), 0u);
    EXPECT_EQ(values->GetIDByName("White"), 0u);
    EXPECT_EQ(values->GetIDByName("Grey"), 0u);
    EXPECT_EQ(values->GetIDByName("Black"), 0u);
}

// The first Group is complete and valid, but the wrong closing tag spoils the whole document.
// Unlike a list, groups are not handed out half loaded: the answer is null.
TEST(IDListReader, AMalformedGroupsFileAnswersNull) {
    ManagerPtr members(QN::CIDManagerEx::Create());
    ManagerPtr values(QN::CIDManagerEx::Create());
    QN::CMemoryStream stream;
    QNTest::FillStream(stream, "<root><Group id=\"A\"><Banner id=\"x\" value=\"y\"/></Grou></root>");
    EXPECT_EQ(QN::LoadIDGroups(members.get(), values.get(), &stream), nullptr);
}

}  // namespace
