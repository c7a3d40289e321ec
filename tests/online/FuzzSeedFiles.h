#pragma once

#include "OnlineBytes.h"

#include <string>
#include <utility>
#include <vector>

namespace OnlineTest {

// Named seed files of one fuzz corpus.
using Seeds = std::vector<std::pair<std::string, Bytes>>;

// Checks that the committed files under tests/fuzz/corpus/<name>/ are the given seeds.
// With QN_WRITE_FUZZ_SEEDS set, writes them there first.
void CheckCorpus(const std::string& name, const Seeds& seeds);

}  // namespace OnlineTest
