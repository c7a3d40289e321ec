// libFuzzer harness: the 16-byte data blocks other users and rooms publish in
// the online lobby, read as a user's and as a room's block. Any length but 16
// is no block; a block read as compatible writes back to the same bytes
// (a room's add-on number and checksum). Seeds: WriteUserDataBlock.
#include "net/vexlink/LobbyData.h"
#include "support/FuzzSupport.h"

#include <cstdint>
#include <cstring>

using namespace ENetworkVexlink;

namespace {

constexpr int32_t LocalChecksum = 0x1234ABCD;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 64)
        return 0;
    const CUserData user = ReadUserDataBlock(data, size, LocalChecksum);
    const CRoomData room = ReadRoomDataBlock(data, size, LocalChecksum);
    if (size != DataBlockSize) {
        if (user.addOnNumber != -1 || user.compatible || user.rank1on1 != 0 || user.rank2on2 != 0)
            QnFuzz::Violated("a user block of the wrong length that counted");
        if (room.addOnNumber != -1 || room.compatible || room.ladder)
            QnFuzz::Violated("a room block of the wrong length that counted");
        return 0;
    }
    if (room.ladder != (data[0] != 0))
        QnFuzz::Violated("a room's ladder flag not from its first byte");
    if (room.compatible) {
        uint8_t written[DataBlockSize];
        WriteRoomDataBlock(room.ladder, room.addOnNumber, LocalChecksum, written);
        if (std::memcmp(written + 4, data + 4, 8) != 0)
            QnFuzz::Violated("a room block whose add-on number and checksum do not write back");
    }
    if (user.compatible) {
        uint8_t written[DataBlockSize];
        WriteUserDataBlock(user.addOnNumber, LocalChecksum, user.rank1on1, user.rank2on2, written);
        if (std::memcmp(written, data, DataBlockSize) != 0)
            QnFuzz::Violated("a user block that does not write back to its bytes");
    }
    return 0;
}
