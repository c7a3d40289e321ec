/*
 * Writes animations to chunk bytes, reads them back and compares the keys, then feeds the reader
 * damaged chunks that it must refuse. Most data goes through memory: the fixture's Write gives a
 * string, tests patch or cut it, and Read searches it for the animation chunk. Two tests go
 * through a real file instead, and for that they install a file service built on the C library and
 * remove it before checking results. The refusal tests expect a null animation and, apart from the
 * wrong format, an error code too.
 */
#include "AnimEngine.h"
#include "Puppet.h"

#include "../LargestRequest.h"
#include "../ModelBytes.h"

#include "render/core/RwError.h"
#include "render/core/RwWorldServices.h"
#include "render/world/hanim/RpHAnimKeyBuilder.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

using WorldTest::ReadFrom;
using WorldTest::TakeError;
using WorldTest::Word;
using WorldTest::Written;

// Files of the host, standing in for the engine's file system.
std::FILE* File(RtFSFile* file) {
    return reinterpret_cast<std::FILE*>(file);
}
const RwFileSystemService HostFiles = {
    [](const char* name, const char* mode) { return reinterpret_cast<RtFSFile*>(std::fopen(name, mode)); },
    [](void* buffer, uint32_t size, uint32_t count, RtFSFile* file) {
        // The result counts whole items, not bytes: a read of 10 bytes as items of 4 reports 2.
        return uint32_t(std::fread(buffer, size, count, File(file)));
    },
    [](const void* buffer, uint32_t size, uint32_t count, RtFSFile* file) {
        return uint32_t(std::fwrite(buffer, size, count, File(file)));
    },
    [](RtFSFile* file, int64_t offset, int32_t origin) { return int32_t(std::fseek(File(file), long(offset), origin)); },
    [](RtFSFile* file) { return RwBool(std::feof(File(file)) != 0); },
    [](RtFSFile* file) { return int32_t(std::fclose(File(file)) * 0); },
    [](const char* name) {
        // The && keeps fclose away from a null file when the open fails.
        std::FILE* file = std::fopen(name, "rb");
        return RwBool(file && std::fclose(file) == 0);
    },
    [](RtFSFile* file) {
        // Gives the bytes from the current position to the end, not the size of the whole file: at
        // position 12 of a 100-byte file it is 88. The position is put back afterwards so that the
        // caller's next read is not disturbed. A failed ftell or a position at the end gives 0.
        const long at = std::ftell(File(file));
        std::fseek(File(file), 0, SEEK_END);
        const long end = std::ftell(File(file));
        std::fseek(File(file), at, SEEK_SET);
        return uint32_t(at >= 0 && end > at ? end - at : 0);
    },
};

class AnmStream : public AnimTest::AnimEngine {
protected:
    static std::string Write(const RtAnimAnimation* animation) {
        return Written([animation](RwStream* stream) { return RtAnimAnimationStreamWrite(animation, stream) != 0; });
    }
    // The chunk's bytes read back through the chunk search, as the file reader does.
    static RtAnimAnimation* Read(const std::string& bytes) {
        return ReadFrom<RtAnimAnimation>(bytes, [](RwStream* stream) -> RtAnimAnimation* {
            // The length comes from the chunk's own header and is handed on unchecked, which is
            // how the tests below can present the reader with a false one.
            uint32_t length = 0;
            if (!RwStreamFindChunk(stream, RtAnimChunkAnimation, &length, nullptr))
                return nullptr;
            return RtAnimAnimationStreamReadChunk(stream, length);
        });
    }
    static void ExpectSameKeys(const RtAnimAnimation* a, const RtAnimAnimation* b) {
        // A fatal assertion leaves only this helper, not the calling test. It is needed here
        // because the loop below indexes both animations by a's key count.
        ASSERT_EQ(a->numFrames, b->numFrames);
        EXPECT_EQ(a->interpInfo, b->interpInfo);
        EXPECT_EQ(a->duration, b->duration);
        // Distance between neighbouring keys in memory, used to turn previous-key pointers into
        // indices. The pointers themselves differ between two animations, as each has its own key
        // array.
        const size_t stride = RtAnimKeyStride(a->interpInfo->animKeyFrameSize);
        for (int32_t i = 0; i < a->numFrames; ++i) {
            const auto* ka = static_cast<const char*>(RtAnimAnimationGetKey(a, i));
            const auto* kb = static_cast<const char*>(RtAnimAnimationGetKey(b, i));
            // Same previous key by index, same bytes after the pointer.
            const auto* pa = static_cast<const char*>(reinterpret_cast<const RtAnimKeyFrameHeader*>(ka)->prevFrame);
            const auto* pb = static_cast<const char*>(reinterpret_cast<const RtAnimKeyFrameHeader*>(kb)->prevFrame);
            EXPECT_EQ((pa - static_cast<const char*>(a->pFrames)) / ptrdiff_t(stride),
                      (pb - static_cast<const char*>(b->pFrames)) / ptrdiff_t(stride));
            // Compressed keys end in padding.
            const size_t used = a->interpInfo->customType == RpHAnimStdKeySchemeId
                                    ? sizeof(RpHAnimKeyFrame)
                                    : offsetof(RtCompressedKeyFrame, tz) + sizeof(uint16_t);
            // The comparison starts after the leading pointer, already compared by index, and
            // stops at the last used byte, since padding bytes need not match.
            EXPECT_EQ(std::memcmp(ka + sizeof(void*), kb + sizeof(void*), used - sizeof(void*)), 0) << i;
        }
        if (a->customData)
            EXPECT_EQ(std::memcmp(a->customData, b->customData, size_t(a->interpInfo->customDataSize)), 0);
    }
};

TEST_F(AnmStream, BothSchemesWriteAndReadBackTheirKeys) {
    for (auto build : {RpHAnimBuildStdAnimation, RpHAnimBuildCompressedAnimation}) {
        RtAnimAnimation* animation = build(Puppet::WaveKeys(), Puppet::WaveDuration);
        ASSERT_NE(animation, nullptr);
        const std::string bytes = Write(animation);
        // The stream size leaves out the 12-byte chunk header.
        ASSERT_EQ(bytes.size(), 12u + uint32_t(RtAnimAnimationStreamGetSize(animation)));
        RtAnimAnimation* back = Read(bytes);
        ASSERT_NE(back, nullptr);
        ExpectSameKeys(animation, back);
        // The count is derived from the previous-key links, so it also shows that the reader
        // turned the stored offsets back into pointers.
        EXPECT_EQ(RtAnimAnimationGetNumNodes(back), Puppet::NumBones);
        RtAnimAnimationDestroy(back);
        RtAnimAnimationDestroy(animation);
    }
}

TEST_F(AnmStream, AFileReadsFromItsAnimationChunk) {
    RtAnimAnimation* animation = RpHAnimBuildStdAnimation(Puppet::WaveKeys(), Puppet::WaveDuration);
    const std::string path = testing::TempDir() + "Puppet_Wave.anm";
    // A foreign chunk before the animation is skipped.
    const std::string bytes = WorldTest::Chunk(0x99, "skip") + Write(animation);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    RwSetFileSystemService(&HostFiles);
    RtAnimAnimation* back = RtAnimAnimationRead(path.c_str());
    EXPECT_EQ(RtAnimAnimationRead((path + ".missing").c_str()), nullptr);
    // The service is removed before the assertion on the result, so a failure there cannot leave
    // it installed for later tests.
    RwSetFileSystemService(nullptr);
    TakeError();
    ASSERT_NE(back, nullptr);
    ExpectSameKeys(animation, back);
    RtAnimAnimationDestroy(back);
    RtAnimAnimationDestroy(animation);
}

// A malformed copy of a two-node, four-key scheme-1 chunk.
struct Malformed {
    const char* name;
    size_t at;            // byte offset in the chunk (header included) to overwrite
    uint32_t word;        // written there
    size_t keep;          // bytes kept (0: all)
    // Whether the refusal also leaves an error code; an unexpected format is refused silently.
    bool raisesError;
};

class AnmMalformed : public AnmStream, public testing::WithParamInterface<Malformed> {};

TEST_P(AnmMalformed, FailsWithoutAnAnimation) {
    // The identity rotation, so that the keys differ only in time and translation.
    const RtQuat still = {{0, 0, 0}, 1};
    RtAnimAnimation* animation =
        RpHAnimBuildStdAnimation({{{0, still, {0, 0, 0}}, {1, still, {1, 0, 0}}},
                                  {{0, still, {0, 0, 0}}, {1, still, {0, 1, 0}}}},
                                 1.0f);
    std::string bytes = Write(animation);
    RtAnimAnimationDestroy(animation);
    const Malformed& c = GetParam();
    // Zero means no overwrite, so a case cannot patch the chunk's first word.
    if (c.at)
        bytes.replace(c.at, 4, Word(c.word));
    if (c.keep)
        bytes.resize(c.keep);
    // Clears whatever is pending, so that the check below sees only an error raised by this read.
    TakeError();
    EXPECT_EQ(Read(bytes), nullptr);
    EXPECT_EQ(TakeError().code != RwErrNoError, c.raisesError);
}

// Chunk header 12 bytes, payload header 20, then keys of 36 bytes whose
// previous-key offset is their last word.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnmMalformed,
    testing::Values(Malformed{"WrongFormatIsSilent", 12, 0x101, 0, false},
                    Malformed{"UnknownScheme", 16, 5, 0, true},
                    Malformed{"KeyCountPastTheChunk", 20, 5, 0, true},
                    Malformed{"HugeKeyCount", 20, 0x7FFFFFFF, 0, true},
                    Malformed{"NegativeKeyCount", 20, 0xFFFFFFFF, 0, true},
                    Malformed{"OffsetNotAWholeKey", 32 + 2 * 36 + 32, 37, 0, true},
                    Malformed{"OffsetPastTheKeys", 32 + 2 * 36 + 32, 4 * 36, 0, true},
                    Malformed{"NegativeOffset", 32 + 32, 0xFFFFFFDC, 0, true},
                    Malformed{"CutInsideTheKeys", 0, 0, 32 + 3 * 36 + 10, true},
                    Malformed{"CutInsideTheHeader", 0, 0, 12 + 12, true}),
    [](const testing::TestParamInfo<Malformed>& info) { return std::string(info.param.name); });

TEST_F(AnmStream, AKeyCountIsBoundedByTheBytesPresentNotByTheDeclaredLength) {
    const RtQuat still = {{0, 0, 0}, 1};
    RtAnimAnimation* animation =
        RpHAnimBuildStdAnimation({{{0, still, {0, 0, 0}}, {1, still, {1, 0, 0}}}}, 1.0f);
    std::string bytes = Write(animation);
    RtAnimAnimationDestroy(animation);
    // The claimed 0x100000 keys need 37,748,736 bytes, which fits the false length of nearly 2 GB.
    // Checking the count against the declared length alone would therefore accept it; the bytes
    // actually in the stream have to decide.
    bytes.replace(4, 4, Word(0x7FFFFFF0));
    bytes.replace(20, 4, Word(0x100000));
    EXPECT_EQ(Read(bytes), nullptr);
    EXPECT_EQ(TakeError().code, RwErrStreamRead);
}

TEST_F(AnmStream, AFileIsBoundedByItsOwnSizeNotByTheDeclaredLength) {
    const RtQuat still = {{0, 0, 0}, 1};
    RtAnimAnimation* animation =
        RpHAnimBuildStdAnimation({{{0, still, {0, 0, 0}}, {1, still, {1, 0, 0}}}}, 1.0f);
    std::string bytes = Write(animation);
    RtAnimAnimationDestroy(animation);
    // 400,000 keys of 36 bytes claimed by a chunk of 2 GB in a file of 100 bytes.
    bytes.replace(4, 4, Word(0x7FFFFFF0));
    bytes.replace(20, 4, Word(400000));
    const std::string path = testing::TempDir() + "Claims.anm";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    RwSetFileSystemService(&HostFiles);
    // Declared just before the read so that the file set-up above is not measured. The claimed
    // keys would take 400,000 * 36 = 14,400,000 bytes, so a limit of 65,536 shows that the count
    // was refused before room was requested for it.
    WorldTest::LargestRequest largest;
    EXPECT_EQ(RtAnimAnimationRead(path.c_str()), nullptr);
    RwSetFileSystemService(nullptr);
    EXPECT_EQ(TakeError().code, RwErrStreamRead);
    EXPECT_LT(largest.Largest(), size_t(64 * 1024));
}

TEST_F(AnmStream, ACompressedChunkCutBeforeItsCustomDataFails) {
    RtAnimAnimation* animation = RpHAnimBuildCompressedAnimation(Puppet::WaveKeys(), Puppet::WaveDuration);
    std::string bytes = Write(animation);
    RtAnimAnimationDestroy(animation);
    // The header still declares the full length, so the reader runs out of bytes at the very end
    // of the chunk.
    bytes.resize(bytes.size() - 4);
    EXPECT_EQ(Read(bytes), nullptr);
    EXPECT_NE(TakeError().code, RwErrNoError);
}

}  // namespace
