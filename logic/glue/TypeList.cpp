#include "logic/glue/TypeList.h"

#include "core/Exception.h"
#include "core/FileStreamEx.h"
#include "core/Log.h"
#include "core/ReleasePtr.h"
#include "core/StreamOpenMode.h"
#include "core/XmlSerializer.h"

#include <cerrno>
#include <cstring>

namespace GGlue {

uint32_t AddTypeListName(QN::IIDManager* ids, const QN::CXmlAttributeTable* attributes) {
    const char* name = attributes ? QN::FindValueByName(*attributes, "id") : nullptr;
    if (!ids || !name || !*name)
        return 0;
    const char* value = QN::FindValueByName(*attributes, "value");
    unsigned long wished = 0;
    if (value) {
        errno = 0;
        wished = std::strtoul(value, nullptr, 10);
        if (errno != 0 || wished > MaxTypeID) {
            QN::Log("Type %s: value %s is out of range; skipped\n", name, value);
            return 0;
        }
    }
    uint32_t id = 0;
    try {
        id = ids->AddID(name, static_cast<uint32_t>(wished));
    } catch (const QN::CException&) {
        // Called from the XML reader's callbacks: nothing may unwind through them.
        QN::Log("Type %s: value %s is taken by another type; skipped\n", name, value ? value : "");
        return 0;
    }
    return id <= MaxTypeID ? id : 0;
}

void ReadConfigFile(const char* path, void* data, const QN::CFieldInfo* table) {
    QN::CFileStreamEx file;
    file.Open(path, QN::OpenMode::ReadExisting);
    QN::TReleasePtr<QN::IXmlSerializer> reader(QN::CXmlSerializer::Create(false));
    if (!reader->DeserializeStruct(&file, data, table))
        QN::Log("%s was not read whole\n", path);
}

void WriteConfigFile(const char* path, const void* data, const QN::CFieldInfo* table) {
    QN::CFileStreamEx file;
    file.Open(path, QN::OpenMode::WriteNew);
    QN::TReleasePtr<QN::IXmlSerializer> writer(QN::CXmlSerializer::Create(false));
    writer->SerializeStruct(&file, data, table, "root");
}

const QN::CFieldInfo* PartPairTable() {
    static const QN::CFieldInfo table[] = {
        QN::CFieldInfo::Pointer("Logic", QN_FIELD_OFFSET(CPartPair, logic)),
        QN::CFieldInfo::Pointer("Display", QN_FIELD_OFFSET(CPartPair, display)),
        QN::CFieldInfo::End(),
    };
    return table;
}

bool IsPathComponent(const char* name) {
    if (!name || !*name || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return false;
    return std::strpbrk(name, "\\/:") == nullptr;
}

}  // namespace GGlue
