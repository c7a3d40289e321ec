/*
 * Answers what a session asks about this machine: its user name, version id, data checksum,
 * connection kind and pause state. Both checksums run one CRC through the same helpers, from the
 * same start value, so their results depend on the order in which the parts are added. Connection
 * and pause state are asked of the script sink at each call, and nothing is cached.
 */
#include "net/LocalMachine.h"

#include "core/Crc32.h"
#include "core/FileSystemMgr.h"
#include "core/MemoryStream.h"
#include "net/LocalUserName.h"
#include "net/LuaCallbackSink.h"

#ifndef QN_VERSION_MAJOR
// Only the major number is tested above, so a build that defines it must define the other three as
// well.
#define QN_VERSION_MAJOR 0
#define QN_VERSION_MINOR 0
#define QN_VERSION_BUILD 0
#define QN_VERSION_REVISION 0
#endif

namespace ENetworkX {

namespace {

// The rule files whose contents every machine of a session must share.
constexpr const char* RuleFiles[] = {
    "Data\\Config\\Entities.xml",
    "Data\\Config\\Logic.xml",
    "Data\\Config\\PlayerAttraction.xml",
    "Data\\Config\\DamageClasses.xml",
    "Data\\Config\\Technologies.xml",
    "Data\\Config\\TechnologyCategories.xml",
    "Data\\Config\\TLList.xml",
    "Data\\Config\\ExperienceBow.xml",
    "Data\\Config\\ExperienceCannon.xml",
    "Data\\Config\\ExperienceHeavyCavalry.xml",
    "Data\\Config\\ExperienceLightCavalry.xml",
    "Data\\Config\\ExperienceSpear.xml",
    "Data\\Config\\ExperienceSword.xml",
};

// Takes the place of a connection kind of 0.
constexpr int32_t DefaultConnection = 2;

// Adds a 32-bit value as its four little-endian bytes.
void AddWord(uint32_t& crc, uint32_t value) {
    // Spelled out byte by byte so that machines of any byte order feed the CRC alike: 0x01020304
    // goes in as 04 03 02 01.
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    QN::CRC32Update(crc, bytes, sizeof bytes);
}

// The file is loaded whole before the CRC is touched, so a load that fails halfway leaves the sum
// as it was. An empty file adds nothing either, and so counts the same as a missing one.
void AddFile(uint32_t& crc, QN::IFileSystem& files, const char* path) {
    QN::CMemoryStream contents;
    try {
        QN::IFileSystem::LoadToMemory(files, contents, path);
    } catch (...) {
        return;  // a missing or unreadable file adds nothing
    }
    if (contents.GetSize() && contents.GetBuffer())
        QN::CRC32Update(crc, contents.GetBuffer(), contents.GetSize());
}

}  // namespace

const char* CLocalMachine::GetUserName() {
    return GetLocalUserName();
}

void CLocalMachine::GetVersionNumbers(uint32_t version[4]) {
    version[0] = QN_VERSION_MAJOR;
    version[1] = QN_VERSION_MINOR;
    version[2] = QN_VERSION_BUILD;
    version[3] = QN_VERSION_REVISION;
}

// The running CRC is returned as it stands, without a final inversion. Order matters: versions
// 1,2,0,0 and 2,1,0,0 feed different bytes.
int32_t CLocalMachine::ComputeVersionID(const uint32_t version[4]) {
    uint32_t crc = 0xFFFFFFFF;
    for (int i = 0; i < 4; ++i)
        AddWord(crc, version[i]);
    return static_cast<int32_t>(crc);
}

int32_t CLocalMachine::GetApplicationVersionID() const {
    uint32_t version[4];
    GetVersionNumbers(version);
    return ComputeVersionID(version);
}

// Files come first in list order, then the four version numbers, then the add-on number. Changing
// the list, its order or this sequence changes the sum, and machines built differently would no
// longer agree.
int32_t CLocalMachine::ComputeStaticDataChecksum() const {
    uint32_t crc = 0xFFFFFFFF;
    QN::CFileSystemMgr* files = QN::CFileSystemMgr::CreateInstance();
    for (const char* path : RuleFiles)
        AddFile(crc, *files, path);
    uint32_t version[4];
    GetVersionNumbers(version);
    for (uint32_t number : version)
        AddWord(crc, number);
    // Added even when there is no source, as four zero bytes.
    AddWord(crc, static_cast<uint32_t>(m_extraNumber ? m_extraNumber() : 0));
    return static_cast<int32_t>(crc);
}

int32_t CLocalMachine::GetInternetConnection() {
    // Starts at 0 so that a call which sets nothing ends in the default.
    int32_t kind = 0;
    m_sink.CallFunctionStringReturningInt(CLuaCallbackSink::MenuState, "MPMenu_ApplicationAccess_GetGlobalValue",
                                          "Config\\Internet\\Connection", kind);
    return kind != 0 ? kind : DefaultConnection;
}

// The state is tested first, so the speed factor is asked only of a running game. As the factor is
// truncated, a speed of 0.5 counts as paused too.
bool CLocalMachine::IsGamePaused() {
    return !m_sink.HasState(CLuaCallbackSink::GameState) || m_sink.GetGameSpeedFactor() == 0;
}

}  // namespace ENetworkX
