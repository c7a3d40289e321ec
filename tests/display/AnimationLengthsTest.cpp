/*
 * Tests how animation durations are read from ".anm" files, at two levels. The header cases pass
 * bytes straight to ReadDuration through a memory stream, most of them a good file spoilt in one
 * place. The AnimationLengths fixture writes files into a temporary folder, mounts it and asks for
 * seconds by animation id. There the order counts: ids and files come first, then Mount, then the
 * CAnimationLengths object, and the log is read last.
 */
#include "display/AnimationLengths.h"

#include "AnimationLengthsFixture.h"
#include "core/FileSystemMgr.h"
#include "core/IDManager.h"
#include "core/Log.h"
#include "core/MemoryStream.h"
#include "core/ReleasePtr.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

using DisplayTest::AnimationFile;

float Duration(const std::string& bytes) {
    QN::CMemoryStream stream;
    stream.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    // Writing leaves the position behind the bytes, so reading has to start again at the front.
    stream.SetPosition(0);
    return ED::CAnimationLengths::ReadDuration(stream);
}

// The cuts below follow from the fixture's layout: 12 bytes of chunk header, 20 of animation
// header, then the keys. A default file has 12 + 20 + 72 = 104 bytes, so 10 bytes end in the chunk
// header, 30 in the animation header and 40 after 8 key bytes. Replacing byte 4 turns the stored
// size from 20 into 16, less than the animation header needs.
struct CHeaderCase {
    const char* name;
    std::string bytes;
    float duration;
};

// Each case a whole file; 0 means the animation counts as missing.
const CHeaderCase HeaderCases[] = {
    {"WellFormed", AnimationFile(0.8f), 0.8f},
    {"NoKeys", AnimationFile(1.5f, 0, 0), 1.5f},
    {"AfterAChunkOfAnotherType", AnimationFile(2.0f, 2, 8, 1) + AnimationFile(1.2f), 1.2f},
    {"OnlyOtherChunks", AnimationFile(2.0f, 2, 8, 1), 0.0f},
    {"Empty", "", 0.0f},
    {"ShortChunkHeader", AnimationFile(0.8f).substr(0, 10), 0.0f},
    {"ShortAnimationHeader", AnimationFile(0.8f, 0, 0).substr(0, 30), 0.0f},
    {"KeysCutOff", AnimationFile(0.8f).substr(0, 40), 0.0f},
    {"OtherChunkPastTheEnd", AnimationFile(2.0f, 2, 8, 1).substr(0, 20), 0.0f},
    {"ChunkShorterThanTheHeader", AnimationFile(0.8f, 0, 0).replace(4, 1, 1, '\x10'), 0.0f},
    {"NewerVersion", AnimationFile(0.8f, 2, 72, 27, 0x100, 0x20000000u), 0.0f},
    {"OtherFormat", AnimationFile(0.8f, 2, 72, 27, 0x1C0), 0.0f},
    {"NegativeKeyCount", AnimationFile(0.8f, -1), 0.0f},
    {"MoreKeysThanBytes", AnimationFile(0.8f, 73), 0.0f},
    {"ZeroDuration", AnimationFile(0.0f), 0.0f},
    {"NegativeDuration", AnimationFile(-1.0f), 0.0f},
    {"NotANumber", AnimationFile(std::numeric_limits<float>::quiet_NaN()), 0.0f},
    {"Infinite", AnimationFile(std::numeric_limits<float>::infinity()), 0.0f},
    {"Absurd", AnimationFile(1.0e9f), 0.0f},
};

class AnimationHeader : public testing::TestWithParam<CHeaderCase> {};

TEST_P(AnimationHeader, GivesTheDurationOfAWellFormedFirstAnimationChunk) {
    EXPECT_EQ(Duration(GetParam().bytes), GetParam().duration);
}

// The case's name becomes part of the test's name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Files, AnimationHeader, testing::ValuesIn(HeaderCases),
                         [](const testing::TestParamInfo<CHeaderCase>& info) { return info.param.name; });

class AnimationLengths : public testing::Test {
protected:
    void SetUp() override { QN::InitLog((m_dir.Path() / "test.log").c_str(), 0); }
    void TearDown() override {
        QN::CFileSystemMgr::DestroyInstance();
        QN::CloseLogFile();
    }
    void Write(const std::string& name, const std::string& bytes) {
        m_dir.WriteFile("Data/Graphics/Animations/" + name, bytes);
    }
    void Mount() { QN::CFileSystemMgr::CreateInstance()->AddDirectory(m_dir.Path().string().c_str(), false, {}); }
    std::string Log() {
        // Closing the log first puts its text in the file; call this after the last step whose
        // messages matter.
        QN::CloseLogFile();
        return QNTest::ReadFile(m_dir.Path() / "test.log");
    }

    QNTest::TempDir m_dir;
    QN::TReleasePtr<QN::CIDManagerEx> m_ids{QN::CIDManagerEx::Create()};
};

TEST_F(AnimationLengths, EachIdTakesItsFilesDurationAndMissingOnesAreCountedOnce) {
    // The ids count from 1 in this order, so PU_Serf_Hack is 3 and XD_Beacon_Burn is 4.
    for (const char* name : {"PU_Serf_Walk", "PU_Serf_Idle", "PU_Serf_Hack", "XD_Beacon_Burn"})
        m_ids->AddID(name, 0);
    Write("pu_serf_walk.anm", AnimationFile(0.8f));  // names are found in any case
    Write("PU_Serf_Idle.anm", AnimationFile(1.2f));
    // 33 bytes hold both headers, 12 + 20, but just one of the 72 key bytes, so this file counts
    // as missing, as does id 3 without a file. That makes the 2 of 4 in the log; ids 0 and 5 lie
    // outside the four.
    Write("XD_Beacon_Burn.anm", AnimationFile(1.0f).substr(0, 33));
    Mount();
    ED::CAnimationLengths lengths(m_ids.get());
    EXPECT_FLOAT_EQ(lengths.GetSeconds(1), 0.8f);
    EXPECT_FLOAT_EQ(lengths.GetSeconds(2), 1.2f);
    EXPECT_EQ(lengths.GetSeconds(3), 0.0f);
    EXPECT_EQ(lengths.GetSeconds(4), 0.0f);
    EXPECT_EQ(lengths.GetSeconds(0), 0.0f);
    EXPECT_EQ(lengths.GetSeconds(5), 0.0f);
    const std::string log = Log();
    EXPECT_NE(log.find("2 of 4 animations have no readable .anm file"), std::string::npos) << log;
}

TEST_F(AnimationLengths, NoManagerOrNoFilesGiveZeroWithoutThrowing) {
    ED::CAnimationLengths none(nullptr);
    EXPECT_EQ(none.GetSeconds(1), 0.0f);
    m_ids->AddID("PU_Serf_Walk", 0);
    // Mount is not called in this test, so the id is known but there is no folder to find its file
    // in.
    ED::CAnimationLengths unmounted(m_ids.get());
    EXPECT_EQ(unmounted.GetSeconds(1), 0.0f);
}

}  // namespace
