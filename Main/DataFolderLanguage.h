#pragma once

#include <string>

#include "core/FieldTable.h"

// The language configuration "config\language.xml" in the language archive
// "base\lang.qna", read before anything is mounted.
namespace ECore {

struct CLanguageConfig {
    std::string language = "en";                                // "Language"
    std::string documentsSubFolder = "THE DORVAINS - Ashgrove";  // "MyDocumentsSubfolder"
    std::string soundtrackLanguage;                              // "SoundtrackLanguage"
    bool specialVideos = true;                                   // "SpecialVideos"
    bool looseFiles = false;                                     // "NoQnaFiles"

    // The rows in this order: "Language", "MyDocumentsSubfolder",
    // "SoundtrackLanguage", "SpecialVideos", "NoQnaFiles".
    static const QN::CFieldInfo* GetFieldTable();
};

// Reads the record from "config\language.xml" in "base\lang.qna"; false (and
// the record untouched) when the archive or the file cannot be read.
bool LoadLanguageConfig(CLanguageConfig& config);

// Merges a record into the entry's values: the languages only when still
// empty, the documents sub-folder and the flags always; then empty languages
// and sub-folder get their defaults.
void ApplyLanguageConfig(const CLanguageConfig& config, std::string& language, std::string& soundtrackLanguage,
                         std::string& documentsSubFolder, bool& specialVideos, bool& looseFiles);

// Loads the configuration (defaults when it is missing) and applies it.
void ReadLanguageConfig(std::string& language, std::string& soundtrackLanguage, std::string& documentsSubFolder,
                        bool& specialVideos, bool& looseFiles);

}  // namespace ECore
