/*
 * Checks how numeric codes of the online service become string table keys, and how keys become the
 * text shown. The code-to-key cases need no string table, since they compare the bare keys. The
 * text tests build a CFakeStringTable on the stack; it is in force from its constructor to the end
 * of the scope, so a lookup made before that line sees no table. The last part searches the XML
 * text files of each language for a non-empty entry for every key that GetTextKeys returns.
 */
#include "FakeStringTable.h"

#include "net/vexlink/ErrorTexts.h"
#include "support/Paths.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace {

using namespace ENetworkVexlink;
using VexlinkTest::CFakeStringTable;

struct CodeCase {
    // Becomes the last part of the test's name, so it must be unique in the list and made of
    // letters and digits; that is why the code -2 is spelled Minus2.
    const char* name;
    // Lookups are called through this one signature; a function with other parameters needs a
    // wrapper such as ScoreFailure.
    const char* (*table)(int32_t);
    int32_t code;
    const char* key;
};

class ErrorKeyTest : public testing::TestWithParam<CodeCase> {};

// EXPECT_STREQ compares the characters, not the pointers, and a null result fails against a key.
TEST_P(ErrorKeyTest, TheCodeGivesItsKey) {
    EXPECT_STREQ(GetParam().table(GetParam().code), GetParam().key);
}

// Fixes the success flag to false so that the two-argument lookup fits CodeCase::table.
const char* ScoreFailure(int32_t code) {
    return GetScoreSubmissionKey(false, code);
}

// Several rows stand on either side of an edge: lobby state 12 has a key of its own and 13 falls
// back to DebugStateUnknown. The lambda after the values names each test by its row instead of by
// its index.
INSTANTIATE_TEST_SUITE_P(
    Tables, ErrorKeyTest,
    testing::Values(
        // Log-in and lobby replies differ for codes 1, 2 and 30; both spellings of the account key are kept.
        CodeCase{"LogIn1", GetLogInErrorKey, 1, "NetworkVexlink/ErrorINVALIDACOUNT"},
        CodeCase{"LogIn4", GetLogInErrorKey, 4, "NetworkVexlink/ErrorINVALIDACCOUNT"},
        CodeCase{"LogIn2", GetLogInErrorKey, 2, "NetworkVexlink/ErrorINVALIDPASSWORD"},
        CodeCase{"LogIn30", GetLogInErrorKey, 30, "NetworkVexlink/ErrorINVALIDCOUNTRY"},
        CodeCase{"LogIn512", GetLogInErrorKey, 512, "NetworkVexlink/ErrorLOCKEDACCOUNT"},
        CodeCase{"LogInOther", GetLogInErrorKey, 0, "NetworkVexlink/ErrorUnknown"},
        CodeCase{"Router1", GetRouterErrorKey, 1, "NetworkVexlink/ErrorUnknown"},
        CodeCase{"Router2", GetRouterErrorKey, 2, "NetworkVexlink/ErrorUnknown"},
        CodeCase{"Router30", GetRouterErrorKey, 30, "NetworkVexlink/ErrorUnknown"},
        CodeCase{"Router4", GetRouterErrorKey, 4, "NetworkVexlink/ErrorINVALIDACCOUNT"},
        CodeCase{"Router15", GetRouterErrorKey, 15, "NetworkVexlink/ErrorINVALIDPASSWORD"},
        CodeCase{"Router501", GetRouterErrorKey, 501, "NetworkVexlink/ErrorBANNEDACCOUNT"},
        CodeCase{"Create0", GetAccountCreationErrorKey, 0, "NetworkVexlink/ErrorUnknown"},
        CodeCase{"Create101", GetAccountCreationErrorKey, 101, "NetworkVexlink/ErrorUnknown"},
        CodeCase{"Create5", GetAccountCreationErrorKey, 5, "NetworkVexlink/ErrorUSERNAMERESERVED"},
        CodeCase{"Create13", GetAccountCreationErrorKey, 13, "NetworkVexlink/ErrorPASSWORDFORBIDDEN"},
        CodeCase{"Change1", GetAccountChangeErrorKey, 1, "NetworkVexlink/ErrorUnknown"},
        CodeCase{"Change100", GetAccountChangeErrorKey, 100, "NetworkVexlink/ErrorDATABASEFAILED"},
        CodeCase{"Score64", ScoreFailure, 64, "NetworkVexlink/ErrorMatch_General"},
        CodeCase{"Score68", ScoreFailure, 68, "NetworkVexlink/ErrorMatch_ERRSS_VALIDATIONFAILED"},
        CodeCase{"LogInState5", GetLogInStateKey, 5, "NetworkVexlink/DebugLogInStateLoggedIn"},
        CodeCase{"LogInState6", GetLogInStateKey, 6, "NetworkVexlink/DebugStateUnknown"},
        CodeCase{"LogInStateMinus2", GetLogInStateKey, -2, "NetworkVexlink/DebugStateUnknown"},
        CodeCase{"LobbyStateMinus1", GetLobbyStateKey, -1, "NetworkVexlink/DebugLobbyStateErrorOccured"},
        CodeCase{"LobbyState12", GetLobbyStateKey, 12, "NetworkVexlink/DebugLobbyStateGameStarted"},
        CodeCase{"LobbyState13", GetLobbyStateKey, 13, "NetworkVexlink/DebugStateUnknown"}),
    [](const auto& info) { return std::string(info.param.name); });

// The flag wins over the code: 64 gives ErrorMatch_General when the submission failed, but is
// ignored here.
TEST(ErrorTexts, ScoreSuccessHasItsOwnKey) {
    EXPECT_STREQ(GetScoreSubmissionKey(true, 64), "NetworkVexlink/ErrorMatch_Success");
}

TEST(ErrorTexts, FixedLobbyServerTextsStandInEveryLanguage) {
    // The first entry is a decoy: it would turn the text of code 5 into "translated" if that text
    // were looked up as a key. Only the second entry, for code 14, may take effect.
    CFakeStringTable tables({{"The usMaxPlayers was to big", "translated"},
                             {"NetworkVexlink/ERRORLOBBYSRV_NOTINGROUP", "Nicht in der Gruppe"}});
    EXPECT_STREQ(GetLobbyServerErrorText(5), "The usMaxPlayers was to big");
    EXPECT_STREQ(GetLobbyServerErrorText(4), "Spectators are not allowed");
    EXPECT_STREQ(GetLobbyServerErrorText(26), "The usRoomType was the wrong type");
    EXPECT_STREQ(GetLobbyServerErrorText(14), "Nicht in der Gruppe");
    // Starts as false so that the true checked below must have been set by the call.
    bool isKey = false;
    EXPECT_STREQ(GetLobbyServerError(3, isKey), "NetworkVexlink/ErrorUnknown");
    EXPECT_TRUE(isKey);
}

TEST(ErrorTexts, AKeyWithoutTextShowsAsTheKey) {
    // No table is in force yet, so the key comes back. With the table below, code 1 finds its
    // text, while code 4 has a key the table lacks and again shows the key.
    EXPECT_STREQ(GetRouterErrorText(1), "NetworkVexlink/ErrorUnknown");
    CFakeStringTable tables({{"NetworkVexlink/ErrorUnknown", "Unknown error"}});
    EXPECT_STREQ(GetRouterErrorText(1), "Unknown error");
    EXPECT_STREQ(GetRouterErrorText(4), "NetworkVexlink/ErrorINVALIDACCOUNT");
}

TEST(ErrorTexts, TextsAreFormattedCheckedAndBounded) {
    CFakeStringTable tables({{"NetworkVexlink/ErrorMatch_Won", "%s won with %d."},
                             {"NetworkVexlink/ErrorSend_Failed", "Not sent to %d %n %s"},
                             {"NetworkVexlink/ErrorMatch_Neutral", "%s"}});
    EXPECT_EQ(FormatKeyText("NetworkVexlink/ErrorMatch_Won", {"Ada", int32_t{12}}), "Ada won with 12.");
    // A number placeholder given a text: the text as it stands, then the argument.
    EXPECT_EQ(FormatKeyText("NetworkVexlink/ErrorSend_Failed", {"Bob"}), "Not sent to %d %n %s Bob");
    // Kept in a named string because only its c_str() pointer is passed on. With 2000 characters
    // it is longer than the limit, so the result must be cut to exactly MaxFormattedTextLength.
    const std::string longName(2000, 'n');
    EXPECT_EQ(FormatKeyText("NetworkVexlink/ErrorMatch_Neutral", {longName.c_str()}).size(), MaxFormattedTextLength);
    // Without tables the key itself is the format.
    EXPECT_EQ(FormatKeyText("NetworkVexlink/ErrorMatch_Lost", {"Cy", int32_t{-3}}),
              "NetworkVexlink/ErrorMatch_Lost Cy -3");
}

// Every key the online session looks up has a text in each language of the sample data.
class VexlinkTextsTest : public testing::TestWithParam<const char*> {};

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char can hold for bytes above 127.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

TEST_P(VexlinkTextsTest, EveryKeyHasAText) {
    // GetParam() is the language folder, "en" or "de".
    const auto folder = QNTest::TestDataDir().parent_path().parent_path() / "data" / "text" / GetParam() / "InGame";
    // Both files are joined and searched as one text, in lower case like the keys, so a difference
    // in case between key and file does not matter.
    const std::string files = Lower(QNTest::ReadFile(folder / "NetworkVexlink.xml")) + "\n" +
                              Lower(QNTest::ReadFile(folder / "MainMenuMP.xml"));
    for (const char* key : GetTextKeys()) {
        const std::string name = Lower(key);
        const std::string prefix = name.substr(0, name.find('/'));
        ASSERT_TRUE(prefix == "networkvexlink" || prefix == "mainmenump") << key;
        // For "NetworkVexlink/ErrorUnknown" the prefix has 14 characters and the cut starts at 15,
        // past the slash, which leaves "errorunknown" as the id.
        const std::string tag = "<string id=\"" + name.substr(prefix.size() + 1) + "\">";
        const size_t at = files.find(tag);
        ASSERT_NE(at, std::string::npos) << key;
        // The 9 is the length of the closing tag; finding it right after the opening one means an
        // entry without text. This check lets the loop go on, while a missing entry ends the test
        // for that language.
        EXPECT_NE(files.compare(at + tag.size(), 9, "</string>"), 0) << key << " is empty";
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, VexlinkTextsTest, testing::Values("en", "de"));

}  // namespace
