// Every text key the network manager shows has its text in the sample data's
// languages, so a player never reads a bare key.
#include "support/Paths.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The test knows only the keys listed here, so a key newly shown by the manager has to be added by
// hand.
const char* const ManagerKeys[] = {
    "ErrorMajorErrorOccured",
    "MessageStartingGame",
    "MessageHangingWaitForServerPackage",
    "MessageHangingHostWaitingForUser",
    "MessageHangingServerWaitingOnAllClients",
    "MessageHangingUnknownReason",
    "MessageReconnectReconnecting",
    "MessageReconnectExecuteOldPackages",
    "MessageReconnectWaitingOnClients",
    "MessageReconnectWaitOnRestart",
    "MessageReconnectRestartAsLocalServer",
    "ErrorChecksumNoInList",
    "ErrorChecksumNotAllReceived",
    "ErrorChecksumTooMuchReceived",
    "ErrorChecksumTimeDiffers",
    "ErrorChecksumSumDiffers",
    "MessageGameDidNotStartSync",
    "MessageKickPlayerVersionIDMismatch",
    "MessageKickPlayerStaticDataMismatch",
    "MessageKickPlayerMapNotExisting",
    "MessageKickPlayerMapWrongVersion",
    "MessageKickPlayerCouldNotReconnect",
    "MessageKickPlayerNotAttachedToGame",
};

// The parameter is the name of a language's directory under data/text.
class NetworkTextsTest : public testing::TestWithParam<const char*> {};

TEST_P(NetworkTextsTest, EveryHangingReasonKeyHasAText) {
    const std::string file = QNTest::ReadFile(QNTest::TestDataDir().parent_path().parent_path() / "data" / "text" /
                                              GetParam() / "InGame" / "NetworkBasics.xml");
    // Stops here when nothing was read, instead of blaming the first key.
    ASSERT_FALSE(file.empty());
    for (const char* key : ManagerKeys) {
        // The search is for the exact characters, so a further attribute or other spacing in the
        // tag counts as a missing key.
        const std::string tag = std::string("<string id=\"") + key + "\">";
        const size_t at = file.find(tag);
        // A missing key ends the test for that language, while empty texts are all reported.
        ASSERT_NE(at, std::string::npos) << key;
        // Nine is the length of the closing tag. If it follows the opening tag directly, compare
        // returns 0 and the text is empty.
        EXPECT_NE(file.compare(at + tag.size(), 9, "</string>"), 0) << key << " is empty";
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, NetworkTextsTest, testing::Values("en", "de"));

}  // namespace
