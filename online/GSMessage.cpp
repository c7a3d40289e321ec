/*
 * Builds service messages into wire blocks, reads them back and describes them as text. Encode
 * serialises the value list, passes the bytes through the cipher step and puts the header in
 * front; Decode checks the header, reverses the cipher step and parses the list. The two message
 * classes share that path and differ in the class they write and in the cipher choice their body
 * hooks hand to the session. Descriptions go through one sink, so a text and the standard output
 * take the same route.
 */
#include "online/GSMessage.h"

#include "online/BodyCipher.h"
#include "online/DataList.h"
#include "online/DataSerialize.h"
#include "online/MessageHeader.h"
#include "online/MessageNames.h"

#include <cstdio>
#include <cstring>

namespace {

// The ids Describe treats specially: the first three have their bodies withheld, the next two are
// results, the last wraps lobby messages. The two result ids are also compared with lobby sub-ids.
constexpr uint8_t kIdNewUser = 1;
constexpr uint8_t kIdModifyUser = 98;
constexpr uint8_t kIdLogin = 102;
constexpr uint8_t kIdSuccess = 38;
constexpr uint8_t kIdFail = 39;
constexpr uint8_t kIdLobby = 209;

// Where a description goes: appended to a text, or on the standard output.
// The two forms differ only in how a bracketed label opens.
class DescriptionSink {
public:
    explicit DescriptionSink(ExtAlloc::string* text) : m_text(text) {}

    void Put(const char* piece) const {
        if (m_text)
            *m_text += piece;
        else
            std::fputs(piece, stdout);
    }
    // "[ label " in a text, "[label" on the standard output.
    void Open(const char* label) const {
        if (m_text) {
            Put("[ ");
            Put(label);
            Put(" ");
        } else {
            Put("[");
            Put(label);
        }
    }
    // Accepts null, so callers can pass on the pointer of a list lookup that found nothing.
    void PutList(const clDataList* list) const {
        if (!list)
            return;
        if (m_text)
            list->AppendText(*m_text);
        else
            list->Print();
    }

private:
    // Not owned; null selects the standard output.
    ExtAlloc::string* m_text;
};

// An id carried as a one-byte binary element, or failing that as a number.
int32_t ReadId(const clDataList& list, uint32_t position) {
    uint8_t byte = 0;
    if (list.GetBinary(position, &byte, 1))
        return byte;
    // The result of GetLong is not checked; the 0 set here is the id when nothing is stored.
    int32_t number = 0;
    list.GetLong(position, number);
    return number;
}

void PutNumber(const DescriptionSink& sink, int32_t value) {
    // The longest value, -2147483648, needs 11 characters and a terminator.
    char digits[16];
    std::snprintf(digits, sizeof(digits), "%d", value);
    sink.Open(digits);
}

// A result: the answered request's name and the result's list.
void DescribeResult(const DescriptionSink& sink, const clDataList& body) {
    // Element 0 of the body is the id of the answered request, element 1 its list. A success
    // message (38) with 102 in element 0 is therefore labelled with the name of 102.
    char name[GSMESSAGETYPENAME_SIZE];
    GSMessageTypeName(static_cast<uint32_t>(ReadId(body, 0)), name);
    sink.Open(name);
    clDataList* list = nullptr;
    if (body.GetListPtr(1, list))
        sink.PutList(list);
    sink.Put("]\n");
}

// A lobby message: its sub-id (and for results the answered sub-id) and its
// list; a wrapped one (sub-id 0) first shows the name it carries.
void DescribeLobby(const DescriptionSink& sink, const clDataList& body) {
    // Zero doubles as the mark of a wrapped message, so a body without a usable number in element
    // 0 takes the wrapped branch, where that element is read as a name.
    int32_t subId = 0;
    body.GetLong(0, subId);
    clDataList* payload = nullptr;
    bool wrapped = subId == 0;
    if (wrapped) {
        char name[16] = "";
        body.GetString(0, name, sizeof(name));
        sink.Put("[\"");
        sink.Put(name);
        sink.Put("\" ");
        // A wrapped body is [name, [sub-id, payload]], one level deeper than the plain [sub-id,
        // payload]. Both branches end with the same two variables filled, so the code below serves
        // either form.
        clDataList* inner = nullptr;
        if (body.GetListPtr(1, inner)) {
            inner->GetLong(0, subId);
            inner->GetListPtr(1, payload);
        }
    } else {
        body.GetListPtr(1, payload);
    }
    PutNumber(sink, subId);
    clDataList* shown = payload;
    // A result's payload is itself [answered sub-id, list]. Sub-id 38 with payload [21, list]
    // writes "[ 38 [ 21 " to a text and then the list. `shown` is cleared first, so a missing list
    // prints nothing instead of the whole payload.
    if (payload && (subId == kIdSuccess || subId == kIdFail)) {
        PutNumber(sink, ReadId(*payload, 0));
        shown = nullptr;
        payload->GetListPtr(1, shown);
    }
    sink.PutList(shown);
    if (wrapped)
        sink.Put("] ");
    sink.Put("]\n");
}

}  // namespace

clGSMessage::clGSMessage(clBodyCipher* session, uint8_t id, uint8_t flag, uint8_t source, uint8_t destination,
                         const clDataList* body)
    : clGSMessage(session, MSGCLASS_SERVICE, id, flag, source, destination, body) {}

clGSMessage::clGSMessage(clBodyCipher* session) : clGSMessage(session, MSGCLASS_SERVICE) {}

// Both sending forms end here. Without a list the body is an empty one, not null, because Encode
// refuses a null body.
clGSMessage::clGSMessage(clBodyCipher* session, uint8_t messageClass, uint8_t id, uint8_t flag, uint8_t source,
                         uint8_t destination, const clDataList* body)
    : m_session(session),
      m_class(messageClass),
      m_id(id),
      m_flag(flag),
      m_source(source),
      m_destination(destination),
      m_body(body ? new clDataList(*body) : new clDataList()) {}

// Leaves the body null, so Encode fails on such a message until Decode has given it one.
clGSMessage::clGSMessage(clBodyCipher* session, uint8_t messageClass) : m_session(session), m_class(messageClass) {}

clGSMessage::~clGSMessage() {
    delete m_body;
}

// Returns a block from SdkAlloc that passes to the caller. Every failure returns null with `size`
// 0, as `size` is set only once the block is complete.
uint8_t* clGSMessage::Encode(uint32_t& size) {
    size = 0;
    if (!m_body)
        return nullptr;
    clDataBin plain;
    if (!clDataSerialize().Write(*m_body, plain))
        return nullptr;
    uint8_t* body = nullptr;
    uint32_t bodySize = 0;
    // A list that serialises to no bytes skips the cipher step: `body` stays null, the block is
    // the bare header, and no session is needed.
    if (plain.Size() > 0 && !clMessageTransformBody(*this, true, plain.Bytes().data(), plain.Size(), body, bodySize))
        return nullptr;
    // Checked before the header is added, so `total` cannot exceed MAXMESSAGESIZE.
    if (bodySize > MAXMESSAGESIZE - GSHEADERSIZE) {
        ENetworkVexlink::SdkFree(body);
        return nullptr;
    }
    uint32_t total = GSHEADERSIZE + bodySize;
    uint8_t* block = static_cast<uint8_t*>(ENetworkVexlink::SdkAlloc(total));
    if (block) {
        // The flag fills only bits 5-0 of its byte, so the header is cleared first and no bit is
        // left over from the allocation.
        std::memset(block, 0, GSHEADERSIZE);
        GSHeader::SetSize(block, total);
        GSHeader::SetClass(block, m_class);
        GSHeader::SetFlag(block, m_flag);
        GSHeader::SetId(block, m_id);
        GSHeader::SetSource(block, m_source);
        GSHeader::SetDestination(block, m_destination);
        if (bodySize > 0)
            std::memcpy(block + GSHEADERSIZE, body, bodySize);
        size = total;
    }
    // Also reached when the block could not be allocated; the transformed body is released either
    // way.
    ENetworkVexlink::SdkFree(body);
    return block;
}

// Drops the old body before any check, so after a failure the former list is gone.
bool clGSMessage::Decode(const uint8_t* bytes, uint32_t size) {
    delete m_body;
    m_body = new clDataList();
    // The size in the header must equal the size handed in: 20 bytes whose header says 24 are
    // refused before any header field is stored.
    if (!m_body || !bytes || size < GSHEADERSIZE || GSHeader::GetSize(bytes) != size)
        return false;
    // Stored before the body is deciphered, so a failure further down leaves the new header values
    // in place. m_class keeps its constructed value.
    m_flag = GSHeader::GetFlag(bytes);
    m_id = GSHeader::GetId(bytes);
    m_source = GSHeader::GetSource(bytes);
    m_destination = GSHeader::GetDestination(bytes);
    if (size == GSHEADERSIZE)
        return true;
    uint8_t* body = nullptr;
    uint32_t bodySize = 0;
    if (!clMessageTransformBody(*this, false, bytes + GSHEADERSIZE, size - GSHEADERSIZE, body, bodySize))
        return false;
    bool parsed = clDataSerialize().Parse(body, bodySize, *m_body);
    ENetworkVexlink::SdkFree(body);
    return parsed;
}

bool clGSMessage::EncodeBody(const uint8_t* in, uint32_t inSize, uint8_t* out, uint32_t& outSize) {
    // The size is zeroed so that the caller cannot take its old value for a reported one.
    if (!m_session) {
        outSize = 0;
        return false;
    }
    return m_session->EncryptBody(in, inSize, out, outSize, clBodyCipher::kChoiceXor);
}

bool clGSMessage::DecodeBody(const uint8_t* in, uint32_t inSize, uint8_t* out, uint32_t& outSize) {
    if (!m_session) {
        outSize = 0;
        return false;
    }
    // Has to name the same choice as EncodeBody, or the body would not come back as it was
    // written.
    return m_session->DecryptBody(in, inSize, out, outSize, clBodyCipher::kChoiceXor);
}

void clGSMessage::AppendText(ExtAlloc::string& text) const {
    Describe(&text);
}

void clGSMessage::Print() const {
    Describe(nullptr);
}

void clGSMessage::Describe(ExtAlloc::string* text) const {
    DescriptionSink sink(text);
    char name[GSMESSAGETYPENAME_SIZE];
    GSMessageTypeName(m_id, name);
    sink.Put("[");
    sink.Put(name);
    sink.Put("] ");
    // Tested before the body is looked at, so no later branch can print it. Any further id whose
    // body carries a password belongs in this condition.
    if (m_id == kIdNewUser || m_id == kIdModifyUser || m_id == kIdLogin) {
        sink.Put("<redacted>\n");
        return;
    }
    if (!m_body) {
        sink.Put("\n");
        return;
    }
    if (m_id == kIdSuccess || m_id == kIdFail) {
        DescribeResult(sink, *m_body);
        return;
    }
    if (m_id == kIdLobby) {
        DescribeLobby(sink, *m_body);
        return;
    }
    sink.PutList(m_body);
    sink.Put("\n");
}

clGSEncryptMessage::clGSEncryptMessage(clBodyCipher* session, uint8_t id, uint8_t flag, uint8_t source,
                                       uint8_t destination, const clDataList* body)
    : clGSMessage(session, MSGCLASS_ENCRYPTED, id, flag, source, destination, body) {}

clGSEncryptMessage::clGSEncryptMessage(clBodyCipher* session) : clGSMessage(session, MSGCLASS_ENCRYPTED) {}

// Replaces only the body hook; the inherited Encode and Decode run unchanged, with the session key
// choice in place of XOR.
bool clGSEncryptMessage::EncodeBody(const uint8_t* in, uint32_t inSize, uint8_t* out, uint32_t& outSize) {
    if (!Session()) {
        outSize = 0;
        return false;
    }
    return Session()->EncryptBody(in, inSize, out, outSize, clBodyCipher::kChoiceSession);
}

// The counterpart of EncodeBody above; both must keep the same choice.
bool clGSEncryptMessage::DecodeBody(const uint8_t* in, uint32_t inSize, uint8_t* out, uint32_t& outSize) {
    if (!Session()) {
        outSize = 0;
        return false;
    }
    return Session()->DecryptBody(in, inSize, out, outSize, clBodyCipher::kChoiceSession);
}
