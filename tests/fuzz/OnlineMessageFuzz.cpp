// Untrusted bytes into the readers of the online client library: the value
// list parser and the service and game message decoders. Whatever reads is
// written back, and the written bytes must read again to the same result.
// Seeds: tests/fuzz/corpus/OnlineMessage (made by tests/online/FuzzSeedsTest.cpp).
// Links qn_online (which brings the game's allocation hooks).
#include "online/DataList.h"
#include "online/DataSerialize.h"
#include "online/GSMessage.h"
#include "online/GameMessage.h"
#include "online/hooks/SdkAlloc.h"
#include "tests/online/CopyBodyCipher.h"
#include "support/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using QnFuzz::Check;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Written(const clDataList& list) {
    clDataBin binary;
    Check(clDataSerialize().Write(list, binary));
    return Bytes(binary.Bytes().begin(), binary.Bytes().end());
}

Bytes Encoded(clMessage& message) {
    uint32_t size = 0;
    uint8_t* block = message.Encode(size);
    Check(block != nullptr);
    Bytes bytes(block, block + size);
    ENetworkVexlink::SdkFree(block);
    return bytes;
}

// Even a failed parse keeps well-formed elements: they write, and the
// written bytes parse to themselves.
void FuzzParse(const uint8_t* data, size_t size) {
    clDataList list;
    clDataSerialize().Parse(data, size, list);
    Bytes written = Written(list);
    clDataList again;
    Check(clDataSerialize().Parse(written.data(), written.size(), again));
    Check(Written(again) == written);
    ExtAlloc::string text;
    list.AppendText(text);
    list.AppendIndentedTree(text, 0);
}

template <typename Message>
void FuzzService(CopyBodyCipher& session, const uint8_t* data, size_t size) {
    Message message(&session);
    if (!message.Decode(data, static_cast<uint32_t>(size)))
        return;
    ExtAlloc::string text;
    message.AppendText(text);
    Bytes encoded = Encoded(message);
    Message again(&session);
    Check(again.Decode(encoded.data(), static_cast<uint32_t>(encoded.size())));
    Check(again.GetId() == message.GetId() && again.GetSource() == message.GetSource() &&
          again.GetDestination() == message.GetDestination() && again.GetFlag() == (message.GetFlag() & 0x20));
    Check(Written(*again.GetBody()) == Written(*message.GetBody()));
    Check(Encoded(again) == encoded);
}

void FuzzGame(const uint8_t* data, size_t size) {
    clGameMessage message(nullptr);
    if (!message.Decode(data, static_cast<uint32_t>(size)))
        return;
    ExtAlloc::string text;
    message.AppendText(text);
    Bytes encoded = Encoded(message);
    clGameMessage again(nullptr);
    Check(again.Decode(encoded.data(), static_cast<uint32_t>(encoded.size())));
    Check(again.GetTargetKind() == message.GetTargetKind() && again.GetSender() == message.GetSender() &&
          again.GetFlag() == (message.GetFlag() & 0x20) && again.GetLength() == message.GetLength());
    Check(message.GetLength() == 0 || std::memcmp(again.GetPayload(), message.GetPayload(), message.GetLength()) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Well below the largest message, so what decoded can always be encoded again.
    if (size > 1000000)
        return 0;
    FuzzParse(data, size);
    CopyBodyCipher session;
    FuzzService<clGSMessage>(session, data, size);
    FuzzService<clGSEncryptMessage>(session, data, size);
    FuzzGame(data, size);
    return 0;
}
