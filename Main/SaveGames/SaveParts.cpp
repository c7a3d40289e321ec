/*
 * Writes and reads single part files by pairing a file stream with a binary serializer and a field
 * table that describes the struct. The data pointer is untyped, so the caller must pass the table
 * that belongs to the struct. ReadPart wraps ReadPartOrThrow for callers that want a plain false
 * instead of an exception.
 */
#include "Main/SaveGames/SaveParts.h"

#include "core/BinarySerializer.h"
#include "core/Exception.h"
#include "core/FieldTable.h"
#include "core/FileStream.h"
#include "core/Log.h"
#include "core/ReleasePtr.h"
#include "core/StreamOpenMode.h"
#include "core/TypeHandler.h"

namespace GK3VTools {

namespace {

using Serializer = QN::TReleasePtr<QN::CBinarySerializer>;

// Writing and reading both get their serializer here, which keeps the two sides on the same format
// settings.
Serializer MakeSerializer() {
    return Serializer(
        QN::CBinarySerializer::Create(QN::IBinarySerializer::SelfDescribing, QN::IBinarySerializer::ReferenceInline));
}

}  // namespace

const QN::CFieldInfo* CSoundData::GetFieldTable() {
    // Static, so the returned pointer stays valid; offsets and sizes must follow the struct, such
    // as 4 for the int32_t volume.
    static const QN::CFieldInfo table[] = {
        QN::CFieldInfo::Member("Music", QN_FIELD_OFFSET(CSoundData, music), sizeof(std::string),
                               &QN::StdStringFieldHandler),
        QN::CFieldInfo::Member("Volume", QN_FIELD_OFFSET(CSoundData, volume), 4, &QN::IntFieldHandler),
        QN::CFieldInfo::End(),
    };
    return table;
}

void WritePart(const std::string& folder, const char* name, const void* data, const QN::CFieldInfo* table) {
    const std::string path = folder + "\\" + name;
    QN::CFileStream stream;
    stream.Open(path.c_str(), QN::OpenMode::WriteNew);
    MakeSerializer()->SerializeStruct(&stream, data, table, 0);
}

bool ReadPartOrThrow(const std::string& folder, const char* name, void* data, const QN::CFieldInfo* table) {
    const std::string path = folder + "\\" + name;
    QN::CFileStream stream;
    stream.Open(path.c_str(), QN::OpenMode::ReadExisting);
    // Tested before deserializing, so an oversized file costs no parsing; exactly 1,048,576 bytes
    // is still accepted.
    if (stream.GetSize() > MaxFrameworkPartSize) {
        QN::Log("\"%s\" is larger than %u bytes; it is not read.\n", path.c_str(), MaxFrameworkPartSize);
        return false;
    }
    if (!MakeSerializer()->DeserializeStruct(&stream, data, table)) {
        QN::Log("\"%s\" is damaged.\n", path.c_str());
        return false;
    }
    return true;
}

bool ReadPart(const std::string& folder, const char* name, void* data, const QN::CFieldInfo* table) {
    try {
        return ReadPartOrThrow(folder, name, data, table);
    } catch (const QN::CException&) {
        QN::Log("\"%s\\%s\" cannot be read.\n", folder.c_str(), name);
        return false;
    }
}

}  // namespace GK3VTools
