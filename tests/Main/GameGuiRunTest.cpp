// The game GUI through the program on the sample map Greenvale: it runs in
// place of the stand-in, a save carries its "Manager.bin", which loads and
// saves again byte for byte; a cut one fails the load naming the file and the
// menu comes back; one selecting more than 24 entities loads with 24.
#include "Main/GameRun.h"
#include "gui/game/ManagerRecord.h"
#include "support/TempDir.h"

#include "core/BinarySerializer.h"
#include "core/FileStream.h"
#include "core/MemoryStream.h"
#include "core/ReleasePtr.h"
#include "core/StreamOpenMode.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class CGuiRun : public QNTest::CGameRun {
public:
    // Games end at turn 30, after the save at two game seconds, however loaded the machine.
    CGuiRun() { Process().SetEnv("QN_QUIT_AFTER_TURNS", "30"); }
};

QN::TReleasePtr<QN::CBinarySerializer> Serializer() {
    return QN::TReleasePtr<QN::CBinarySerializer>(
        QN::CBinarySerializer::Create(QN::IBinarySerializer::SelfDescribing, QN::IBinarySerializer::ReferenceInline));
}

bool ReadRecord(const fs::path& file, GGUI::SManagerRecord& record) {
    const std::string bytes = QNTest::ReadFile(file);
    QN::CMemoryStream stream;
    stream.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    stream.Seek(0, 0);
    return Serializer()->DeserializeStruct(&stream, &record, GGUI::SManagerRecord::GetFieldTable());
}

void WriteRecord(const fs::path& file, const GGUI::SManagerRecord& record) {
    QN::CFileStream stream;
    stream.Open(file.string().c_str(), QN::OpenMode::WriteNew);
    Serializer()->SerializeStruct(&stream, &record, GGUI::SManagerRecord::GetFieldTable(), 0);
}

TEST(GameGuiRun, SavesLoadsAndRefusesTheGuiPartOfASavedGame) {
    CGuiRun first;
    first.Run({"-MAP:Greenvale", "-TICKRATE:50", "-SAVEAFTERXSECONDS:2,S1", "-AUTOSHUTDOWN:90"});
    const std::string log = first.Log();
    EXPECT_EQ(log.find("The game GUI is not there yet."), std::string::npos) << log;
    const fs::path manager = first.Save("S1") / GGUI::ManagerFileName;
    ASSERT_TRUE(fs::exists(manager)) << log;
    GGUI::SManagerRecord saved;
    ASSERT_TRUE(ReadRecord(manager, saved));

    // Loaded and saved again at once, the part is the same to the byte.
    CGuiRun again;
    again.CopySave(first.Save("S1"), "S1");
    again.Run({"-SAVEGAME:S1", "-TICKRATE:50", "-SAVEAFTERXSECONDS:0,S2", "-AUTOSHUTDOWN:3"});
    const std::string againLog = again.Log();
    EXPECT_NE(againLog.find("The saved game \"S1\" goes on at turn"), std::string::npos) << againLog;
    EXPECT_EQ(QNTest::ReadFile(again.Save("S2") / GGUI::ManagerFileName), QNTest::ReadFile(manager)) << againLog;

    // A cut part: the load is refused naming the file, the menu comes back and the program ends well.
    CGuiRun cut;
    cut.CopySave(first.Save("S1"), "S1");
    const std::string bytes = QNTest::ReadFile(manager);
    fs::resize_file(cut.Save("S1") / GGUI::ManagerFileName, bytes.size() / 2);
    cut.Run({"-SAVEGAME:S1", "-AUTOSHUTDOWN:3"});
    const std::string cutLog = cut.Log();
    EXPECT_NE(cutLog.find("Manager.bin\" is damaged"), std::string::npos) << cutLog;
    EXPECT_EQ(cutLog.find("goes on at turn"), std::string::npos) << cutLog;
    EXPECT_NE(cutLog.find("The program is exiting correctly"), std::string::npos) << cutLog;

    // A part selecting far more than 24 entities loads with 24 of those that exist.
    CGuiRun many;
    many.CopySave(first.Save("S1"), "S1");
    GGUI::SManagerRecord crowded = saved;
    crowded.selection.entries.clear();
    // Entity ids carry a generation above their 16-bit slot: ask for the first slots of several.
    for (uint32_t generation = 1; generation <= 4; ++generation) {
        for (uint32_t slot = 1; slot <= 1500; ++slot)
            crowded.selection.entries.push_back({generation << 16 | slot, false});
    }
    WriteRecord(many.Save("S1") / GGUI::ManagerFileName, crowded);
    many.Run({"-SAVEGAME:S1", "-TICKRATE:50", "-SAVEAFTERXSECONDS:0,S2", "-AUTOSHUTDOWN:3"});
    GGUI::SManagerRecord loaded;
    ASSERT_TRUE(ReadRecord(many.Save("S2") / GGUI::ManagerFileName, loaded)) << many.Log();
    size_t selected = 0;
    for (const auto& entry : loaded.selection.entries)
        selected += entry.IsVisualMarker ? 0 : 1;
    EXPECT_EQ(selected, 24u);
}

}  // namespace
