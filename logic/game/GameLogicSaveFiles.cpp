#include "logic/game/GameLogicSaveFiles.h"

#include "core/Exception.h"
#include "core/FieldTable.h"
#include "core/FileReplace.h"
#include "core/FileStreamEx.h"
#include "core/Log.h"
#include "core/StreamOpenMode.h"
#include "core/TypeHandler.h"

#include <cstdio>

namespace GGL {

namespace {

std::string PartPath(const char* folder, const char* name) {
    char path[512];
    const int n = std::snprintf(path, sizeof path, "%s\\%s", folder ? folder : "", name);
    if (n < 0 || static_cast<size_t>(n) >= sizeof path)
        throw QN::CFileException(QN::CFileException::KindInvalid, name);
    return path;
}

}  // namespace

const QN::CFieldInfo* SGameLogicFlags::GetFieldTable() {
    using QN::CFieldInfo;
    static const CFieldInfo table[] = {
        CFieldInfo::Member("GlobalInvulnerability", QN_FIELD_OFFSET(SGameLogicFlags, globalInvulnerability), 1,
                           &QN::BoolFieldHandler),
        CFieldInfo::Member("AreWeatherMachineEffectsActive",
                           QN_FIELD_OFFSET(SGameLogicFlags, weatherMachineEffectsActive), 1, &QN::BoolFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

CSavePartFile::CSavePartFile(const char* folder, const char* name) : m_path(PartPath(folder, name)) {}

void CSavePartFile::WriteTemporary() const {
    const std::string temporary = m_path + ".tmp";
    QN::CFileStreamEx out;
    if (!out.Open(temporary.c_str(), QN::OpenMode::WriteNew))
        throw QN::CFileException(QN::CFileException::KindSystem, m_path.c_str());
    out.Write(GetBuffer(), GetSize());
}

void CSavePartFile::ReplaceWithTemporary() const {
    QN::ReplaceFile((m_path + ".tmp").c_str(), m_path.c_str());
}

bool CSavePartFile::Fetch() {
    Clear();
    QN::CFileStreamEx in;
    try {
        if (!in.Open(m_path.c_str(), QN::OpenMode::ReadExistingSilent)) {
            QN::Log("Load: %s is missing\n", m_path.c_str());
            return false;
        }
    } catch (const QN::CException&) {
        QN::Log("Load: %s cannot be opened\n", m_path.c_str());
        return false;
    }
    if (in.GetSize() > MaxSize) {
        QN::Log("Load: %s is larger than a saved part can be\n", m_path.c_str());
        return false;
    }
    AppendFromStream(in, in.GetSize());
    SetPosition(0);
    if (GetSize() != in.GetSize()) {
        QN::Log("Load: %s could not be read whole\n", m_path.c_str());
        return false;
    }
    return true;
}

}  // namespace GGL
