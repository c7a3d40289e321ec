/*
 * Turns subtitle texts into timed cues and checks which cue's text is shown at a given time. The
 * parser is run over a table of texts and over its length limits. The track tests go one step
 * further: a video's name leads through a link to a key, the key to a text in a fake string table,
 * and that text to cues which Update and Shown then play. The fake table is installed globally by
 * SetUp and removed by TearDown, so tracks have to be made between the two. A last test reads the
 * links from XML.
 */
#include "core/MemoryStream.h"
#include "core/StringTable.h"
#include "media/SubTitles.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using EVid::CSubTitleCue;

// A text and the cues it must give. Markers count in milliseconds and cues in seconds, so
// "@cut:2500,1000" becomes a start of 2.5 and a duration of 1.0.
struct ParseCase {
    const char* name;
    std::string text;
    std::vector<CSubTitleCue> cues;
};

// GoogleTest prints a failing parameter through this operator, so the report names the case.
std::ostream& operator<<(std::ostream& out, const ParseCase& c) {
    return out << c.name;
}

class SubTitleParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(SubTitleParse, MakesTheCuesInTextOrder) {
    const ParseCase& c = GetParam();
    const std::vector<CSubTitleCue> cues = EVid::ParseSubTitleCues(c.text.c_str());
    // This has to end the test on a mismatch, because the loop indexes the expected cues by the
    // parsed count.
    ASSERT_EQ(cues.size(), c.cues.size());
    for (size_t i = 0; i < cues.size(); ++i) {
        EXPECT_DOUBLE_EQ(cues[i].start, c.cues[i].start) << i;
        EXPECT_DOUBLE_EQ(cues[i].duration, c.cues[i].duration) << i;
        EXPECT_EQ(cues[i].text, c.cues[i].text) << i;
        // Parsed cues carry their words themselves; the key is for cues made without a text.
        EXPECT_TRUE(cues[i].key.empty());
    }
}

// A marker closes the cue of the words gathered since the marker before it, and each word is
// followed by one space, hence the trailing spaces. The huge number is held at 2147483647 ms,
// which is 2147483.647 s. The umlaut literals are split in two because "b" and "e" are hex digits
// and would otherwise be read as part of the escape. The case names become test names, so they
// must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Texts, SubTitleParse,
    ::testing::Values(
        ParseCase{"TwoCues", "Hello there @cut:0,2000 again @cut:2500,1000",
                  {{0.0, 2.0, "Hello there ", ""}, {2.5, 1.0, "again ", ""}}},
        ParseCase{"WordsAfterTheLastMarkerAreIgnored", "one @cut:0,100 two three", {{0.0, 0.1, "one ", ""}}},
        ParseCase{"LineBreaksAndOtherAtWordsAreDropped", "a\nb @cr @other c @cut:5,6",
                  {{0.005, 0.006, "a b c ", ""}}},
        ParseCase{"TheAtSignAloneIsAWord", "x @ y @cut:1,1", {{0.001, 0.001, "x @ y ", ""}}},
        ParseCase{"MissingNumbersAreZero", "a @cut b @cut: c @cut:7 d @cut:8,",
                  {{0, 0, "a ", ""}, {0, 0, "b ", ""}, {0.007, 0, "c ", ""}, {0.008, 0, "d ", ""}}},
        ParseCase{"AMarkerWithoutWordsMakesAnEmptyCue", "@cut:1,2", {{0.001, 0.002, "", ""}}},
        ParseCase{"HugeNumbersStayBounded", "a @cut:99999999999999,99999999999999",
                  {{2147483.647, 2147483.647, "a ", ""}}},
        ParseCase{"NoMarkerNoCue", "just words", {}},
        ParseCase{"UmlautsStayWhole", "\xC3\x9C""ber @cut:0,1", {{0, 0.001, "\xC3\x9C""ber ", ""}}},
        ParseCase{"TabsAndCarriageReturnsSeparate", "a\tb\r\nc  @cut:1,2", {{0.001, 0.002, "a b c ", ""}}}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

TEST(SubTitleParseLimits, LongTextsAndWordsAreCut) {
    // The GUI's tokenizer cuts a run of 300 letters into words of 199 and 101;
    // text beyond 5,000 characters (with the terminator) is not read.
    const std::string longWord(300, 'w');
    std::vector<CSubTitleCue> cues = EVid::ParseSubTitleCues((longWord + " @cut:0,1").c_str());
    ASSERT_EQ(cues.size(), 1u);
    EXPECT_EQ(cues[0].text, std::string(199, 'w') + " " + std::string(101, 'w') + " ");

    // With the terminator, 4,999 letters fill the 5,000 characters exactly, so both markers are
    // cut off and the letters alone make no cue.
    const std::string filler(4999, 'f');
    cues = EVid::ParseSubTitleCues((filler + " @cut:0,1 late @cut:0,1").c_str());
    EXPECT_TRUE(cues.empty()) << "the markers lie beyond the first 5,000 characters";
    EXPECT_TRUE(EVid::ParseSubTitleCues(nullptr).empty());
}

// The texts the GUI's string tables hold.
class FakeTexts final : public EGUIX::IStringTableAccess {
public:
    // An unknown key gives null, not an empty text. The pointer leads into the map's own string,
    // so it holds only until that entry is changed or removed.
    const char* GetText(const char* key) override {
        const auto found = texts.find(key);
        return found != texts.end() ? found->second.c_str() : nullptr;
    }
    std::map<std::string, std::string> texts;
};

class SubTitleTrackTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The three texts differ in how their cues meet: Intro has a gap from 2000 to 2500 ms, the
        // second cue of Overlap starts at 1000 while the first runs to 3000, and in BackToBack the
        // second starts at 100 + 1000 = 1100, just as the first ends.
        m_texts.texts = {{"Videos/IntroSubTitles", "First words @cut:0,2000 third @cut:2500,1000 never"},
                         {"Videos/Overlap", "early @cut:0,3000 later @cut:1000,3000"},
                         {"Videos/BackToBack", "one @cut:100,1000 two @cut:1100,200"}};
        EGUIX::SetStringTableAccess(&m_texts);
    }
    // The fake dies with the fixture, so the global access must not go on pointing to it.
    void TearDown() override { EGUIX::SetStringTableAccess(nullptr); }

    EVid::CSubTitleTrack Track(const char* video) const { return EVid::CSubTitleTrack(m_links, video); }

    // The text shown on the frame of time `ms`.
    static std::string FrameAt(EVid::CSubTitleTrack& track, double ms) {
        // Update drops cues that are over, so a test has to ask for its times in rising order.
        track.Update(ms);
        return track.Shown();
    }

    // "Intro" is linked twice on purpose of the lookup: the tests expect the texts of the first
    // link, so the first match counts.
    const std::vector<EVid::CSubTitleLink> m_links = {{"Intro", "Videos/IntroSubTitles"},
                                                      {"Overlap", "Videos/Overlap"},
                                                      {"BackToBack", "Videos/BackToBack"},
                                                      {"Intro", "Videos/Overlap"}};
    FakeTexts m_texts;
};

// The time a cue is expected on screen, with the end excluded. This can be shorter than the cue's
// own time: "later" runs from 1000 to 4000 ms but is expected only from 3000.
struct CueWindow {
    const char* text;
    int32_t startMs;
    int32_t endMs;
};

struct FrameRateCase {
    const char* video;
    uint32_t framesPerSecond;
    std::vector<CueWindow> cues;  // in text order; at most one on screen at a time
};

std::ostream& operator<<(std::ostream& out, const FrameRateCase& c) {
    return out << c.video << " at " << c.framesPerSecond << " fps";
}

// The fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class SubTitleFrames : public SubTitleTrackTest, public ::testing::WithParamInterface<FrameRateCase> {};

// Frame k (from 0) shows a cue exactly when start <= k / fps < end, counted
// in whole numbers here; the track gets the frame's time as the player gives it.
TEST_P(SubTitleFrames, ACueShowsFromTheFirstFrameAtItsStartToTheLastBeforeItsEnd) {
    const FrameRateCase& param = GetParam();
    EVid::CSubTitleTrack track = Track(param.video);
    // Six seconds reach past the last window's end at 4000 ms, so the check for no remaining cues
    // can follow the loop.
    for (uint32_t frame = 0; frame < 6 * param.framesPerSecond; ++frame) {
        std::string expected;
        for (const CueWindow& cue : param.cues) {
            const int64_t at = int64_t(frame) * 1000;
            // Both sides are multiplied by the frame rate to avoid rounding. At 15 fps a cue from
            // 2500 to 3500 ms needs 37500 <= frame * 1000 < 52500, so it shows on frames 38 to 52.
            if (int64_t(cue.startMs) * param.framesPerSecond <= at && at < int64_t(cue.endMs) * param.framesPerSecond) {
                expected = cue.text;
                break;
            }
        }
        EXPECT_EQ(FrameAt(track, frame * 1000.0 / param.framesPerSecond), expected) << "frame " << frame;
    }
    EXPECT_EQ(track.CueCount(), 0u) << "every cue is over";
}

const std::vector<CueWindow> IntroCues = {{"First words ", 0, 2000}, {"third ", 2500, 3500}};
// The later cue takes over on the frame the earlier one ends.
const std::vector<CueWindow> OverlapCues = {{"early ", 0, 3000}, {"later ", 3000, 4000}};
// At 10 fps frame 11 falls exactly on 1100 ms and must already show the second cue. At 15 fps the
// change lies between frames 16 (1066.7 ms) and 17 (1133.3 ms).
const std::vector<CueWindow> BackToBackCues = {{"one ", 100, 1100}, {"two ", 1100, 1300}};

INSTANTIATE_TEST_SUITE_P(Rates, SubTitleFrames,
                         ::testing::Values(FrameRateCase{"Intro", 10, IntroCues}, FrameRateCase{"Intro", 15, IntroCues},
                                           FrameRateCase{"Overlap", 10, OverlapCues},
                                           FrameRateCase{"Overlap", 15, OverlapCues},
                                           FrameRateCase{"BackToBack", 10, BackToBackCues},
                                           FrameRateCase{"BackToBack", 15, BackToBackCues}));

TEST_F(SubTitleTrackTest, WordsAfterTheLastMarkerNeverShow) {
    EVid::CSubTitleTrack track = Track("Intro");
    ASSERT_EQ(track.CueCount(), 2u);
    EXPECT_EQ(FrameAt(track, 0.0), "First words ");
    // A single step from 0 to 10000 ms passes the end of both cues, so one Update has to drop them
    // together.
    EXPECT_EQ(FrameAt(track, 10000.0), "");
    EXPECT_EQ(track.CueCount(), 0u);
    EXPECT_EQ(FrameAt(track, 11000.0), "");
}

TEST_F(SubTitleTrackTest, ANameDifferingInCaseOrAnUnknownKeyGetsNone) {
    EXPECT_EQ(Track("Intro").CueCount(), 2u);
    EXPECT_EQ(Track("intro").CueCount(), 0u);
    EXPECT_EQ(Track("Missing").CueCount(), 0u);
    // Here the link is found but its key is not in the table, so GetText answers null and the
    // track stays empty.
    EXPECT_EQ(EVid::CSubTitleTrack({{"Intro", "No/SuchKey"}}, "Intro").CueCount(), 0u);
    EGUIX::SetStringTableAccess(nullptr);
    EXPECT_EQ(Track("Intro").CueCount(), 0u) << "without string tables there are no texts";
}

TEST_F(SubTitleTrackTest, ACueWithoutTextShowsItsKeysText) {
    m_texts.texts["Videos/Line"] = "from the key";
    // This track is built straight from cues, without links. Its one cue lasts from 0 to 1 second,
    // so 500 ms lies inside it.
    EVid::CSubTitleTrack track({{0.0, 1.0, "", "Videos/Line"}});
    EXPECT_EQ(FrameAt(track, 500.0), "from the key");
}

TEST(SubTitleLinks, AreReadFromTheLinkElements) {
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n"
        "  <Link><Video>Intro</Video><Key>Videos/IntroSubTitles</Key></Link>\n"
        "  <Link><Video>Outro</Video><Key>Videos/OutroSubTitles</Key></Link>\n</root>\n";
    QN::CMemoryStream stream;
    stream.Write(xml.data(), static_cast<uint32_t>(xml.size()));
    // Writing leaves the position at the end, and without going back the reader would find
    // nothing.
    stream.SetPosition(0);
    std::vector<EVid::CSubTitleLink> links;
    ASSERT_TRUE(EVid::ReadSubTitleLinks(&stream, links));
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0].video, "Intro");
    EXPECT_EQ(links[1].key, "Videos/OutroSubTitles");
}

}  // namespace
