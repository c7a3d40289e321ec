// libFuzzer harness: the events of a tick packet or a batch as a peer sends
// them, read with the network's class filter. Every event read is written
// again and must read back to the same bytes. Seeds: qn_fuzz_seeds.
#include "core/MemoryStream.h"
#include "net/EventReader.h"
#include "support/FuzzSupport.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ENetworkX::CEventClassFilter filter;
    ENetworkX::CEventReader reader(filter);
    std::vector<std::unique_ptr<QN::CEvent>> events;
    reader.ReadAll(data, static_cast<uint32_t>(size), events);

    ENetworkX::CEventWriter writer;
    QN::CMemoryStream written;
    for (const auto& event : events) {
        if (!writer.Append(written, *event))
            QnFuzz::Violated("an event read cannot be written");
    }
    std::vector<std::unique_ptr<QN::CEvent>> again;
    const std::string bytes = QnFuzz::Contents(written);
    if (!reader.ReadAll(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()), again) ||
        again.size() != events.size())
        QnFuzz::Violated("the events written do not read back");
    QN::CMemoryStream rewritten;
    for (const auto& event : again)
        writer.Append(rewritten, *event);
    if (QnFuzz::Contents(rewritten) != bytes)
        QnFuzz::Violated("the events read back write other bytes");
    return 0;
}
