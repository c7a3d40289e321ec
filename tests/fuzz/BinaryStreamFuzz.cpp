// The binary object stream: the first byte picks the layout, the reference mode and the
// root; up to four segments are read from the rest. What a segment reads is written
// again, and that reads back and writes to the same bytes.
#include "core/BinarySerializerTestTypes.h"
#include "core/MemoryStream.h"
#include "support/FuzzSupport.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace SerializerTest;

// One root of each kind the harness reads into.
struct Roots {
    Record record;
    HolderList holders;
    PointerPair pair;
    CNode node;

    ~Roots() {
        std::vector<QN::IObject*> open{record.object, pair.first, pair.second, node.child, node.next};
        record.object = nullptr;
        node.child = nullptr;
        node.next = nullptr;
        for (Holder& holder : holders.holders) {
            open.push_back(holder.object);
        }
        open.insert(open.end(), holders.pointers.begin(), holders.pointers.end());
        FreeGraph(std::move(open), &node);
    }
};

bool Read(QN::CBinarySerializer& serializer, QN::IStream& stream, uint32_t kind, Roots& roots) {
    switch (kind) {
    case 0:
        return serializer.DeserializeStruct(&stream, &roots.record, RecordTable());
    case 1:
        return serializer.DeserializeStruct(&stream, &roots.holders, HolderListTable());
    case 2:
        return serializer.DeserializeStruct(&stream, &roots.pair, PointerPairTable());
    default:
        return serializer.Deserialize(&stream, &roots.node);
    }
}

void Write(QN::CBinarySerializer& serializer, QN::IStream& stream, uint32_t kind, Roots& roots) {
    switch (kind) {
    case 0:
        serializer.SerializeStruct(&stream, &roots.record, RecordTable(), 0);
        break;
    case 1:
        serializer.SerializeStruct(&stream, &roots.holders, HolderListTable(), 0);
        break;
    case 2:
        serializer.SerializeStruct(&stream, &roots.pair, PointerPairTable(), 0);
        break;
    default:
        serializer.Serialize(&stream, &roots.node);
        break;
    }
}

std::string WriteOut(QN::CBinarySerializer& serializer, uint32_t kind, Roots& roots) {
    QN::CMemoryStream stream;
    Write(serializer, stream, kind, roots);
    return QnFuzz::Contents(stream);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    static const bool ids = (ResetTestIDManager({{"Farm", 1}, {"Mill", 2}, {"Tower", 3}}), true);
    (void)ids;
    const uint32_t layout = data[0] & 1;
    const uint32_t mode = (data[0] >> 1) % 3;
    const uint32_t kind = (data[0] >> 3) & 3;
    QN::CMemoryStream stream;
    QnFuzz::Fill(stream, data + 1, size - 1);
    QN::TReleasePtr<QN::CBinarySerializer> serializer(QN::CBinarySerializer::Create(layout, mode));
    for (int segment = 0; segment < 4 && stream.GetPosition() < stream.GetSize(); ++segment) {
        Roots roots;
        if (!Read(*serializer, stream, kind, roots)) {
            break;
        }
        // Writing may settle a value once (an id its manager does not know becomes 0); after
        // that, what is written reads back and writes to the same bytes.
        const std::string settled = WriteOut(*serializer, kind, roots);
        std::string written;
        for (int round = 0; round < 2; ++round) {
            QN::CMemoryStream again;
            again.Write(round == 0 ? settled.data() : written.data(),
                        static_cast<uint32_t>(round == 0 ? settled.size() : written.size()));
            again.SetPosition(0);
            Roots reread;
            if (!Read(*serializer, again, kind, reread)) {
                QnFuzz::Violated("a segment the writer wrote does not read back");
            }
            const std::string out = WriteOut(*serializer, kind, reread);
            if (round == 1 && out != written) {
                QnFuzz::Violated("a segment read back does not write the same bytes");
            }
            written = out;
        }
    }
    return 0;
}
