/*
 * Checks what the local machine tells about itself: version id, checksum of the rule files,
 * connection kind, pause state and user name, and finally the lifetime of the start-up data that
 * owns it. Checksums are computed a second time here, by a separate slow function, and compared.
 * Answers that come from Lua are supplied by small scripts set at index 0 for the menu and 1 for
 * the game. The start-up data is one global object, so each test must destroy what it creates;
 * other tests expect to find none.
 */
#include "NetScriptState.h"

#include "core/FileSystemMgr.h"
#include "net/LocalUserName.h"
#include "net/StartUpData.h"
#include "platform/os/win32/SystemInfo.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace {

using namespace ENetworkX;
using NetTest::CScriptState;

// CRC-32/MPEG-2 bit by bit, apart from the table-driven one under test.
uint32_t Crc(const std::string& bytes) {
    uint32_t crc = 0xFFFFFFFF;
    for (unsigned char byte : bytes) {
        // The byte enters at the top because this variant works from the highest bit down. It also
        // has no inversion at the end, unlike the common CRC-32, so the two give different
        // results.
        crc ^= uint32_t{byte} << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// Gives the number's four bytes in memory order; on a little-endian machine 1 becomes 01 00 00 00.
// The explicit length keeps zero bytes, at which a plain C string would end.
std::string Word(uint32_t value) {
    return std::string(reinterpret_cast<const char*>(&value), 4);
}

// The start-up data of one test, destroyed at its end.
struct CStartUp {
    CStartUp() { CreateStartUpData(); }
    ~CStartUp() { DestroyStartUpData(); }
    // Does not check for null: the reference is valid only while this object lives and nobody
    // calls DestroyStartUpData in between.
    CStartUpData& Data() { return *GetStartUpData(); }
};

TEST(LocalMachine, TheVersionIdIsTheCrcOfTheFourNumbers) {
    // Tests the reference function first. If it is wrong, no comparison below means anything,
    // hence the ASSERT.
    ASSERT_EQ(Crc("123456789"), 0x0376E6E7u);  // the published check value
    const uint32_t zeros[4] = {0, 0, 0, 0};
    EXPECT_EQ(static_cast<uint32_t>(CLocalMachine::ComputeVersionID(zeros)), Crc(std::string(16, '\0')));
    uint32_t build[4];
    CLocalMachine::GetVersionNumbers(build);
    CStartUp startUp;
    EXPECT_EQ(static_cast<uint32_t>(startUp.Data().GetLocalMachine().GetApplicationVersionID()),
              Crc(Word(build[0]) + Word(build[1]) + Word(build[2]) + Word(build[3])));
}

// Global because the lambda in SetExtraNumber captures nothing and has to read the number from
// somewhere that it can reach.
int g_extraNumber = 0;

class StaticDataChecksum : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : Files)
            Write(name, std::string("<root>") + name + "</root>");
        // A file for a single entity type, deliberately not in Files, so Expected leaves it out.
        Write("Entities/PU_Serf.xml", "<root/>");
        QN::CFileSystemMgr* files = QN::CFileSystemMgr::CreateInstance();
        files->RemoveAll();
        files->EnableDataPrefixStripping();
        files->AddDirectory(m_data.Path().string().c_str(), false, {});
        SetExtraNumber(0);
    }
    // Runs before the members are destroyed, so the file system is gone before the temporary
    // folder is deleted.
    void TearDown() override { QN::CFileSystemMgr::DestroyInstance(); }

    // Changes the disk and the remembered text together. Expected works from the remembered text,
    // so a file changed in another way would make the two disagree.
    void Write(const std::string& name, const std::string& text) {
        m_data.WriteFile("config/" + name, text);
        m_contents[name] = text;
    }
    void SetExtraNumber(int number) {
        g_extraNumber = number;
        m_startUp.Data().GetLocalMachine().SetExtraNumberFunction([] { return g_extraNumber; });
    }
    uint32_t Checksum() { return static_cast<uint32_t>(m_startUp.Data().GetLocalMachine().ComputeStaticDataChecksum()); }
    // The checksum computed apart: the files in order, the version numbers, the add-on number.
    uint32_t Expected() {
        std::string bytes;
        // The order of Files matters, since a CRC depends on the order of its bytes. The list must
        // follow the order in which the machine reads them.
        for (const char* name : Files)
            bytes += m_contents[name];
        uint32_t build[4];
        CLocalMachine::GetVersionNumbers(build);
        for (uint32_t number : build)
            bytes += Word(number);
        return Crc(bytes + Word(static_cast<uint32_t>(g_extraNumber)));
    }

    static constexpr const char* Files[] = {
        "Entities.xml", "Logic.xml", "PlayerAttraction.xml", "DamageClasses.xml", "Technologies.xml",
        "TechnologyCategories.xml", "TLList.xml", "ExperienceBow.xml", "ExperienceCannon.xml",
        "ExperienceHeavyCavalry.xml", "ExperienceLightCavalry.xml", "ExperienceSpear.xml", "ExperienceSword.xml",
    };
    QNTest::TempDir m_data;
    std::map<std::string, std::string> m_contents;
    CStartUp m_startUp;
};

TEST_F(StaticDataChecksum, CoversTheRuleFilesTheVersionAndTheAddOnButNoPerTypeFile) {
    const uint32_t first = Checksum();
    EXPECT_EQ(first, Expected());

    Write("Entities/PU_Serf.xml", "<root><Changed/></root>");
    // The file differs on disk, but the checksum does not cover it.
    EXPECT_EQ(Checksum(), first);

    std::string logic = m_contents["Logic.xml"];
    // Flips one bit of the fourth character, which turns "<root>" into "<ront>". The length stays
    // the same, so only a checksum over the content can notice it.
    logic[3] ^= 1;
    Write("Logic.xml", logic);
    const uint32_t changedLogic = Checksum();
    EXPECT_NE(changedLogic, first);
    EXPECT_EQ(changedLogic, Expected());

    SetExtraNumber(1);
    // No file has changed since changedLogic was taken, so the difference comes from the add-on
    // number alone.
    EXPECT_NE(Checksum(), changedLogic);
    EXPECT_EQ(Checksum(), Expected());
}

TEST_F(StaticDataChecksum, AMissingOrEmptyFileAddsNothing) {
    Write("TLList.xml", "");
    const uint32_t empty = Checksum();
    // The file goes but its remembered text stays empty, so the expected checksum is the same for
    // a missing file as for an empty one.
    std::filesystem::remove(m_data.Path() / "config" / "TLList.xml");
    EXPECT_EQ(Checksum(), empty);
    EXPECT_EQ(empty, Expected());
}

TEST(LocalMachine, TheConnectionKindComesFromTheMenuOrIsTwo) {
    CStartUp startUp;
    CLocalMachine& machine = startUp.Data().GetLocalMachine();
    EXPECT_EQ(machine.GetInternetConnection(), 2);

    // Any other key answers 99, so a wrong key would show up as a wrong result. Lua reads each
    // double backslash in the script as a single one.
    CScriptState menu(R"(
        connection = 0
        function MPMenu_ApplicationAccess_GetGlobalValue(key)
            if key == 'Config\\Internet\\Connection' then return connection end
            return 99
        end)");
    startUp.Data().GetLuaCallbackSink().SetLuaState(0, menu);
    // The menu answers 0 here, which counts as no choice and gives 2, just as without a menu.
    // Later 1 is taken as it is and 3.7 is cut to 3.
    EXPECT_EQ(machine.GetInternetConnection(), 2);
    menu.Run("connection = 1");
    EXPECT_EQ(machine.GetInternetConnection(), 1);
    menu.Run("connection = 3.7");
    EXPECT_EQ(machine.GetInternetConnection(), 3);
}

double g_factor = 1.0;

// The return value tells Lua how many results lie on the stack, not the factor itself.
int GameTimeGetFactor(EScr::CLuaState* L) {
    lua_pushnumber(L, g_factor);
    return 1;
}

TEST(LocalMachine, AGameIsPausedWithoutAStateOrBelowSpeedOne) {
    CStartUp startUp;
    CLocalMachine& machine = startUp.Data().GetLocalMachine();
    EXPECT_TRUE(machine.IsGamePaused());
    CScriptState game;
    EScr::RegisterTableFunction(game, "Game", "GameTimeGetFactor", &GameTimeGetFactor, nullptr);
    startUp.Data().GetLuaCallbackSink().SetLuaState(1, game);
    // The limit is exactly 1.0: a game at half speed counts as paused, one at normal speed does
    // not.
    const std::pair<double, bool> rows[] = {{0.0, true}, {0.5, true}, {1.0, false}, {2.5, false}};
    for (const auto& [factor, paused] : rows) {
        g_factor = factor;
        EXPECT_EQ(machine.IsGamePaused(), paused) << factor;
    }
}

TEST(LocalUserName, TheCallsignElseTheSystemUserElseAPlaceholder) {
    const std::string system = Win32::GetUserName();
    // The system's user name differs between machines, so the expected value is derived with the
    // same rules: at most 99 characters, and "<?>" if there is none.
    const std::string fallback = system.empty() ? "<?>" : system.substr(0, 99);
    EXPECT_EQ(std::string(GetLocalUserName()), fallback);  // no start-up data at all

    CStartUp startUp;
    CScriptState menu(R"(
        callsign = ''
        function MPMenu_ApplicationAccess_GetGlobalString(key)
            if key == 'Config\\User\\Callsign' then return callsign end
            return 'wrong key'
        end)");
    startUp.Data().GetLuaCallbackSink().SetLuaState(0, menu);
    // The menu is there but its callsign is empty, which counts as having none.
    EXPECT_EQ(std::string(startUp.Data().GetLocalMachine().GetUserName()), fallback);
    menu.Run("callsign = 'Aldric'");
    EXPECT_STREQ(GetLocalUserName(), "Aldric");
    // 150 characters go in and 99 come out.
    menu.Run("callsign = string.rep('x', 150)");
    EXPECT_EQ(std::string(GetLocalUserName()), std::string(99, 'x'));
}

TEST(StartUpData, DefaultsMakeAHostOfTwoPlayersConnectingNowhere) {
    EXPECT_EQ(GetStartUpData(), nullptr);
    EXPECT_EQ(GetLuaCallbackSink(), nullptr);
    EXPECT_EQ(GetLocalMachine(), nullptr);
    CreateStartUpData();
    CStartUpData* data = GetStartUpData();
    ASSERT_NE(data, nullptr);
    // A second call must keep the existing object; pointers already handed out would dangle if it
    // were replaced.
    CreateStartUpData();
    EXPECT_EQ(GetStartUpData(), data);
    EXPECT_TRUE(data->GetServerFlag());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(data->GetServerIP()[i], 0);
    EXPECT_EQ(data->GetNumberOfPlayers(), 2);
    EXPECT_EQ(data->GetNetworkLogFolder(), "");
    EXPECT_EQ(data->GetUserDataFolder(), "");
    // Both shortcuts point into the start-up data itself, so their results end with it.
    EXPECT_EQ(GetLuaCallbackSink(), &data->GetLuaCallbackSink());
    EXPECT_EQ(GetLocalMachine(), &data->GetLocalMachine());
    DestroyStartUpData();
    EXPECT_EQ(GetStartUpData(), nullptr);
}

}  // namespace
