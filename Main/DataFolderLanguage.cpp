/*
 * Reads the language record from an XML file inside an archive and merges it into the start
 * values. ReadLanguageConfig begins with a default record, LoadLanguageConfig replaces it only
 * after a complete read, and ApplyLanguageConfig decides which values win. A missing file or a
 * QN::CException is logged and answered with false, so start-up goes on with the defaults.
 */
#include "Main/DataFolderLanguage.h"

#include <memory>

#include "core/Exception.h"
#include "core/Log.h"
#include "core/QNArchiveFile.h"
#include "core/TypeHandler.h"
#include "core/XmlSerializer.h"

namespace ECore {
namespace {

constexpr const char* LanguageArchive = "base\\lang.qna";
constexpr const char* LanguageFile = "config\\language.xml";
constexpr uint32_t ReadIfPresent = 0x10113;

// The serializer is given back through Release, so unique_ptr must not use its default delete.
struct SerializerRelease {
    void operator()(QN::CXmlSerializer* serializer) const { serializer->Release(); }
};

// A name that becomes one folder: no separators, no "." or "..".
bool IsFolderName(const std::string& name) {
    // An empty name passes; ApplyLanguageConfig replaces it with the default afterwards.
    return name != "." && name != ".." && name.find_first_of("\\/:") == std::string::npos;
}

}  // namespace

const QN::CFieldInfo* CLanguageConfig::GetFieldTable() {
    // Built once, on the first call, and kept for the life of the program, so callers may hold the
    // pointer. The End row stops whoever walks the table.
    static const QN::CFieldInfo table[] = {
        QN::CFieldInfo::Member("Language", QN_FIELD_OFFSET(CLanguageConfig, language), sizeof(std::string),
                               &QN::StdStringFieldHandler),
        QN::CFieldInfo::Member("MyDocumentsSubfolder", QN_FIELD_OFFSET(CLanguageConfig, documentsSubFolder),
                               sizeof(std::string), &QN::StdStringFieldHandler),
        QN::CFieldInfo::Member("SoundtrackLanguage", QN_FIELD_OFFSET(CLanguageConfig, soundtrackLanguage),
                               sizeof(std::string), &QN::StdStringFieldHandler),
        QN::CFieldInfo::Member("SpecialVideos", QN_FIELD_OFFSET(CLanguageConfig, specialVideos), 1,
                               &QN::BoolFieldHandler),
        QN::CFieldInfo::Member("NoQnaFiles", QN_FIELD_OFFSET(CLanguageConfig, looseFiles), 1, &QN::BoolFieldHandler),
        QN::CFieldInfo::End(),
    };
    return table;
}

bool LoadLanguageConfig(CLanguageConfig& config) {
    // Deserialising into a copy keeps the caller's record whole if reading fails halfway.
    CLanguageConfig read = config;
    try {
        std::unique_ptr<QN::CQNArchiveFile> archive = QN::CQNArchiveFile::Create();
        archive->Open(LanguageArchive);
        // Declared after the archive, the stream is destroyed before it.
        std::unique_ptr<QN::IStream> stream = archive->OpenFile(LanguageFile, ReadIfPresent);
        if (!stream) {
            QN::Log("\"%s\" holds no \"%s\"; the language defaults are used.\n", LanguageArchive, LanguageFile);
            return false;
        }
        const std::unique_ptr<QN::CXmlSerializer, SerializerRelease> serializer(QN::CXmlSerializer::Create(false));
        if (!serializer->DeserializeStruct(stream.get(), &read, CLanguageConfig::GetFieldTable())) {
            QN::Log("\"%s\" in \"%s\" cannot be read; the language defaults are used.\n", LanguageFile,
                    LanguageArchive);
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
    // A language chosen earlier wins: "de" stays "de" even if the record says "en".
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
        // Clearing the refused name lets the last step of this function put the default in.
        documentsSubFolder.clear();
    }
    specialVideos = config.specialVideos;
    looseFiles = config.looseFiles;
    // The record's own language may be empty too. This must be settled before the next step,
    // because the soundtrack falls back to it: "de" without a soundtrack language gives "de" for
    // both.
    if (language.empty()) {
        language = "en";
    }
    if (soundtrackLanguage.empty()) {
        soundtrackLanguage = language;
    }
    if (documentsSubFolder.empty()) {
        // The default comes from a fresh record, so its text is written in one place only.
        documentsSubFolder = CLanguageConfig().documentsSubFolder;
    }
}

void ReadLanguageConfig(std::string& language, std::string& soundtrackLanguage, std::string& documentsSubFolder,
                        bool& specialVideos, bool& looseFiles) {
    CLanguageConfig config;
    // The result can be ignored: after a failure the record still holds its defaults, which are
    // then applied like loaded values.
    LoadLanguageConfig(config);
    ApplyLanguageConfig(config, language, soundtrackLanguage, documentsSubFolder, specialVideos, looseFiles);
}

}  // namespace ECore
