#pragma once

#include <cstdint>

class clBodyCipher;
class clFifo;
class clGameMessage;
class clRcvMsgQueue;
class clStopwatch;

// Cuts whole messages out of a TCP byte stream and decodes them into the
// receive queue (key 0): service (class 0), game (1) and encrypted service
// messages (2), decoded over `session`. Answers true when fewer than 6 bytes
// or only part of a message remain (they wait for more); false on a header
// outside 6..3000000 bytes, another class, or a message that does not decode.
// With a stopwatch, one message is decoded and more only while fewer than
// `budget` milliseconds have passed on it (so budget 0 decodes one per call);
// the rest waits in the FIFO for the next call.
bool clReadStreamMessages(clFifo& fifo, clBodyCipher* session, clRcvMsgQueue& queue, clStopwatch* watch = nullptr,
                          int32_t budget = 0);

// Decodes a game datagram: a game message whose first 4 payload bytes are
// the connect id (little-endian), which is taken off. Null for anything else
// (service datagrams carry no connect id and are refused).
clGameMessage* clDecodeGameDatagram(clBodyCipher* session, const uint8_t* bytes, uint32_t length,
                                    uint32_t& connectId);
