#pragma once

#include <filesystem>

namespace QNTest {

// Folders of this build, fixed when the tests were configured.
std::filesystem::path TestDataDir();  // tests/data in the sources
std::filesystem::path BuildDir();     // the build folder
std::filesystem::path GameDir();      // the runnable game tree (data folder with bin/)

}  // namespace QNTest
