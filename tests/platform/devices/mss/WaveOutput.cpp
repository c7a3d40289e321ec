/*
 * Sends OpenAL Soft's output to a wave file in a temporary folder and reads the samples back. A
 * global object sets the environment variables in its constructor, as they must be in place before
 * the library starts, and deletes the folder in its destructor.
 */
#include "tests/platform/devices/mss/WaveOutput.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace QNTest {
namespace {

class CWaveOutput {
public:
    CWaveOutput() {
        if (std::getenv("ALSOFT_DRIVERS") != nullptr) {
            return;
        }
        std::string pattern = (std::filesystem::temp_directory_path() / "qn-wave-XXXXXX").string();
        // mkdtemp writes the folder's final name over the six X, so the string must be writable.
        if (mkdtemp(pattern.data()) == nullptr) {
            return;
        }
        m_folder = pattern;
        m_file = m_folder / "output.wav";
        const std::filesystem::path config = m_folder / "alsoft.conf";
        // The stream is a temporary, so the configuration is flushed and closed when this
        // statement ends.
        std::ofstream(config) << "[general]\nchannels = stereo\nsample-type = int16\nfrequency = 44100\n"
                              << "[wave]\nfile = " << m_file.string() << "\n";
        setenv("ALSOFT_DRIVERS", "wave", 1);
        setenv("ALSOFT_CONF", config.c_str(), 1);
    }
    ~CWaveOutput() {
        std::error_code ignored;
        if (!m_folder.empty()) {
            std::filesystem::remove_all(m_folder, ignored);
        }
    }

    const std::filesystem::path& File() const { return m_file; }

private:
    std::filesystem::path m_folder;
    std::filesystem::path m_file;
};

const CWaveOutput g_output;

}  // namespace

const std::filesystem::path& WaveOutputFile() {
    return g_output.File();
}

std::vector<int16_t> ReadWaveOutput() {
    std::ifstream in(WaveOutputFile(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The writer's header is 44 bytes, or longer with an extensible format
    // chunk; the data starts after the "data" tag and its size.
    const size_t tag = bytes.find("data");
    std::vector<int16_t> samples;
    if (tag == std::string::npos || tag + 8 > bytes.size()) {
        return samples;
    }
    // Takes everything up to the end of the file instead of trusting the stored size; an odd last
    // byte is dropped.
    samples.resize((bytes.size() - tag - 8) / 2);
    std::memcpy(samples.data(), bytes.data() + tag + 8, samples.size() * 2);
    return samples;
}

}  // namespace QNTest
