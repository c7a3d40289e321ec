/*
 * Turns the weather handler, player manager and flags into three serialised streams and back, and
 * moves such streams between memory and disk. For saving, WriteGameLogicParts fills the memory
 * streams, then WriteTemporary and ReplaceWithTemporary must run in that order for each file. For
 * loading, Fetch fills a stream and rewinds it before ReadGameLogicParts parses it into new
 * objects. Path, write and replace failures travel as exceptions, while missing or damaged input
 * is logged and returned as false.
 */
#include "logic/game/GameLogicSaveFiles.h"

#include "core/BinarySerializer.h"
#include "core/Exception.h"
#include "core/FieldTable.h"
#include "core/FileReplace.h"
#include "core/FileStreamEx.h"
#include "core/Log.h"
#include "core/StreamOpenMode.h"
#include "core/ReleasePtr.h"
#include "core/TypeHandler.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/WeatherHandler.h"

#include <cstdio>

namespace GGL {

namespace {

std::string PartPath(const char* folder, const char* name) {
    // Room for 511 characters and the terminator.
    char path[512];
    const int n = std::snprintf(path, sizeof path, "%s\\%s", folder ? folder : "", name);
    // snprintf returns the length it needed, so 512 or more means the path was cut. Throwing
    // prevents a shortened path from naming another file.
    if (n < 0 || static_cast<size_t>(n) >= sizeof path)
        throw QN::CFileException(QN::CFileException::KindInvalid, name);
    return path;
}

using Serializer = QN::TReleasePtr<QN::CBinarySerializer>;

// "WeatherHandler.bin" and "GGL.bin": no object references.
Serializer PlainSerializer() {
    return Serializer(
        QN::CBinarySerializer::Create(QN::IBinarySerializer::SelfDescribing, QN::IBinarySerializer::ReferenceInline));
}

// "GGLPlayerManager.bin": the statuses are objects named by class id, written
// once each with their keys.
Serializer ReferenceWriter() {
    return Serializer(
        QN::CBinarySerializer::Create(QN::IBinarySerializer::SelfDescribing, QN::IBinarySerializer::ReferenceNumbered));
}

// The statuses own what they point to, so they are read as a tree: a valid
// file has the same bytes in both modes, and one naming an object twice fails.
Serializer ReferenceReader() {
    return Serializer(
        QN::CBinarySerializer::Create(QN::IBinarySerializer::SelfDescribing, QN::IBinarySerializer::ReferenceCopies));
}

bool Damaged(const QN::IStream& file) {
    // Returns false in every case, so callers can chain it with || to log a failure and pass it on
    // in one expression.
    const char* name = file.GetName();
    QN::Log("Load: %s is damaged\n", name ? name : "a game logic part");
    return false;
}

bool ReadPart(QN::CBinarySerializer& reader, QN::IStream& file, void* data, const QN::CFieldInfo* table) {
    return reader.DeserializeStruct(&file, data, table) || Damaged(file);
}

bool ReadPlayers(QN::IStream& file, CPlayerManager& players) {
    // The saved form is filled first and handed over afterwards, even if reading stopped midway.
    // Both results are kept in variables so that a failed read does not skip AdoptLoaded, which
    // would leave the statuses already made without an owner.
    CPlayerManager::CSaved saved;
    const bool read = ReferenceReader()->DeserializeStruct(&file, &saved, CPlayerManager::GetSaveFieldTable());
    // The manager takes, or frees, what a damaged file gave too.
    const bool adopted = players.AdoptLoaded(saved);
    return (read && adopted) || Damaged(file);
}

}  // namespace

// Both objects exist from the start, as the readers fill them through their pointers without a
// null test.
SGameLogicParts::SGameLogicParts()
    : weather(std::make_unique<CWeatherHandler>()), players(std::make_unique<CPlayerManager>()) {}

// Defined here, where both classes are complete; the header merely declares them, and unique_ptr
// needs the full type to delete.
SGameLogicParts::~SGameLogicParts() = default;

void WriteGameLogicParts(const CWeatherHandler& weather, const CPlayerManager& players, const SGameLogicFlags& flags,
                         const SGameLogicFiles& files) {
    Serializer plain = PlainSerializer();
    plain->SerializeStruct(&files.weather, &weather, CWeatherHandler::GetFieldTable(), 0);
    // The manager is not serialised directly: FillSave puts its state into the CSaved form that
    // the field table describes.
    CPlayerManager::CSaved saved;
    players.FillSave(saved);
    ReferenceWriter()->SerializeStruct(&files.players, &saved, CPlayerManager::GetSaveFieldTable(), 0);
    plain->SerializeStruct(&files.flags, &flags, SGameLogicFlags::GetFieldTable(), 0);
}

bool ReadGameLogicParts(const SGameLogicFiles& files, SGameLogicParts& parts) {
    Serializer plain = PlainSerializer();
    // && keeps the file order and stops at the first damaged part; the parts read before it stay
    // filled, so the caller must discard `parts` on false.
    return ReadPart(*plain, files.weather, parts.weather.get(), CWeatherHandler::GetFieldTable()) &&
           ReadPlayers(files.players, *parts.players) &&
           ReadPart(*plain, files.flags, &parts.flags, SGameLogicFlags::GetFieldTable());
}

const QN::CFieldInfo* SGameLogicFlags::GetFieldTable() {
    using QN::CFieldInfo;
    // Offsets and sizes refer to SGameLogicFlags, so a member added there is not saved until it
    // has a row before End.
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
    try {
        // Declared inside the try block, so the stream is destroyed before the function returns
        // and ReplaceWithTemporary can move the file.
        QN::CFileStreamEx out;
        if (!out.Open(temporary.c_str(), QN::OpenMode::WriteNew))
            throw QN::CFileException(QN::CFileException::KindSystem, temporary.c_str());
        out.Write(GetBuffer(), GetSize());
    } catch (const QN::CFileException& e) {
        // Named after the file the save is about, not its temporary.
        throw QN::CFileException(e.GetKind(), m_path.c_str());
    }
}

void CSavePartFile::ReplaceWithTemporary() const {
    // Relies on WriteTemporary having run before, with the same ".tmp" suffix.
    QN::ReplaceFile((m_path + ".tmp").c_str(), m_path.c_str());
}

bool CSavePartFile::Fetch() {
    // Without this, a second Fetch would append to the bytes of the first.
    Clear();
    QN::CFileStreamEx in;
    try {
        if (!in.Open(m_path.c_str(), QN::OpenMode::ReadExistingSilent)) {
            QN::Log("Load: %s is missing\n", m_path.c_str());
            return false;
        }
    } catch (const QN::CException&) {
        // An exception while opening becomes an ordinary false here, with a message different from
        // that of a missing file.
        QN::Log("Load: %s cannot be opened\n", m_path.c_str());
        return false;
    }
    // Checked before the bytes are taken into memory. The limit is 64 * 1048576 = 67108864 bytes,
    // and a file of exactly that size still passes.
    if (in.GetSize() > MaxSize) {
        QN::Log("Load: %s is larger than a saved part can be\n", m_path.c_str());
        return false;
    }
    AppendFromStream(in, in.GetSize());
    // Rewinds, so that deserialising starts at the first byte instead of after the appended data.
    SetPosition(0);
    // A short read shows up as a difference in size and is refused before parsing.
    if (GetSize() != in.GetSize()) {
        QN::Log("Load: %s could not be read whole\n", m_path.c_str());
        return false;
    }
    return true;
}

}  // namespace GGL
