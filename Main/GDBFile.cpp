#include "Main/GDBFile.h"

#include <memory>
#include <string>

#include "core/BinarySerializer.h"
#include "core/Exception.h"
#include "core/FileStream.h"
#include "core/Log.h"
#include "core/StreamOpenMode.h"
#include "platform/os/files/File.h"

namespace GDB {

namespace {

struct SerializerRelease {
    void operator()(QN::IBinarySerializer* serializer) const { serializer->Release(); }
};
using SerializerPtr = std::unique_ptr<QN::IBinarySerializer, SerializerRelease>;

SerializerPtr MakeSerializer() {
    return SerializerPtr(QN::CBinarySerializer::Create(QN::IBinarySerializer::SelfDescribing,
                                                       QN::IBinarySerializer::ReferenceInline));
}

void LogFileError(const char* what, const char* path, const QN::CException& exception) {
    char message[512] = {};
    exception.GetMessage(message, sizeof(message));
    QN::Log("GDB: cannot %s \"%s\": %s\n", what, path, message);
}

}  // namespace

bool LoadFile(CList& root, const char* path) {
    if (!path) {
        return false;
    }
    try {
        QN::CFileStream stream;
        if (!stream.Open(path, QN::OpenMode::ReadExistingSilent)) {
            return true;
        }
        // Read into a list of its own, so that a damaged file changes nothing. The
        // root's own entries win, as a stored name the list holds already would.
        CList loaded;
        if (!MakeSerializer()->DeserializeStruct(&stream, &loaded, CList::GetFileRootTable())) {
            QN::Log("GDB: \"%s\" is damaged; the options keep their values\n", path);
            return false;
        }
        root.TakeMissing(loaded);
        return true;
    } catch (const QN::CException& exception) {
        LogFileError("read", path, exception);
        return false;
    }
}

bool SaveFile(const CList& root, const char* path) {
    if (!path) {
        return false;
    }
    // Written beside the file and then put in its place, so a write that fails
    // halfway (a full disk) leaves the options saved before.
    const std::string temporary = std::string(path) + ".tmp";
    try {
        {
            QN::CFileStream stream;
            stream.Open(temporary.c_str(), QN::OpenMode::WriteNew);
            MakeSerializer()->SerializeStruct(&stream, &root, CList::GetFileRootTable(), 0);
        }
        if (const int error = Files::ReplaceFile(temporary.c_str(), path)) {
            QN::ThrowFileException(QN::ErrorCodeFromErrno(error), path);
        }
        return true;
    } catch (const QN::CException& exception) {
        LogFileError("write", path, exception);
        return false;
    }
}

}  // namespace GDB
