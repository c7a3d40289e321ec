/*
 * Saves the manager's record into a temporary folder and loads it back. A test either lets
 * GGUI::Save write the file or puts a record of its own there with WriteRecord, sometimes cuts or
 * patches the bytes, and then calls GGUI::Load. The checks cover an exact round trip, the
 * filtering of loaded entries, and failed loads and saves.
 */
#include "GuiGameFixture.h"

#include "gui/game/ManagerRecord.h"

#include "core/BinarySerializer.h"
#include "core/FileStream.h"
#include "core/ReleasePtr.h"
#include "core/StreamOpenMode.h"
#include "support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace GuiGameTest {
namespace {

// Goes past the manager, so the file can hold entries that SelectEntity would not take, such as
// unknown ids or more than 24 units.
void WriteRecord(const std::filesystem::path& folder, const GGUI::SManagerRecord& record) {
    QN::TReleasePtr<QN::CBinarySerializer> serializer(
        QN::CBinarySerializer::Create(QN::IBinarySerializer::SelfDescribing, QN::IBinarySerializer::ReferenceInline));
    // Local to this function, so the stream is gone before the caller opens the file again.
    QN::CFileStream stream;
    stream.Open((folder / GGUI::ManagerFileName).string().c_str(), QN::OpenMode::WriteNew);
    serializer->SerializeStruct(&stream, &record, GGUI::SManagerRecord::GetFieldTable(), 0);
}

class ManagerSaveTest : public CGuiGameTest {
protected:
    std::string Folder() const { return m_dir.Path().string(); }
    std::filesystem::path File() const { return m_dir.Path() / GGUI::ManagerFileName; }

    // googletest builds a new fixture object for each test, so no test sees another's file.
    QNTest::TempDir m_dir;
};

TEST_F(ManagerSaveTest, TheSelectionAndTheWatchValuesRoundTripByteForByte) {
    const uint32_t leader = Leader(GGL::CategorySword, 3);
    const uint32_t serf = Serf();
    // The first call starts a new selection and the second adds to it: serf, leader and three
    // soldiers make five entries.
    manager->SelectEntity(serf, true, false);
    manager->SelectEntity(leader, false, false);
    ASSERT_TRUE(GGUI::Save(Folder().c_str()));
    const std::string written = QNTest::ReadFile(File());
    ASSERT_FALSE(written.empty());
    // A copy, since the selection itself is cleared and refilled below.
    const auto entries = manager->GetSelection().GetEntries();

    manager->ClearSelection();
    ASSERT_TRUE(GGUI::Load(Folder().c_str()));
    ASSERT_EQ(manager->GetSelection().GetCount(), entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(manager->GetSelection().GetEntries()[i].EntityID, entries[i].EntityID);
        EXPECT_EQ(manager->GetSelection().GetEntries()[i].IsVisualMarker, entries[i].IsVisualMarker);
    }
    // Comparing the bytes of a second save also covers the fields the loop does not look at, such
    // as the watch values.
    ASSERT_TRUE(GGUI::Save(Folder().c_str()));
    EXPECT_EQ(QNTest::ReadFile(File()), written);
}

TEST_F(ManagerSaveTest, TheFileNamesItsFieldsAsTheSavesSpellThem) {
    ASSERT_TRUE(GGUI::Save(Folder().c_str()));
    const std::string written = QNTest::ReadFile(File());
    // The field names stand as plain text in the file. LastLogicTun must keep exactly this
    // spelling, or the search fails.
    for (const char* name : {"PopulationLimitReached", "FarmLimitReached", "ResidenceLimitReached", "LastLogicTun",
                             "HQState", "Selection", "Entity", "EntityID", "IsVisualMarker"})
        EXPECT_NE(written.find(name), std::string::npos) << name;
}

TEST_F(ManagerSaveTest, ALoadedSelectionKeepsValidEntitiesOnlyAndAtMost24) {
    GGUI::SManagerRecord record;
    // Loading does not take 7 over as it is: the last check expects 2.
    record.hqState = 7;
    std::vector<uint32_t> units;
    for (int i = 0; i < 30; ++i) {
        units.push_back(Unit());
        record.selection.entries.push_back({units.back(), false});
    }
    record.selection.entries.push_back({units[0], false});   // twice
    record.selection.entries.push_back({9999, false});       // no such entity
    // The record now has 32 entries. All the units rank equal, so the first 24 stay in their
    // order.
    WriteRecord(m_dir.Path(), record);
    ASSERT_TRUE(GGUI::Load(Folder().c_str()));
    EXPECT_EQ(manager->GetSelectedEntities(), std::vector<uint32_t>(units.begin(), units.begin() + 24));
    EXPECT_EQ(manager->GetWatch().hqState, 2u);
}

TEST_F(ManagerSaveTest, ATruncatedOrMissingFileFailsAndKeepsTheSelection) {
    const uint32_t unit = Unit();
    manager->SelectEntity(unit, true, false);
    // Nothing has been saved yet, so this is the missing file.
    EXPECT_FALSE(GGUI::Load(Folder().c_str()));
    ASSERT_TRUE(GGUI::Save(Folder().c_str()));
    const std::string written = QNTest::ReadFile(File());
    for (size_t cut : {written.size() - 1, written.size() / 2, size_t{3}}) {
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before Load reads them. Each cut starts from the full contents, not from the last cut.
        std::ofstream(File(), std::ios::binary | std::ios::trunc).write(written.data(), static_cast<std::streamsize>(cut));
        EXPECT_FALSE(GGUI::Load(Folder().c_str())) << cut;
        EXPECT_EQ(manager->GetSelectedEntities(), std::vector<uint32_t>{unit});
    }
}

TEST_F(ManagerSaveTest, ACountBeyondItsBytesFailsTheLoad) {
    GGUI::SManagerRecord record;
    // Four different bytes, stored lowest first as 0D 0C 0B 0A, make the place easy to find in the
    // file.
    record.selection.entries.push_back({0x0A0B0C0D, false});
    record.selection.entries.push_back({0x0A0B0C0E, false});
    WriteRecord(m_dir.Path(), record);
    std::string bytes = QNTest::ReadFile(File());
    // The list's last index (1) stands before the first entity id: make it huge.
    const size_t at = bytes.find(std::string("\x01\x00\x00\x00\x0D\x0C\x0B\x0A", 8));
    ASSERT_NE(at, std::string::npos);
    // The new last index reads as 0x00FFFFFF, which claims 16777216 entries where two are stored.
    // The length is passed because the string holds a zero byte.
    bytes.replace(at, 4, std::string("\xff\xff\xff\x00", 4));
    std::ofstream(File(), std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    EXPECT_FALSE(GGUI::Load(Folder().c_str()));
}

TEST_F(ManagerSaveTest, AnUnwritableFolderFailsTheSave) {
    // The parent folder is missing too; Save is expected to fail rather than create the path.
    EXPECT_FALSE(GGUI::Save((Folder() + "/missing/deeper").c_str()));
}

}  // namespace
}  // namespace GuiGameTest
