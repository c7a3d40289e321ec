// The committed seeds of the network fuzzers must be what the writers make
// (NetFuzzSeeds.h, also used by tests/fuzz/SeedWriter.cpp).
// QN_WRITE_FUZZ_SEEDS=1 writes them anew.
#include "NetFuzzSeeds.h"

#include "support/Paths.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {

TEST(NetFuzzSeeds, TheCommittedCorpusIsWhatTheWritersMake) {
    const std::filesystem::path corpus = QNTest::TestDataDir().parent_path() / "fuzz" / "corpus";
    for (const NetTest::SFuzzSeed& seed : NetTest::NetworkFuzzSeeds()) {
        const std::filesystem::path path = corpus / seed.harness / seed.name;
        if (std::getenv("QN_WRITE_FUZZ_SEEDS")) {
            std::filesystem::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary | std::ios::trunc) << seed.bytes;
        }
        EXPECT_EQ(QNTest::ReadFile(path), seed.bytes) << path;
    }
}

}  // namespace
