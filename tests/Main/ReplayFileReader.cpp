/*
 * Loads a replay file into a map description and a list of owned events, writes such contents
 * back, and gathers the checksums from the list. Reading finds the form from the header and
 * continues with the events from the same stream, so the header must come first in both
 * directions.
 */
#include "Main/ReplayFileReader.h"

#include "Main/GameModes/GameModeEvents.h"
#include "Main/Replay/ReplayEvents.h"
#include "Main/Replay/ReplayFiles.h"
#include "Main/Replay/ReplayForm.h"
#include "Main/Replay/ReplayStream.h"
#include "core/BinarySerializer.h"
#include "core/FileStream.h"
#include "core/MemoryStream.h"
#include "core/ReleasePtr.h"
#include "core/StreamOpenMode.h"
#include "logic/interfaces/EventValue.h"

#include <climits>
#include <optional>

namespace QNTest {

namespace {

// The form decides only the reference mode, and reading and writing share this choice.
QN::TReleasePtr<QN::CBinarySerializer> MakeSerializer(ECore::EReplayForm form) {
    return QN::TReleasePtr<QN::CBinarySerializer>(
        QN::CBinarySerializer::Create(QN::IBinarySerializer::SelfDescribing, ECore::ReferenceModeOf(form)));
}

}  // namespace

bool ReadReplayFile(const std::filesystem::path& path, CReplayContents& contents) {
    QN::CFileStream file;
    if (!file.Open(path.string().c_str(), QN::OpenMode::ReadExistingSilent))
        return false;
    QN::CMemoryStream stream;
    stream.AppendFromStream(file, file.GetSize());
    stream.SetPosition(0);
    GK3VTools::CMapDataHeader header;
    const std::optional<ECore::EReplayForm> form = ECore::ReadHeaderInEitherForm(stream, header);
    if (!form)
        return false;
    // Set only once the header has been read, so a failed read leaves contents untouched. Events
    // are appended below, so contents should start out empty.
    contents.map = header.GetMap();
    auto serializer = MakeSerializer(*form);
    ECore::CReplayReader reader(&stream, serializer.get());
    // The largest int as limit keeps the reader from stopping at a turn; a null pointer ends the
    // loop.
    while (std::unique_ptr<QN::CEvent> event = reader.ReadUpTo(INT_MAX))
        contents.objects.push_back(std::move(event));
    return true;
}

void WriteReplayFile(const std::filesystem::path& path, const CReplayContents& contents, ECore::EReplayForm form) {
    QN::CFileStream file;
    file.Open(path.string().c_str(), QN::OpenMode::WriteNew);
    auto serializer = MakeSerializer(form);
    GK3VTools::CMapDataHeader header(contents.map);
    header.WriteHeader(&file, serializer.get());
    ECore::CReplayWriter writer(&file, serializer.get());
    for (const auto& event : contents.objects)
        writer.Write(*event);
}

std::map<int32_t, int32_t> ReplayChecksums(const CReplayContents& contents) {
    std::map<int32_t, int32_t> checksums;
    // Checksums ahead of the first turn marker are filed under -1.
    int32_t turn = -1;
    for (const auto& event : contents.objects) {
        // A marker sets the turn for the checksums after it: marker 10 followed by checksum 1234
        // gives checksums[10] = 1234, and a second one under that marker replaces it. The class
        // check beside the event id is what makes the cast valid.
        if (const ECore::CECoreEventInteger* marker = ECore::AsTurnMarker(*event))
            turn = marker->GetValue();
        else if (event->GetEventType() == Framework::EventIdCheckSum &&
                 event->GetClassIdentifier() == EGL::CEventValueInt::ClassId)
            checksums[turn] = static_cast<const EGL::CEventValueInt&>(*event).GetValue();
    }
    return checksums;
}

}  // namespace QNTest
