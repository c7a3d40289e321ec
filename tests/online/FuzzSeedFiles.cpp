/*
 * Compares each named seed with its file in the corpus folder, byte for byte. When the environment
 * variable is set, the files are written first and the comparison then reads back what was just
 * written.
 */
#include "FuzzSeedFiles.h"

#include "support/Paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace OnlineTest {

void CheckCorpus(const std::string& name, const Seeds& seeds) {
    const bool write = std::getenv("QN_WRITE_FUZZ_SEEDS") != nullptr;
    const std::filesystem::path folder = QNTest::TestDataDir().parent_path() / "fuzz" / "corpus" / name;
    if (write)
        std::filesystem::create_directories(folder);
    for (const auto& [seed, bytes] : seeds) {
        // An empty seed usually means that encoding a message failed, since the seed helper turns
        // a null block into empty bytes.
        ASSERT_FALSE(bytes.empty()) << seed;
        const std::filesystem::path path = folder / seed;
        if (write) {
            // The stream has to close at the end of this block, so that its data is in the file
            // before it is read below.
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in) << path;
        Bytes committed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(committed, bytes) << path;
    }
}

}  // namespace OnlineTest
