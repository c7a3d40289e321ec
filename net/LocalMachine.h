#pragma once

#include <cstdint>
#include <string>

namespace ENetworkX {

class CLuaCallbackSink;

// What describes this machine to the other machines of a session. Answers
// from the program's build, the mounted data and the scripts of the sink it
// was made with; holds no state of its own besides the add-on source.
class CLocalMachine {
public:
    // The number of the mounted add-on content (0 for none), as the framework knows it.
    using ExtraNumberFunction = int (*)();

    explicit CLocalMachine(CLuaCallbackSink& sink) : m_sink(sink) {}

    // GetLocalUserName.
    const char* GetUserName();
    // The CRC-32 (from 0xFFFFFFFF) of the build's four version numbers.
    int32_t GetApplicationVersionID() const;
    // The CRC-32 (from 0xFFFFFFFF) of the thirteen rule files, the four
    // version numbers and the add-on number. Other files do not count.
    int32_t ComputeStaticDataChecksum() const;
    // The menu script's "Config\Internet\Connection", or 2 when that is 0 or there is no menu state.
    int32_t GetInternetConnection();
    // True without a game state, or while the integer part of the game's speed factor is 0.
    bool IsGamePaused();

    void SetExtraNumberFunction(ExtraNumberFunction function) { m_extraNumber = function; }
    // The mounted add-on's number, 0 for none.
    int32_t GetExtraNumber() const { return m_extraNumber ? m_extraNumber() : 0; }

    // The version id of the given four numbers.
    static int32_t ComputeVersionID(const uint32_t version[4]);
    // The build's four numbers: major, minor, build, revision.
    static void GetVersionNumbers(uint32_t version[4]);

private:
    CLuaCallbackSink& m_sink;
    ExtraNumberFunction m_extraNumber = nullptr;
};

}  // namespace ENetworkX
