/*
 * Packs and unpacks the 16-byte blocks that users and rooms publish, and reads the local values to
 * compare them with. Writers and readers must agree on the order of the words. A checksum isn't
 * handed on: the readers turn it into the compatible flag.
 */
#include "net/vexlink/LobbyData.h"

#include "net/StartUpData.h"

namespace ENetworkVexlink {

namespace {

// Lowest byte first on any host: 0x12345678 is stored as 78 56 34 12.
void PutWord(uint8_t* at, int32_t value) {
    const auto word = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(word >> (8 * i));
}

int32_t Word(const uint8_t* data, size_t index) {
    const uint8_t* at = data + 4 * index;
    // The bytes are widened to unsigned first, since shifting a high byte into the sign bit of a
    // signed int would be unsound.
    return static_cast<int32_t>(uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 |
                                uint32_t(at[3]) << 24);
}

}  // namespace

void WriteUserDataBlock(int32_t addOnNumber, int32_t checksum, int32_t rank1on1, int32_t rank2on2,
                        uint8_t (&block)[DataBlockSize]) {
    PutWord(block, addOnNumber);
    PutWord(block + 4, checksum);
    PutWord(block + 8, rank1on1);
    PutWord(block + 12, rank2on2);
}

void WriteRoomDataBlock(bool ladder, int32_t addOnNumber, int32_t checksum, uint8_t (&block)[DataBlockSize]) {
    PutWord(block, ladder ? 1 : 0);
    PutWord(block + 4, addOnNumber);
    PutWord(block + 8, checksum);
    PutWord(block + 12, 0);
}

CUserData ReadUserDataBlock(const uint8_t* data, size_t length, int32_t localChecksum) {
    CUserData user;
    // The defaults of CUserData stand for a missing block.
    if (!data || length != DataBlockSize)
        return user;
    user.addOnNumber = Word(data, 0);
    user.compatible = Word(data, 1) == localChecksum;
    user.rank1on1 = Word(data, 2);
    user.rank2on2 = Word(data, 3);
    return user;
}

CRoomData ReadRoomDataBlock(const uint8_t* data, size_t length, int32_t localChecksum) {
    CRoomData room;
    if (!data || length != DataBlockSize)
        return room;
    // Only byte 0 counts, which is the low byte of the word WriteRoomDataBlock stores.
    room.ladder = data[0] != 0;
    room.addOnNumber = Word(data, 1);
    room.compatible = Word(data, 2) == localChecksum;
    return room;
}

int32_t GetLocalAddOnNumber() {
    const ENetworkX::CLocalMachine* machine = ENetworkX::GetLocalMachine();
    return machine ? machine->GetExtraNumber() : 0;
}

int32_t GetLocalDataChecksum() {
    const ENetworkX::CLocalMachine* machine = ENetworkX::GetLocalMachine();
    return machine ? machine->ComputeStaticDataChecksum() : 0;
}

}  // namespace ENetworkVexlink
