// The language file "config\language.xml": read as the start reads it; what was read is
// written again and reads back the same.
#include "Main/DataFolderLanguage.h"
#include "core/Exception.h"
#include "core/MemoryStream.h"
#include "core/ReleasePtr.h"
#include "core/XmlSerializer.h"
#include "support/FuzzSupport.h"

#include <cstdint>
#include <string>

namespace {

// Passes on DeserializeStruct's answer and lets its exceptions through, so a caller has two kinds
// of refusal to handle: false and a throw.
bool Read(const uint8_t* data, size_t size, ECore::CLanguageConfig& config) {
    QN::CMemoryStream stream;
    QnFuzz::Fill(stream, data, size);
    QN::TReleasePtr<QN::CXmlSerializer> serializer(QN::CXmlSerializer::Create(false));
    return serializer->DeserializeStruct(&stream, &config, ECore::CLanguageConfig::GetFieldTable());
}

// Compares field by field, so a setting added to CLanguageConfig goes unchecked by the round trip
// until it is added here too.
bool Same(const ECore::CLanguageConfig& a, const ECore::CLanguageConfig& b) {
    return a.language == b.language && a.documentsSubFolder == b.documentsSubFolder &&
           a.soundtrackLanguage == b.soundtrackLanguage && a.specialVideos == b.specialVideos &&
           a.looseFiles == b.looseFiles;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ECore::CLanguageConfig config;
    // Stays false when Read throws, so both kinds of refusal end the run below, before a
    // half-filled config could be written.
    bool read = false;
    try {
        read = Read(data, size, config);
    } catch (const QN::CException&) {
    }
    if (!read) {
        return 0;
    }
    QN::CMemoryStream written;
    QN::TReleasePtr<QN::CXmlSerializer> serializer(QN::CXmlSerializer::Create(false));
    serializer->SerializeStruct(&written, &config, ECore::CLanguageConfig::GetFieldTable(), "root");
    ECore::CLanguageConfig again;
    // Outside any try on purpose of the check: bytes the serializer itself wrote must read, so an
    // exception here ends the run as a failure. Same is reached only once the second read
    // succeeded.
    if (!Read(written.GetBuffer(), written.GetSize(), again) || !Same(config, again)) {
        QnFuzz::Violated("a language file written from what was read reads differently");
    }
    return 0;
}
