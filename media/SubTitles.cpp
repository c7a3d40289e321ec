#include "media/SubTitles.h"

#include "core/Exception.h"
#include "core/FieldTable.h"
#include "core/FileStreamEx.h"
#include "core/Log.h"
#include "core/PlatformUtils.h"
#include "core/ReleasePtr.h"
#include "core/StreamOpenMode.h"
#include "core/TypeHandler.h"
#include "core/VectorListHandler.h"
#include "core/XmlSerializer.h"
#include "media/SubTitleText.h"

#include <algorithm>

namespace EVid {

namespace {

constexpr const char* LinkFile = "Data\\Config\\SubTitles.xml";
constexpr float TextX = 10.0f;
constexpr float TextY = 690.0f;
constexpr uint32_t White = 0xFFFFFFFFu;

const QN::CFieldInfo* LinksTable() {
    static const QN::CFieldInfo link[] = {
        QN::CFieldInfo::Member("Video", QN_FIELD_OFFSET(CSubTitleLink, video), sizeof(std::string),
                               &QN::StdStringFieldHandler),
        QN::CFieldInfo::Member("Key", QN_FIELD_OFFSET(CSubTitleLink, key), sizeof(std::string),
                               &QN::StdStringFieldHandler),
        QN::CFieldInfo::End(),
    };
    static const QN::CFieldInfo links[] = {
        QN::CFieldInfo::Embedded("Link", 0, sizeof(CSubTitleLink), link, QN::GetVectorListHandler<CSubTitleLink>()),
        QN::CFieldInfo::End(),
    };
    return links;
}

// Bytes of the UTF-8 sequence that starts with `lead` (1 for a stray byte).
size_t SequenceLength(unsigned char lead) {
    return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

// The text cut to `maxChars` characters, whole sequences only.
std::string CutToChars(const std::string& text, size_t maxChars) {
    size_t at = 0;
    for (size_t chars = 0; at < text.size() && chars < maxChars; ++chars) {
        at = std::min(text.size(), at + SequenceLength(static_cast<unsigned char>(text[at])));
    }
    return text.substr(0, at);
}

bool IsSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The words of the text; a line break is a word of its own, "@cr".
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    size_t at = 0;
    while (at < text.size()) {
        if (text[at] == '\n') {
            words.emplace_back("@cr");
            ++at;
            continue;
        }
        if (IsSeparator(text[at])) {
            ++at;
            continue;
        }
        size_t end = at;
        while (end < text.size() && !IsSeparator(text[end])) {
            ++end;
        }
        words.push_back(CutToChars(text.substr(at, end - at), MaxSubTitleWord));
        at = end;
    }
    return words;
}

// The decimal number at `at` (0 when there are no digits), held below 2^31.
int64_t NumberAt(const std::string& word, size_t at) {
    int64_t value = 0;
    for (; at < word.size() && word[at] >= '0' && word[at] <= '9'; ++at) {
        value = std::min<int64_t>(value * 10 + (word[at] - '0'), 0x7FFFFFFF);
    }
    return value;
}

bool IsMarker(const std::string& word) {
    return word.size() >= 4 && word[0] == '@' && word.compare(1, 3, "cut") == 0;
}

CSubTitleCue MarkerCue(const std::string& word, std::string& collected) {
    CSubTitleCue cue;
    const size_t colon = word.find(':');
    if (colon != std::string::npos) {
        cue.start = static_cast<double>(NumberAt(word, colon + 1)) / 1000.0;
        const size_t comma = word.find(',', colon + 1);
        if (comma != std::string::npos) {
            cue.duration = static_cast<double>(NumberAt(word, comma + 1)) / 1000.0;
        }
    }
    cue.text.swap(collected);
    return cue;
}

}  // namespace

CSubTitleServices& SubTitleServices() {
    static CSubTitleServices services{nullptr, &QN::GetTimeSeconds, &DrawSubTitleText, nullptr};
    return services;
}

std::vector<CSubTitleCue> ParseSubTitleCues(const char* text) {
    std::vector<CSubTitleCue> cues;
    if (text == nullptr) {
        return cues;
    }
    std::string collected;
    for (const std::string& word : Words(CutToChars(text, MaxSubTitleChars))) {
        if (word[0] != '@' || word.size() == 1) {
            collected += word;
            collected += ' ';
        } else if (IsMarker(word)) {
            cues.push_back(MarkerCue(word, collected));
        }
        // Other words starting with "@" are dropped.
    }
    return cues;
}

bool ReadSubTitleLinks(QN::IStream* stream, std::vector<CSubTitleLink>& links) {
    bool whole = false;
    try {
        QN::TReleasePtr<QN::IXmlSerializer> reader(QN::CXmlSerializer::Create(false));
        whole = reader->DeserializeStruct(stream, &links, LinksTable());
    } catch (const QN::CException&) {
        whole = false;
    }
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
    if (!ReadSubTitleLinks(&file, links)) {
        QN::Log("The subtitle links \"%s\" were not read whole.\n", LinkFile);
    }
    return links;
}

CSubTitleTrack::CSubTitleTrack(const std::vector<CSubTitleLink>& links, const std::string& video) {
    const auto link = std::find_if(links.begin(), links.end(),
                                   [&video](const CSubTitleLink& entry) { return entry.video == video; });
    const CSubTitleServices& services = SubTitleServices();
    if (link == links.end() || services.getText == nullptr) {
        return;
    }
    m_cues = ParseSubTitleCues(services.getText(link->key.c_str()));
}

void CSubTitleTrack::UpdateAndDraw() {
    const CSubTitleServices& services = SubTitleServices();
    const double now = services.now != nullptr ? services.now() : 0.0;
    if (m_start == 0.0) {
        m_start = now;
    }
    const double elapsed = now - m_start;
    if (m_cues.empty()) {
        m_start = 0.0;
        m_shown.clear();
        return;
    }
    const auto cue = std::find_if(m_cues.begin(), m_cues.end(),
                                  [elapsed](const CSubTitleCue& entry) { return entry.start < elapsed; });
    if (cue != m_cues.end()) {
        const char* keyText = cue->text.empty() && !cue->key.empty() && services.getText != nullptr
                                  ? services.getText(cue->key.c_str())
                                  : nullptr;
        m_shown = keyText != nullptr ? keyText : cue->text;
        if (cue->start + cue->duration < elapsed) {
            m_cues.erase(cue);
            m_shown.clear();
        }
    }
    if (!m_shown.empty() && services.drawText != nullptr) {
        services.drawText(services.drawContext, m_shown.c_str(), TextX, TextY, White);
    }
}

}  // namespace EVid
