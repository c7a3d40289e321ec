#include "Main/DataFolderLanguage.h"

#include "core/Log.h"

namespace ECore {

bool LoadLanguageConfig(CLanguageConfig&) {
    // Reading the language archive needs the archive reader and the XML
    // object reader; until they are there the defaults stay in force.
    QN::Log("\"config\\language.xml\" cannot be read yet; its defaults are used.\n");
    return false;
}

void ApplyLanguageConfig(const CLanguageConfig& config, std::string& language, std::string& soundtrackLanguage,
                         std::string& documentsSubFolder, bool& specialVideos, bool& looseFiles) {
    if (language.empty()) {
        language = config.language;
    }
    if (soundtrackLanguage.empty()) {
        soundtrackLanguage = config.soundtrackLanguage;
    }
    documentsSubFolder = config.documentsSubFolder;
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
