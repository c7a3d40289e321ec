/*
 * Tests opening, playing and refusing sound streams from real files, named by path or by an open
 * descriptor with a size. SetUp writes a WAV tone twice into a fresh temporary folder, once behind
 * eight foreign bytes and once plain; some tests add FLAC and Ogg Vorbis files. The descriptor
 * behind a name is kept in m_fd and has to stay open while a stream uses it. Playback is watched
 * by polling the status, so those tests take real time.
 */
#include "platform/devices/mss/SoundStream.h"
#include "tests/platform/devices/mss/EncodedImages.h"
#include "tests/platform/devices/mss/ToneImages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define QN_TEST_LEAK_CHECK 1
#endif
#endif

namespace {

namespace fs = std::filesystem;

class SoundStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        Mss::Startup();
        m_driver = Mss::OpenDigitalDriver(44100, 16, 2);
        if (m_driver == nullptr) {
            GTEST_SKIP() << "no sound output";
        }
        std::string pattern = (fs::temp_directory_path() / "qn-stream-XXXXXX").string();
        // mkdtemp writes the final letters over the X's in pattern, so it needs a writable buffer.
        m_folder = mkdtemp(pattern.data());
        // Eight bytes of something else before the file, as inside an archive.
        std::ofstream out(File(), std::ios::binary);
        out << "ARCHIVE!";
        const std::vector<uint8_t> image = QNTest::MakeToneImage(440.0, 0.6, 2);
        out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        m_size = image.size();
        std::ofstream(m_folder / "plain.wav", std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    }
    void TearDown() override {
        // Shutdown comes first, since a stream still open may be reading from m_fd. After a
        // skipped SetUp m_folder is empty and nothing is removed.
        Mss::Shutdown();
        if (m_fd >= 0) {
            close(m_fd);
        }
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }
    fs::path File() const { return m_folder / "archive.bin"; }
    fs::path Write(const char* name, const std::vector<uint8_t>& image) const {
        // The temporary stream is flushed and closed at the end of this statement, so HandleNameOf
        // sees the full size.
        std::ofstream(m_folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        return m_folder / name;
    }
    // "\\handle,size.ext" of a whole file; the handle is closed at the end.
    std::string HandleNameOf(const fs::path& path) {
        // One descriptor is held at a time: this call ends the name made before it, whose stream
        // must be closed by then. Descriptor 7 on a 4096-byte file gives 7,4096.ogg after the
        // backslashes, and the suffix is .ogg for a FLAC file too.
        if (m_fd >= 0) {
            close(m_fd);
        }
        m_fd = open(path.c_str(), O_RDONLY);
        return "\\\\" + std::to_string(m_fd) + "," + std::to_string(fs::file_size(path)) + ".ogg";
    }
    // The "\\handle,size.wav" name of the file inside the archive.
    std::string HandleName() {
        m_fd = open(File().c_str(), O_RDONLY);
        // The name carries no offset, so the descriptor's position tells where the file starts:
        // just past the 8 bytes of ARCHIVE!.
        lseek(m_fd, 8, SEEK_SET);
        return "\\\\\\\\" + std::to_string(m_fd) + "," + std::to_string(m_size) + ".wav";
    }
    // Polls the stream once every 10 ms until it is done, at most `seconds`.
    static bool PlaysToItsEnd(Mss::HStream stream, double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (Mss::StreamStatus(stream) == Mss::StatusDone) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    Mss::HDigitalDriver m_driver = nullptr;
    fs::path m_folder;
    size_t m_size = 0;
    int m_fd = -1;
};

// The length must be the 600 ms of the 0.6 s tone, whatever stands before it in the archive. At
// the end fcntl gives 0 for a descriptor that is open without close-on-exec, and -1 for a closed
// one.
TEST_F(SoundStreamTest, AFileInsideAnArchivePlaysByItsHandleToItsEnd) {
    Mss::HStream stream = Mss::OpenStream(m_driver, HandleName().c_str());
    ASSERT_NE(stream, nullptr) << Mss::LastError();
    int32_t total = 0;
    int32_t current = 0;
    Mss::StreamMsPosition(stream, total, current);
    EXPECT_EQ(total, 600);
    EXPECT_EQ(Mss::StreamStatus(stream), Mss::StatusDone);  // not started
    Mss::StartStream(stream);
    EXPECT_EQ(Mss::StreamStatus(stream), Mss::StatusPlaying);
    Mss::PauseStream(stream, 1);
    EXPECT_EQ(Mss::StreamStatus(stream), Mss::StatusStopped);
    Mss::PauseStream(stream, 0);
    EXPECT_TRUE(PlaysToItsEnd(stream, 10.0));
    // The handle stays the caller's.
    EXPECT_EQ(fcntl(m_fd, F_GETFD), 0);
    Mss::CloseStream(stream);
}

TEST_F(SoundStreamTest, ALoopedStreamPlaysOnPastItsLength) {
    Mss::HStream stream = Mss::OpenStream(m_driver, (m_folder / "plain.wav").c_str());
    ASSERT_NE(stream, nullptr);
    Mss::SetStreamLoopCount(stream, 0);
    Mss::SetStreamVolumeLevels(stream, 0.5f, 0.5f);
    Mss::SetStreamUserData(stream, 1, 64);
    Mss::StartStream(stream);
    // 1.5 s is two and a half passes of the 0.6 s tone, so an unlooped stream would be done by
    // then. The poll uses up the whole time when the test succeeds.
    EXPECT_FALSE(PlaysToItsEnd(stream, 1.5));
    int32_t total = 0;
    int32_t current = 0;
    Mss::StreamMsPosition(stream, total, current);
    EXPECT_GE(current, 0);
    // The position counts within the current pass; counted from the start it would be near 1500,
    // above the total of 600.
    EXPECT_LT(current, total);
    float left = 0;
    float right = 0;
    Mss::StreamVolumeLevels(stream, left, right);
    EXPECT_EQ(left, 0.5f);
    EXPECT_EQ(Mss::StreamUserData(stream, 1), 64u);
}

TEST_F(SoundStreamTest, AFileThatDoesNotStateItsLengthPlaysWithLengthZero) {
    const std::vector<uint8_t> ogg = QNTest::MakeEncodedTone(SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2.0);
    // Keeps size() - 100 below from wrapping around, since the size is unsigned.
    ASSERT_GT(ogg.size(), 200u);
    const struct {
        const char* name;
        std::vector<uint8_t> image;
        Mss::Status started;
    } files[] = {
        {"open.flac", QNTest::MakeFlacOfUnknownLength(1.0), Mss::StatusPlaying},
        // The last page cut off: no end position to take the length from
        // (libsndfile decodes nothing of such a file).
        {"cut.ogg", QNTest::MakeCutOggVorbis(2.0, ogg.size() - 100), Mss::StatusDone},
    };
    for (const auto& file : files) {
        const fs::path path = Write(file.name, file.image);
        // Both names are made before the first is opened, so m_fd stays valid for the two passes
        // over this file.
        for (const std::string& name : {path.string(), HandleNameOf(path)}) {
            Mss::HStream stream = Mss::OpenStream(m_driver, name.c_str());
            ASSERT_NE(stream, nullptr) << file.name << ": " << Mss::LastError();
            Mss::StartStream(stream);
            EXPECT_EQ(Mss::StreamStatus(stream), file.started) << file.name;
            int32_t total = -1;
            int32_t current = -1;
            Mss::StreamMsPosition(stream, total, current);
            EXPECT_EQ(total, 0) << file.name;
            EXPECT_GE(current, 0) << file.name;
            Mss::CloseStream(stream);
        }
    }
}

TEST_F(SoundStreamTest, AnOggVorbisFileWithBrokenHeadersIsRefusedAndLeaksNothing) {
    const std::vector<uint8_t> whole = QNTest::MakeEncodedTone(SF_FORMAT_OGG | SF_FORMAT_VORBIS, 0.5);
    // MakeCutOggVorbis does not lengthen a file, so a tone of 1000 bytes or less would turn the
    // 1000-byte cut below into a whole, playable file.
    ASSERT_GT(whole.size(), 1000u);
    const std::vector<uint8_t> damaged = QNTest::MakeOggVorbisWithDamagedComment(0.5);
    ASSERT_FALSE(damaged.empty());
    const struct {
        const char* name;
        std::vector<uint8_t> image;
    } files[] = {
        {"first-page.ogg", QNTest::MakeCutOggVorbis(0.5, 58)},
        {"in-comment.ogg", QNTest::MakeCutOggVorbis(0.5, 100)},
        {"in-setup.ogg", QNTest::MakeCutOggVorbis(0.5, 1000)},
        {"damaged-comment.ogg", damaged},
    };
    for (const auto& file : files) {
        const fs::path path = Write(file.name, file.image);
        for (const std::string& name : {path.string(), HandleNameOf(path)}) {
            EXPECT_EQ(Mss::OpenStream(m_driver, name.c_str()), nullptr) << file.name;
        }
    }
#ifdef QN_TEST_LEAK_CHECK
    // Runs after the refusals, so memory lost by a failed open shows up here; 0 means no leak was
    // found.
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
    // The whole file still plays.
    Mss::HStream stream = Mss::OpenStream(m_driver, Write("whole.ogg", whole).c_str());
    ASSERT_NE(stream, nullptr) << Mss::LastError();
    int32_t total = 0;
    int32_t current = 0;
    Mss::StreamMsPosition(stream, total, current);
    EXPECT_EQ(total, 500);
    Mss::CloseStream(stream);
}

// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores; text is what OpenStream gets.
struct BadName {
    const char* name;
    const char* text;
};

class SoundStreamRefuses : public SoundStreamTest, public ::testing::WithParamInterface<BadName> {};

TEST_P(SoundStreamRefuses, NamesItCannotRead) {
    EXPECT_EQ(Mss::OpenStream(m_driver, GetParam().text), nullptr);
    // The file is a good one, so the null driver is what has to cause the refusal.
    EXPECT_EQ(Mss::OpenStream(nullptr, (m_folder / "plain.wav").c_str()), nullptr);
}

// The handle names are bad in different ways: 999999 is a descriptor the test never opened, the
// next lacks the comma and size, and the last has a negative handle.
INSTANTIATE_TEST_SUITE_P(Names, SoundStreamRefuses,
                         ::testing::Values(BadName{"Missing", "/no/such/file.wav"},
                                           BadName{"BadHandle", "\\\\\\\\999999,100.wav"},
                                           BadName{"NoSize", "\\\\\\\\3.wav"},
                                           BadName{"NegativeHandle", "\\\\\\\\-1,100.wav"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
