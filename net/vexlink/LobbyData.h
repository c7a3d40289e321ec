#pragma once

#include <cstddef>
#include <cstdint>

// The data blocks that users and rooms publish in the lobby: 16 bytes, four
// 32-bit little-endian words. Read only when exactly 16 bytes long; any
// other length is treated as no block.
namespace ENetworkVexlink {

inline constexpr size_t DataBlockSize = 16;
// The id bit that marks a room.
inline constexpr uint32_t RoomIdBit = 0x80000000u;
// Bit 3 of a group's flags: closed.
inline constexpr int32_t GroupClosedBit = 8;

// A user's block: add-on number, static-data checksum, the two ranks.
struct CUserData {
    int32_t addOnNumber = -1;
    bool compatible = false;
    int32_t rank1on1 = 0;
    int32_t rank2on2 = 0;
};

// A room's block as the lobby reads it: the ladder flag in byte 0, the add-on
// number, the static-data checksum and a reserved word.
struct CRoomData {
    bool ladder = false;
    int32_t addOnNumber = -1;
    bool compatible = false;
};

// True for the id of a room.
inline bool IsRoomGroupId(int32_t id) {
    return (static_cast<uint32_t>(id) & RoomIdBit) != 0;
}

void WriteUserDataBlock(int32_t addOnNumber, int32_t checksum, int32_t rank1on1, int32_t rank2on2,
                        uint8_t (&block)[DataBlockSize]);
// A room's block as its creator sends it: the reserved word is 0.
void WriteRoomDataBlock(bool ladder, int32_t addOnNumber, int32_t checksum, uint8_t (&block)[DataBlockSize]);
// `compatible` when the block's checksum equals `localChecksum`; a block of
// any other length gives add-on -1, incompatible and ranks 0.
CUserData ReadUserDataBlock(const uint8_t* data, size_t length, int32_t localChecksum);
// A room's block; any other length gives no ladder, add-on -1, incompatible.
CRoomData ReadRoomDataBlock(const uint8_t* data, size_t length, int32_t localChecksum);

// The mounted add-on's number (0 for none) and the static-data checksum of
// the local machine; 0 without the network start-up data.
int32_t GetLocalAddOnNumber();
int32_t GetLocalDataChecksum();

}  // namespace ENetworkVexlink
