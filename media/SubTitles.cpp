/*
 * Turns the subtitle text of a video into timed cues and picks the one to show on each frame. The
 * link list names the text key for a video; a track looks up its link, fetches the text from the
 * string table and parses it into its own cue list. Update then works on that list and leaves the
 * text for Shown. Ended cues are erased for good, so frame times must not run backwards, and a
 * replay needs a new track.
 */
#include "media/SubTitles.h"

#include "core/Exception.h"
#include "core/FieldTable.h"
#include "core/FileStreamEx.h"
#include "core/Log.h"
#include "core/PlatformUtils.h"
#include "core/ReleasePtr.h"
#include "core/StreamOpenMode.h"
#include "core/StringTable.h"
#include "core/TextConversion.h"
#include "core/TextTokenizer.h"
#include "core/TypeHandler.h"
#include "core/VectorListHandler.h"
#include "core/XmlSerializer.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace EVid {

namespace {

constexpr const char* LinkFile = "Data\\Config\\SubTitles.xml";

// A cue time in whole milliseconds, as the text gave it (0.8 s + 0.4 s is not
// 1.2 s in seconds, but 800 ms + 400 ms is 1200 ms).
int64_t Milliseconds(double seconds) {
    // Rounding matters because a product may fall just below the whole number, and a plain cast
    // would then lose a millisecond.
    return std::llround(seconds * 1000.0);
}

const QN::CFieldInfo* LinksTable() {
    // Members are described by offset and size, so this table must change together with
    // CSubTitleLink. It is static because the outer table refers to it after this function has
    // returned.
    static const QN::CFieldInfo link[] = {
        QN::CFieldInfo::Member("Video", QN_FIELD_OFFSET(CSubTitleLink, video), sizeof(std::string),
                               &QN::StdStringFieldHandler),
        QN::CFieldInfo::Member("Key", QN_FIELD_OFFSET(CSubTitleLink, key), sizeof(std::string),
                               &QN::StdStringFieldHandler),
        QN::CFieldInfo::End(),
    };
    // Offset 0 is the vector itself: the reader is given the address of the list, not of a
    // structure around it.
    static const QN::CFieldInfo links[] = {
        QN::CFieldInfo::Embedded("Link", 0, sizeof(CSubTitleLink), link, QN::GetVectorListHandler<CSubTitleLink>()),
        QN::CFieldInfo::End(),
    };
    return links;
}

// The decimal number at `at` (0 when there are no digits), held below 2^31.
int64_t NumberAt(const std::u16string& word, size_t at) {
    int64_t value = 0;
    for (; at < word.size() && word[at] >= u'0' && word[at] <= u'9'; ++at) {
        // Capping after each digit keeps the sum far inside 64 bits; the largest value before the
        // cap is 21474836479, however many digits follow.
        value = std::min<int64_t>(value * 10 + (word[at] - u'0'), 0x7FFFFFFF);
    }
    return value;
}

std::u16string ToU16(const uint16_t* text) {
    std::u16string out;
    for (; *text != 0; ++text) {
        out += static_cast<char16_t>(*text);
    }
    return out;
}

std::string ToUtf8(const std::u16string& text) {
    // The terminator is copied along, since the conversion gets no length for its input.
    const std::vector<uint16_t> wide(text.c_str(), text.c_str() + text.size() + 1);
    // Two bytes at most for each character the conversion keeps.
    std::string utf8(text.size() * 2 + 1, '\0');
    utf8.resize(EGUIX::WideToUtf8(wide.data(), utf8.data(), utf8.size()));
    return utf8;
}

bool IsMarker(const std::u16string& word) {
    // Only the first four characters count, so a bare "@cut" is a marker too. Its cue has start
    // and duration 0, and the first Update at time 0 or later drops it.
    return word.size() >= 4 && word[0] == u'@' && word.compare(1, 3, u"cut") == 0;
}

CSubTitleCue MarkerCue(const std::u16string& word, std::u16string& collected) {
    CSubTitleCue cue;
    const size_t colon = word.find(u':');
    if (colon != std::u16string::npos) {
        cue.start = static_cast<double>(NumberAt(word, colon + 1)) / 1000.0;
        const size_t comma = word.find(u',', colon + 1);
        if (comma != std::u16string::npos) {
            cue.duration = static_cast<double>(NumberAt(word, comma + 1)) / 1000.0;
        }
    }
    // After the words "Hello" and "there", the marker "@cut:1500,2000" gives start 1.5, duration 2
    // and the text "Hello there " with its last space kept. Clearing the collected words lets the
    // next cue begin afresh.
    cue.text = ToUtf8(collected);
    collected.clear();
    return cue;
}

}  // namespace

std::vector<CSubTitleCue> ParseSubTitleCues(const char* text) {
    std::vector<CSubTitleCue> cues;
    if (text == nullptr) {
        return cues;
    }
    std::vector<uint16_t> wide(MaxSubTitleChars);
    EGUIX::Utf8ToWide(text, wide.data(), wide.size());
    EGUIX::CTextTokenizerW tokenizer{wide.data()};
    uint16_t token[EGUIX::TextTokenSize];
    std::u16string collected;
    while (EGUIX::GetNextTextTokenW(tokenizer, token, EGUIX::TextTokenSize)) {
        const std::u16string word = ToU16(token);
        if (word.empty()) {
            continue;
        }
        // A lone "@" is ordinary text. Words become a cue only when a marker follows them, so text
        // after the last marker is not shown.
        if (word[0] != u'@' || word.size() == 1) {
            collected += word;
            collected += u' ';
        } else if (IsMarker(word)) {
            cues.push_back(MarkerCue(word, collected));
        }
        // Other words starting with "@" (such as the line-break word) are dropped.
    }
    return cues;
}

bool ReadSubTitleLinks(QN::IStream* stream, std::vector<CSubTitleLink>& links) {
    bool whole = false;
    // An exception ends the read but does not leave this function; links already stored in the
    // list stay there.
    try {
        QN::TReleasePtr<QN::IXmlSerializer> reader(QN::CXmlSerializer::Create(false));
        whole = reader->DeserializeStruct(stream, &links, LinksTable());
    } catch (const QN::CException&) {
        whole = false;
    }
    // The limit is applied after reading, to partial lists as well, and does not change the
    // result.
    if (links.size() > MaxSubTitleLinks) {
        links.resize(MaxSubTitleLinks);
    }
    return whole;
}

std::vector<CSubTitleLink> LoadSubTitleLinks() {
    std::vector<CSubTitleLink> links;
    QN::CFileStreamEx file;
    if (!file.Open(LinkFile, QN::OpenMode::ReadExistingSilent)) {
        QN::Log("The subtitle links \"%s\" cannot be read.\n", LinkFile);
        return links;
    }
    // A partial read is only logged; the links it did deliver are still returned.
    if (!ReadSubTitleLinks(&file, links)) {
        QN::Log("The subtitle links \"%s\" were not read whole.\n", LinkFile);
    }
    return links;
}

CSubTitleTrack::CSubTitleTrack(const std::vector<CSubTitleLink>& links, const std::string& video)
    : CSubTitleTrack(std::vector<CSubTitleCue>()) {
    // The track starts with no cues and stays so when no link matches. With duplicate links the
    // first one counts.
    const auto link = std::find_if(links.begin(), links.end(),
                                   [&video](const CSubTitleLink& entry) { return entry.video == video; });
    if (link != links.end()) {
        m_cues = ParseSubTitleCues(EGUIX::GetStringTableText(link->key.c_str()));
    }
}

CSubTitleTrack::CSubTitleTrack(std::vector<CSubTitleCue> cues) : m_cues(std::move(cues)) {}

void CSubTitleTrack::Update(double frameMs) {
    // A cue goes at the first frame at or after its end, whether or not it was shown.
    std::erase_if(m_cues, [frameMs](const CSubTitleCue& entry) {
        // Start and duration are rounded apart and then added: 0.8 s and 0.4 s end at 1200, so a
        // frame at 1199 keeps the cue and one at 1200 drops it.
        return static_cast<double>(Milliseconds(entry.start) + Milliseconds(entry.duration)) <= frameMs;
    });
    // Ended cues are gone by now, so any started cue is still running. Where two overlap, the
    // earlier in the list shows until it ends.
    const auto cue = std::find_if(m_cues.begin(), m_cues.end(), [frameMs](const CSubTitleCue& entry) {
        return static_cast<double>(Milliseconds(entry.start)) <= frameMs;
    });
    m_shown.clear();
    if (cue != m_cues.end()) {
        // The key is looked up only when the cue has no text of its own. If the table has no text
        // for it either, the empty cue text is used and nothing is shown.
        const char* keyText =
            cue->text.empty() && !cue->key.empty() ? EGUIX::GetStringTableText(cue->key.c_str()) : nullptr;
        m_shown = keyText != nullptr ? keyText : cue->text;
    }
}

}  // namespace EVid
