#include "Main/DataFolderLanguage.h"

#include <memory>

#include "core/Exception.h"
#include "core/Log.h"
#include "core/QNArchiveFile.h"
#include "core/ValueConversions.h"
#include "core/XmlSimpleParser.h"

namespace ECore {
namespace {

constexpr const char* LanguageArchive = "base\\lang.qna";
constexpr const char* LanguageFile = "config\\language.xml";
constexpr uint32_t ReadIfPresent = 0x10113;

// Reads the record's elements; unknown elements are ignored.
class CLanguageConfigHandler : public QN::IXmlSimpleHandler {
public:
    explicit CLanguageConfigHandler(CLanguageConfig& config) : m_config(config) {}

    QN::IXmlSimpleHandler* StartElement(const char* name, const QN::CXmlAttributeTable&) override {
        const std::string element = name;
        m_text = element == "Language"               ? &m_config.language
                 : element == "MyDocumentsSubfolder" ? &m_config.documentsSubFolder
                 : element == "SoundtrackLanguage"   ? &m_config.soundtrackLanguage
                                                     : nullptr;
        m_flag = element == "SpecialVideos" ? &m_config.specialVideos
                 : element == "NoQnaFiles"  ? &m_config.looseFiles
                                            : nullptr;
        return nullptr;
    }
    void Characters(const char* text) override {
        if (m_text != nullptr) {
            QN::FromText(text, *m_text);
        }
        if (m_flag != nullptr) {
            QN::FromText(text, *m_flag);
        }
    }

private:
    CLanguageConfig& m_config;
    std::string* m_text = nullptr;
    bool* m_flag = nullptr;
};

// A name that becomes one folder: no separators, no "." or "..".
bool IsFolderName(const std::string& name) {
    return name != "." && name != ".." && name.find_first_of("\\/:") == std::string::npos;
}

}  // namespace

bool LoadLanguageConfig(CLanguageConfig& config) {
    CLanguageConfig read = config;
    try {
        std::unique_ptr<QN::CQNArchiveFile> archive = QN::CQNArchiveFile::Create();
        archive->Open(LanguageArchive);
        std::unique_ptr<QN::IStream> stream = archive->OpenFile(LanguageFile, ReadIfPresent);
        if (!stream) {
            QN::Log("\"%s\" holds no \"%s\"; the language defaults are used.\n", LanguageArchive, LanguageFile);
            return false;
        }
        CLanguageConfigHandler handler(read);
        QN::CQNLibXmlSimpleParser* parser = QN::CQNLibXmlSimpleParser::Create(&handler);
        if (parser == nullptr) {
            return false;
        }
        const bool parsed = parser->ParseFrom(
            [&stream](void* buffer, uint32_t count) { return stream->Read(buffer, count); }, LanguageFile);
        parser->Release();
        if (!parsed) {
            return false;
        }
    } catch (const QN::CException& exception) {
        char message[512] = "";
        exception.GetMessage(message, sizeof message);
        QN::Log("\"%s\" cannot be read (%s); the language defaults are used.\n", LanguageArchive, message);
        return false;
    }
    config = read;
    return true;
}

void ApplyLanguageConfig(const CLanguageConfig& config, std::string& language, std::string& soundtrackLanguage,
                         std::string& documentsSubFolder, bool& specialVideos, bool& looseFiles) {
    if (language.empty()) {
        language = config.language;
    }
    if (soundtrackLanguage.empty()) {
        soundtrackLanguage = config.soundtrackLanguage;
    }
    if (IsFolderName(config.documentsSubFolder)) {
        documentsSubFolder = config.documentsSubFolder;
    } else {
        QN::Log("\"%s\" is no folder name; the documents sub-folder keeps its default.\n",
                config.documentsSubFolder.c_str());
        documentsSubFolder.clear();
    }
    specialVideos = config.specialVideos;
    looseFiles = config.looseFiles;
    if (language.empty()) {
        language = "en";
    }
    if (soundtrackLanguage.empty()) {
        soundtrackLanguage = language;
    }
    if (documentsSubFolder.empty()) {
        documentsSubFolder = CLanguageConfig().documentsSubFolder;
    }
}

void ReadLanguageConfig(std::string& language, std::string& soundtrackLanguage, std::string& documentsSubFolder,
                        bool& specialVideos, bool& looseFiles) {
    CLanguageConfig config;
    LoadLanguageConfig(config);
    ApplyLanguageConfig(config, language, soundtrackLanguage, documentsSubFolder, specialVideos, looseFiles);
}

}  // namespace ECore
