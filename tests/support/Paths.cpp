/*
 * Answers the folder paths that the build passes in as macros.
 */
#include "support/Paths.h"

namespace QNTest {

std::filesystem::path TestDataDir() {
    return QN_TEST_DATA_PATH;
}

std::filesystem::path BuildDir() {
    return QN_BUILD_DIR_PATH;
}

std::filesystem::path GameDir() {
    return QN_GAME_DIR_PATH;
}

}  // namespace QNTest
