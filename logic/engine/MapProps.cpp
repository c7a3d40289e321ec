/*
 * Saves the player count of a map to a file in the map's folder and reads it back. Both directions
 * build the path with MakePath, use the serializer from MakeSerializer and catch its exceptions,
 * so these failures end in a log line and false. The field table names what is stored.
 */
#include "logic/engine/MapProps.h"

#include "core/BinarySerializer.h"
#include "core/ClassFactory.h"
#include "core/Exception.h"
#include "core/FileStreamEx.h"
#include "core/Log.h"
#include "core/ReleasePtr.h"
#include "core/StreamOpenMode.h"
#include "core/TypeHandler.h"

#include <cstdio>

namespace EGL {

namespace {

bool MakePath(char (&path)[512], const char* folder) {
    // snprintf answers the length the whole path would need, so a result of 512 or more means it
    // was cut off and must not be opened.
    const int n = std::snprintf(path, sizeof(path), "%s\\%s", folder ? folder : "", CMapProps::FileName);
    return n >= 0 && static_cast<size_t>(n) < sizeof(path);
}

QN::TReleasePtr<QN::CBinarySerializer> MakeSerializer() {
    // Saving and loading share these modes; changing them for one side alone would leave the other
    // with a different format.
    return QN::TReleasePtr<QN::CBinarySerializer>(
        QN::CBinarySerializer::Create(QN::IBinarySerializer::SelfDescribing, QN::IBinarySerializer::ReferenceCopies));
}

void LogError(const char* what, const char* path, const QN::CException& e) {
    char message[512] = {};
    e.GetMessage(message, sizeof(message));
    QN::Log("Map properties not %s (%s): %s\n", what, path, message);
}

}  // namespace

const QN::CFieldInfo* CMapProps::GetFieldTable() {
    static const QN::CFieldInfo table[] = {
        QN::CFieldInfo::Member("NumberOfPlayer", QN_FIELD_OFFSET(CMapProps, numberOfPlayer), 4,
                               &QN::UIntFieldHandler),
        QN::CFieldInfo::End(),
    };
    return table;
}

bool CMapProps::SaveToFolder(const char* folder) const {
    char path[512];
    if (!MakePath(path, folder)) {
        QN::Log("Map properties not saved: the folder name is too long (%s)\n", folder);
        return false;
    }
    try {
        QN::CFileStreamEx file;
        file.Open(path, QN::OpenMode::WriteNew);
        // The cast only satisfies the parameter type, since the serializer takes a non-const
        // object for both directions.
        MakeSerializer()->Serialize(&file, const_cast<CMapProps*>(this));
        return true;
    } catch (const QN::CException& e) {
        LogError("saved", path, e);
        return false;
    }
}

bool CMapProps::LoadFromFolder(const char* folder) {
    char path[512];
    if (!MakePath(path, folder)) {
        QN::Log("Map properties not loaded: the folder name is too long (%s)\n", folder);
        return false;
    }
    // Read into a temporary, so that a damaged file or a count above MaxPlayer leaves this object
    // unchanged.
    CMapProps read;
    try {
        QN::CFileStreamEx file;
        file.Open(path, QN::OpenMode::ReadExisting);
        if (!MakeSerializer()->Deserialize(&file, &read)) {
            QN::Log("Map properties not loaded (%s): the file is damaged\n", path);
            return false;
        }
    } catch (const QN::CException& e) {
        LogError("loaded", path, e);
        return false;
    }
    if (read.numberOfPlayer > MaxPlayer) {
        QN::Log("Map properties not loaded (%s): %u players\n", path, read.numberOfPlayer);
        return false;
    }
    numberOfPlayer = read.numberOfPlayer;
    return true;
}

}  // namespace EGL

QN_REGISTER_CLASS(EGL::CMapProps);
