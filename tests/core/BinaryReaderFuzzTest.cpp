/*
 * Writes well-formed data, damages a copy of it in each round and hands that to the reader. The
 * two readers refuse in different ways: the object stream reader returns false, the block reader
 * throws CMessageException, and any other exception fails the test. Objects made through plain
 * pointers are freed after the round even when the read was refused, so that leaks of the reader
 * itself stand out. The generators start from fixed numbers, so a failing round comes back on the
 * next run.
 */
#include "BinarySerializerTestTypes.h"
#include "StreamBytes.h"
#include "core/Exception.h"
#include "core/Formatter.h"
#include "core/MemoryStream.h"
#include "core/TextFunctions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

// Bounded, deterministic fuzz loops over the binary object stream reader and
// the block reader: mutated copies of good data must be read or refused,
// never crash, over-read or leak (the sanitizers watch). QN_FUZZ_ROUNDS
// multiplies the rounds for a longer run.
namespace SerializerTest {
namespace {

using QN::IBinarySerializer;
using Bytes = std::vector<uint8_t>;

// Unset, unreadable, zero or negative factors count as 1; a factor of 5 turns 12,000 rounds into
// 60,000.
uint32_t Rounds(uint32_t base) {
    const char* factor = std::getenv("QN_FUZZ_ROUNDS");
    const long value = factor ? std::strtol(factor, nullptr, 10) : 1;
    return base * static_cast<uint32_t>(value > 0 ? value : 1);
}

// One mutation of the bytes: flips, overwrites with values the format gives
// meaning to, insertions, removals and cuts.
Bytes Mutate(Bytes bytes, std::mt19937& random) {
    static const uint32_t special[] = {0, 1, 0xFF, 0xFFFF, 0xFDFF, 0xFEFE, 0xFEFF, 0x7FFFFFFF, 0xFFFFFFFF, 0x100};
    const uint32_t steps = 1 + random() % 4;
    // One to four steps, ending early once nothing is left, because the modulo below needs a size
    // above 0.
    for (uint32_t step = 0; step < steps && !bytes.empty(); ++step) {
        const size_t at = random() % bytes.size();
        switch (random() % 6) {
        case 0:
            bytes[at] ^= static_cast<uint8_t>(1u << (random() % 8));
            break;
        case 1:
            bytes[at] = static_cast<uint8_t>(random());
            break;
        case 2: {
            // Written low byte first and clipped at the end: with three bytes left, the highest
            // byte is dropped.
            const uint32_t value = special[random() % std::size(special)];
            for (size_t i = 0; i < 4 && at + i < bytes.size(); ++i) {
                bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
            }
            break;
        }
        case 3:
            bytes.insert(bytes.begin() + static_cast<long>(at), static_cast<uint8_t>(random()));
            break;
        case 4:
            bytes.erase(bytes.begin() + static_cast<long>(at));
            break;
        default:
            // Keeps the bytes before the chosen position. Position 0 leaves an empty buffer, which
            // the readers have to cope with as well.
            bytes.resize(at);
            break;
        }
    }
    return bytes;
}

// Both numbers go to MakeSerializer as they are and also into the random seed.
struct FuzzMode {
    uint32_t layout;
    uint32_t mode;
};

class StreamReaderFuzz : public ::testing::TestWithParam<FuzzMode> {};

TEST_P(StreamReaderFuzz, MutatedSegmentsAreReadOrRefused) {
    const FuzzMode mode = GetParam();
    auto serializer = MakeSerializer(mode.layout, mode.mode);
    std::vector<Bytes> seeds;
    {
        Record record;
        FillRecord(record);
        QN::CMemoryStream stream;
        serializer->SerializeStruct(&stream, &record, RecordTable(), 0);
        seeds.emplace_back(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
    }
    // Both pointers name one leaf, so this seed holds an object that is referred to twice, which
    // the filled record need not contain.
    if (mode.mode == IBinarySerializer::ReferenceNumbered) {
        CLeaf shared;
        PointerPair pair{&shared, &shared};
        QN::CMemoryStream stream;
        serializer->SerializeStruct(&stream, &pair, PointerPairTable(), 0);
        seeds.emplace_back(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
    }

    // Each combination gets its own sequence: layout 1 with mode 2 adds 18 to the base.
    std::mt19937 random(0x5EED0000u + mode.layout * 16 + mode.mode);
    uint32_t accepted = 0;
    const uint32_t rounds = Rounds(12000);
    for (uint32_t round = 0; round < rounds; ++round) {
        const Bytes bytes = Mutate(seeds[round % seeds.size()], random);
        QN::CMemoryStream stream;
        QNTest::FillStream(stream, bytes);
        Record record;
        if (serializer->DeserializeStruct(&stream, &record, RecordTable())) {
            ++accepted;
        }
        // Done after refused reads too, since the object may have been made before the damage was
        // met. The pointer is cleared so that the record does not keep a dangling one.
        if (mode.mode == IBinarySerializer::ReferenceNumbered) {
            FreeGraph({record.object});
            record.object = nullptr;
        }
    }
    // Some mutations leave the data readable (a changed number); most do not.
    EXPECT_GT(accepted, 0u);
    // The two bounds show that both paths ran: without an accepted round the loop would test
    // refusals alone, and without a refused one the damage would go unnoticed.
    EXPECT_LT(accepted, rounds);
}

TEST_P(StreamReaderFuzz, MutatedContainersOfPointersAreReadOrRefused) {
    const FuzzMode mode = GetParam();
    auto serializer = MakeSerializer(mode.layout, mode.mode);
    std::vector<std::unique_ptr<CLeaf>> leaves;
    HolderList written;
    for (int32_t i = 0; i < 6; ++i) {
        leaves.push_back(std::make_unique<CLeaf>());
        // Holders 1, 3 and 5 share their leaf with the pointer list and the others hold null, so
        // the seed covers both cases. The leaves vector owns the objects; the written lists just
        // borrow them.
        written.holders.push_back({i, i % 2 ? leaves.back().get() : nullptr});
        written.pointers.push_back(leaves.back().get());
    }
    QN::CMemoryStream seedStream;
    serializer->SerializeStruct(&seedStream, &written, HolderListTable(), 0);
    const Bytes seed(seedStream.GetBuffer(), seedStream.GetBuffer() + seedStream.GetSize());

    std::mt19937 random(0xC0DE0000u + mode.layout * 16 + mode.mode);
    const uint32_t rounds = Rounds(6000);
    for (uint32_t round = 0; round < rounds; ++round) {
        QN::CMemoryStream stream;
        QNTest::FillStream(stream, Mutate(seed, random));
        HolderList read;
        // The result is left aside: here it matters that the read ends cleanly and that what it
        // made can be freed.
        serializer->DeserializeStruct(&stream, &read, HolderListTable());
        // The pointers own nothing, so the test frees what was made, once each.
        std::vector<QN::IObject*> made(read.pointers.begin(), read.pointers.end());
        // Gathered from both lists before freeing, because one object may hang in both; null
        // holders go in as well.
        for (const Holder& holder : read.holders) {
            made.push_back(holder.object);
        }
        FreeGraph(made);
    }
}

INSTANTIATE_TEST_SUITE_P(AllModes, StreamReaderFuzz,
                         ::testing::Values(FuzzMode{0, 0}, FuzzMode{0, 1}, FuzzMode{0, 2}, FuzzMode{1, 0},
                                           FuzzMode{1, 1}, FuzzMode{1, 2}),
                         [](const auto& info) {
                             // Yields names such as Layout1Mode2, as GoogleTest wants unique names
                             // of letters and digits.
                             return "Layout" + std::to_string(info.param.layout) + "Mode" +
                                    std::to_string(info.param.mode);
                         });

// Writer and reader share these descriptors, so in the loop a header that does not match comes
// from a mutation.
const QN::CBlockDesc FuzzOuter(0x0F0F0001, 2, "FuzzOuter");
const QN::CBlockDesc FuzzInner(0x0F0F0002, 1, "FuzzInner");

// A save part as the game writes them: blocks around values and an object stream segment.
Bytes WriteBlockSeed() {
    QN::CMemoryStream stream;
    QN::IFormatter* formatter = QN::CBinaryFormatter::CreateForID(&stream, QN::IFormatter::BinaryFormatterId);
    formatter->BeginChunk();
    formatter->WriteBlockBegin(FuzzOuter);
    formatter->WriteUInt32(3);
    formatter->WriteString("part");
    formatter->WriteBlockBegin(FuzzInner);
    formatter->WriteFloat32(2.5f);
    formatter->WriteText("inner");
    formatter->WriteBool(true);
    Record record;
    FillRecord(record);
    auto serializer = MakeSerializer(IBinarySerializer::SelfDescribing, IBinarySerializer::ReferenceInline);
    // Writes to the formatter's own stream between two of its calls, which puts the segment inside
    // the inner block. The reader has to switch over at the same point.
    serializer->SerializeStruct(&stream, &record, RecordTable(), 0);
    formatter->WriteBlockEnd(FuzzInner);
    formatter->WriteBlockEnd(FuzzOuter);
    formatter->EndChunk();
    formatter->Release();
    return Bytes(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
}

// Reads the seed's layout; throws QN::CMessageException on what it cannot take.
void ReadBlockPart(QN::IStream* stream) {
    // The deleter releases the formatter even when one of the reads below throws.
    std::unique_ptr<QN::IFormatter, void (*)(QN::IFormatter*)> formatter(
        QN::IFormatter::CreateFromStream(stream), [](QN::IFormatter* f) { f->Release(); });
    formatter->ReadBlockBegin(FuzzOuter, 1);
    const uint32_t count = formatter->ReadUInt32();
    std::string text;
    formatter->ReadString(text);
    formatter->ReadBlockBegin(FuzzInner, QN::IFormatter::DescriptorVersion);
    formatter->ReadFloat32();
    char* heapText = nullptr;
    formatter->ReadText(heapText);
    // ReadText allocates the text, and the caller has to free it with QN::Free.
    QN::Free(heapText);
    formatter->ReadBool();
    Record record;
    auto serializer = MakeSerializer(IBinarySerializer::SelfDescribing, IBinarySerializer::ReferenceInline);
    // Turns the serializer's false into the exception the block reader uses, so the caller sees
    // one kind of refusal.
    if (!serializer->DeserializeStruct(stream, &record, RecordTable())) {
        throw QN::CMessageException("damaged segment");
    }
    formatter->ReadBlockEnd(FuzzInner);
    formatter->ReadBlockEnd(FuzzOuter);
    (void)count;
}

TEST(BlockReaderFuzz, MutatedPartsAreReadOrThrow) {
    const Bytes seed = WriteBlockSeed();
    {
        QN::CMemoryStream stream;
        QNTest::FillStream(stream, seed);
        // The undamaged seed has to read through first; otherwise the refusals counted below would
        // say nothing about the mutations.
        ASSERT_NO_THROW(ReadBlockPart(&stream));
    }
    std::mt19937 random(0xB10C);
    uint32_t refused = 0;
    const uint32_t rounds = Rounds(20000);
    for (uint32_t round = 0; round < rounds; ++round) {
        QN::CMemoryStream stream;
        QNTest::FillStream(stream, Mutate(seed, random));
        try {
            ReadBlockPart(&stream);
        } catch (const QN::CMessageException&) {
            ++refused;
        }
    }
    // With the plain 20,000 rounds, more than 10,000 have to be refused.
    EXPECT_GT(refused, rounds / 2);
}

}  // namespace
}  // namespace SerializerTest
