/*
 * Turns received bytes into message objects: a TCP stream is cut into messages for the receive
 * queue, while a UDP datagram becomes one game message for the caller. The stream reader peeks at
 * the header to learn class and size and pops only when the whole message is buffered, so a
 * partial one stays in the FIFO with its header intact. The raw bytes sit in a temporary hook
 * block that is freed as soon as decoding ends, whatever its result.
 */
#include "online/MessageReader.h"

#include "online/DebugTrace.h"
#include "online/Fifo.h"
#include "online/GSMessage.h"
#include "online/GameMessage.h"
#include "online/MessageHeader.h"
#include "online/MsgQueues.h"
#include "online/Stopwatch.h"
#include "online/hooks/SdkAlloc.h"

namespace {

clMessage* NewDecodingMessage(uint8_t messageClass, clBodyCipher* session) {
    switch (messageClass) {
    case MSGCLASS_SERVICE: return new clGSMessage(session);
    case MSGCLASS_GAME: return new clGameMessage(session);
    case MSGCLASS_ENCRYPTED:
        DebugTrace("Read Encrypted Message\n");
        return new clGSEncryptMessage(session);
    default: return nullptr;
    }
}

}  // namespace

bool clReadStreamMessages(clFifo& fifo, clBodyCipher* session, clRcvMsgQueue& queue, clStopwatch* watch,
                          int32_t budget) {
    int64_t spent = 0;
    // This reading is dropped, so time before the loop is not added to `spent`.
    if (watch)
        watch->GetElapsedMilliseconds();
    while (fifo.m_byteCount >= static_cast<int32_t>(GSHEADERSIZE)) {
        uint8_t header[GSGAMEHEADERSIZE];
        const uint32_t peeked = fifo.m_byteCount >= static_cast<int32_t>(GSGAMEHEADERSIZE) ? GSGAMEHEADERSIZE
                                                                                          : GSHEADERSIZE;
        fifo.Peek(peeked, header);
        if (!GSHeaderCheckSize(header, peeked)) {
            DebugTrace("The Message format is not correct\n");
            return false;
        }
        const uint32_t size = GSHeader::GetSize(header);
        if (static_cast<uint32_t>(fifo.m_byteCount) < size)
            return true;
        uint8_t* bytes = static_cast<uint8_t*>(ENetworkVexlink::SdkAlloc(size));
        if (!bytes || !fifo.Pop(size, bytes)) {
            ENetworkVexlink::SdkFree(bytes);
            DebugTrace("Error: could not read the fifo.\n");
            return false;
        }
        clMessage* message = NewDecodingMessage(GSHeader::GetClass(header), session);
        const bool decoded = message && message->Decode(bytes, size);
        ENetworkVexlink::SdkFree(bytes);
        // An unknown class gave a null message and leaves through the same exit as a failed
        // decode.
        if (!decoded) {
            delete message;
            DebugTrace("Error decoding message\n");
            return false;
        }
        queue.Add(0, message);
        if (watch) {
            // Checked after queueing, so progress is made even with a spent budget: with budget 10
            // and readings of 4 ms, `spent` goes 4, 8, 12 and the loop stops after the third
            // message.
            spent += watch->GetElapsedMilliseconds();
            if (spent >= budget)
                return true;
        }
    }
    return true;
}

clGameMessage* clDecodeGameDatagram(clBodyCipher* session, const uint8_t* bytes, uint32_t length,
                                    uint32_t& connectId) {
    if (!bytes || !GSHeaderCheckSize(bytes, length))
        return nullptr;
    if (GSHeader::GetClass(bytes) != MSGCLASS_GAME) {
        DebugTrace("Wrong UDPMessage Property\n");
        return nullptr;
    }
    clGameMessage received(session);
    // The length check also keeps the subtractions of 4 below from wrapping.
    if (!received.Decode(bytes, length) || received.GetLength() < 4) {
        DebugTrace("UDPMessage Not decoded\n");
        return nullptr;
    }
    const uint8_t* payload = received.GetPayload();
    // Payload bytes 78 56 34 12 (hex) give 0x12345678.
    connectId = payload[0] | (uint32_t{payload[1]} << 8) | (uint32_t{payload[2]} << 16) |
                (uint32_t{payload[3]} << 24);
    clGameMessage* message = new clGameMessage(session, received.GetSender(), received.GetTargetKind(),
                                               received.GetFlag(), payload + 4, received.GetLength() - 4);
    // A constructor cannot return failure, so a length other than the one asked for is taken as
    // one.
    if (message && message->GetLength() != received.GetLength() - 4) {
        delete message;
        return nullptr;
    }
    return message;
}
