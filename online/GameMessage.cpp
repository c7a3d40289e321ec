/*
 * Packs raw game payloads behind a 7-byte header, unpacks them and prints them. Each message owns
 * its payload block: the sending and copying constructors fill it through SetPayload, Decode
 * replaces it with the block the body transform delivers, and the destructor frees it. The body
 * hooks merely copy, so the bytes travel unchanged. Describe uses the two name functions and falls
 * back to decimal numbers where they return null.
 */
#include "online/GameMessage.h"

#include "online/MessageHeader.h"

#include <cstdio>
#include <cstring>

const char* clGameMessageTargetName(uint8_t targetKind) {
    switch (targetKind) {
    case 1:
        return "SENDTOOTHERPLAYERS";
    case 2:
        return "SENDTOPLAYERGROUP";
    case 3:
        return "SENDTOPLAYER";
    case 4:
        return "SENDTOSERVER";
    case 5:
        return "SENDTOALLPLAYERS";
    default:
        return nullptr;
    }
}

const char* clGameMessageEventName(uint8_t event) {
    switch (event) {
    case 239:
        return "EVENT_PLAYERINFOS";
    case 240:
        return "EVENT_SERVERTIME";
    case 241:
        return "EVENT_NEWMASTER";
    case 242:
        return "EVENT_PLAYERLEFT";
    case 243:
        return "EVENT_NEWPLAYER";
    case 249:
        return "EVENT_OWNID";
    case 250:
        return "EVENT_REGISTER";
    default:
        return nullptr;
    }
}

namespace {

void Put(ExtAlloc::string* text, const char* piece) {
    if (text)
        *text += piece;
    else
        std::fputs(piece, stdout);
}

// The format must take exactly one int. The longest text made here is "  Sender=65535", 14
// characters.
void PutNumber(ExtAlloc::string* text, const char* format, int value) {
    char digits[24];
    std::snprintf(digits, sizeof(digits), format, value);
    Put(text, digits);
}

// A name, or the value in decimal when it has none.
void PutNamed(ExtAlloc::string* text, const char* name, int value) {
    if (name)
        Put(text, name);
    else
        PutNumber(text, "%d", value);
}

}  // namespace

clGameMessage::clGameMessage(clBodyCipher* session, uint16_t sender, uint8_t targetKind, uint8_t flag,
                             const uint8_t* bytes, uint32_t length)
    : m_session(session), m_targetKind(targetKind), m_flag(flag), m_sender(sender) {
    // If the copy cannot be allocated, the message is left without payload and with length 0.
    SetPayload(bytes, length);
}

clGameMessage::clGameMessage(clBodyCipher* session) : m_session(session) {}

clGameMessage::clGameMessage(const clGameMessage& other)
    : clMessage(other),
      m_session(other.m_session),
      m_class(other.m_class),
      m_targetKind(other.m_targetKind),
      m_flag(other.m_flag),
      m_sender(other.m_sender) {
    // The copy needs a block of its own, since each destructor frees the one it holds.
    SetPayload(other.m_payload, other.m_length);
}

clGameMessage::~clGameMessage() {
    ENetworkVexlink::SdkFree(m_payload);
}

// Keeps pointer and length in step: either null with 0, or a block of `length` bytes. The old
// block is freed first, so `bytes` must not point into it. Null or empty input clears the payload
// and counts as success.
bool clGameMessage::SetPayload(const uint8_t* bytes, uint32_t length) {
    ENetworkVexlink::SdkFree(m_payload);
    m_payload = nullptr;
    m_length = 0;
    if (!bytes || length == 0)
        return true;
    m_payload = static_cast<uint8_t*>(ENetworkVexlink::SdkAlloc(length));
    if (!m_payload)
        return false;
    std::memcpy(m_payload, bytes, length);
    m_length = length;
    return true;
}

uint8_t* clGameMessage::Encode(uint32_t& size) {
    size = 0;
    uint8_t* body = nullptr;
    uint32_t bodySize = 0;
    // An empty payload takes this step too, whereas clGSMessage::Encode skips it.
    if (!clMessageTransformBody(*this, true, m_payload, m_length, body, bodySize))
        return nullptr;
    if (bodySize > MAXMESSAGESIZE - GSGAMEHEADERSIZE) {
        ENetworkVexlink::SdkFree(body);
        return nullptr;
    }
    // A payload of 10 bytes gives a block of 17.
    uint32_t total = GSGAMEHEADERSIZE + bodySize;
    uint8_t* block = static_cast<uint8_t*>(ENetworkVexlink::SdkAlloc(total));
    if (block) {
        std::memset(block, 0, GSGAMEHEADERSIZE);
        GSHeader::SetSize(block, total);
        GSHeader::SetClass(block, MSGCLASS_GAME);
        GSHeader::SetFlag(block, m_flag);
        // The header place that holds the id in a service message carries the target kind here.
        GSHeader::SetId(block, m_targetKind);
        GSHeader::SetSender(block, m_sender);
        if (bodySize > 0)
            std::memcpy(block + GSGAMEHEADERSIZE, body, bodySize);
        size = total;
    }
    ENetworkVexlink::SdkFree(body);
    return block;
}

bool clGameMessage::Decode(const uint8_t* bytes, uint32_t size) {
    if (!bytes || size < GSGAMEHEADERSIZE || GSHeader::GetSize(bytes) != size)
        return false;
    m_flag = GSHeader::GetFlag(bytes);
    m_targetKind = GSHeader::GetId(bytes);
    m_sender = GSHeader::GetSender(bytes);
    uint8_t* body = nullptr;
    uint32_t bodySize = 0;
    if (!clMessageTransformBody(*this, false, bytes + GSGAMEHEADERSIZE, size - GSGAMEHEADERSIZE, body, bodySize))
        return false;
    // The old payload is released only now, so a failed transform keeps it, though flag, target
    // kind and sender are already the new ones. The new block is taken over, not copied.
    ENetworkVexlink::SdkFree(m_payload);
    m_payload = body;
    m_length = bodySize;
    return true;
}

bool clGameMessage::EncodeBody(const uint8_t* in, uint32_t inSize, uint8_t* out, uint32_t& outSize) {
    // This false is the answer to a size query, not an error: for 10 bytes the first call sets
    // `outSize` to 10, and a second call with a buffer and that size copies. An `outSize` of 12 is
    // refused.
    if (!out) {
        outSize = inSize;
        return false;
    }
    if (outSize != inSize)
        return false;
    // An empty payload has a null `in`, which memcpy must not be given.
    if (inSize > 0)
        std::memcpy(out, in, inSize);
    return true;
}

bool clGameMessage::DecodeBody(const uint8_t* in, uint32_t inSize, uint8_t* out, uint32_t& outSize) {
    // A plain copy is its own inverse, so one routine serves both directions.
    return EncodeBody(in, inSize, out, outSize);
}

void clGameMessage::AppendText(ExtAlloc::string& text) const {
    Describe(&text);
}

void clGameMessage::Print() const {
    Describe(nullptr);
}

// Target kind 4, sender 7 and payload 250, 3 give "SENDTOSERVER:EVENT_REGISTER:     Sender=7
// Message=250-3-". The event byte shows up twice, as a name and as the first number.
void clGameMessage::Describe(ExtAlloc::string* text) const {
    PutNamed(text, clGameMessageTargetName(m_targetKind), m_targetKind);
    Put(text, ":");
    // A message without payload has no event to name.
    if (m_length > 0)
        PutNamed(text, clGameMessageEventName(m_payload[0]), m_payload[0]);
    Put(text, ":   ");
    PutNumber(text, "  Sender=%d", m_sender);
    Put(text, "  Message=");
    for (uint32_t i = 0; i < m_length; ++i)
        PutNumber(text, "%d-", m_payload[i]);
    Put(text, "\n");
}
