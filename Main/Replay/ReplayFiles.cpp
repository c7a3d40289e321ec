/*
 * Names, finds, loads and prunes replay files, and owns the one replay system. A name passes
 * through ResolveReplayPath before ReadReplayHeader loads it into the manager of the given index,
 * so CreateReplaySystem must have run by then.
 */
#include "Main/Replay/ReplayFiles.h"

#include "Main/UserFolders.h"
#include "core/BinarySerializer.h"
#include "core/Exception.h"
#include "core/Log.h"
#include "platform/os/files/File.h"
#include "platform/os/win32/SystemInfo.h"

#include <cstdio>
#include <memory>
#include <set>

namespace GK3VTools {

namespace {

std::unique_ptr<ECore::CReplaySystem> s_replaySystem;

bool FileExists(const std::string& path) {
    Files::EntryInfo info;
    return Files::GetInfo(path.c_str(), info);
}

}  // namespace

void CMapDataHeader::WriteHeader(QN::IStream* stream, QN::IBinarySerializer* serializer) {
    serializer->SerializeStruct(stream, &m_map, CMapData::GetFieldTable(), 0);
}

bool CMapDataHeader::ReadHeader(QN::IStream* stream, QN::IBinarySerializer* serializer) {
    // Read into a local, so m_map keeps its old value when the read fails.
    CMapData map;
    if (!serializer->DeserializeStruct(stream, &map, CMapData::GetFieldTable()))
        return false;
    m_map = map;
    return true;
}

const char* GetReplayExtension(bool gui) {
    return gui ? "grp" : "rpl";
}

std::string MakeReplayFileName(const std::string& replayFolder, bool gui) {
    const Win32::SYSTEMTIME now = Win32::GetLocalTime();
    return MakeReplayFileName(replayFolder, gui,
                              CReplayTime{now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond});
}

std::string MakeReplayFileName(const std::string& replayFolder, bool gui, const CReplayTime& time) {
    // Remembers full paths for the whole run, since a name may be given out again before its file
    // exists on disk.
    static std::set<std::string> issued;
    char stem[64];
    // Zero padding gives the parts a fixed width (month 3 becomes "03"), so names sort by time.
    std::snprintf(stem, sizeof stem, "Replay_%.4d-%.2d-%.2d_%.2d-%.2d-%.2d", time.year, time.month, time.day,
                  time.hour, time.minute, time.second);
    const std::string base = replayFolder + "\\" + stem;
    const std::string extension = std::string(".") + GetReplayExtension(gui);
    std::string name = base + extension;
    // The plain name counts as the first, so the counter starts at 2. If "R.rpl" and "R_2.rpl" are
    // taken, the result is "R_3.rpl". The extension is part of the key, so a game and a GUI replay
    // of the same second do not collide.
    for (int counter = 2; issued.count(name) || FileExists(name); ++counter)
        name = base + "_" + std::to_string(counter) + extension;
    issued.insert(name);
    return name;
}

std::string ResolveReplayPath(const std::string& name, const std::string& replayFolder) {
    // A path of 259 characters is returned whole and one of 260 gives an empty string, which
    // ReadReplayHeader treats as unreadable.
    if (name.find_first_of("\\/") != std::string::npos)
        return name.size() <= 259 ? name : std::string();
    return replayFolder + "\\" + name.substr(0, 1000);
}

bool ReadReplayHeader(const std::string& name, ECore::IReplayStreamExtension& header,
                      const std::string& replayFolder, int32_t managerIndex) {
    ECore::IReplaySystem* system = ECore::GetReplaySystem();
    ECore::IReplayMgr* manager = system ? system->GetReplayManager(managerIndex) : nullptr;
    const std::string path = ResolveReplayPath(name, replayFolder);
    if (!manager || path.empty()) {
        QN::Log("The replay \"%s\" cannot be read.\n", name.c_str());
        return false;
    }
    try {
        return manager->LoadReplay(path.c_str(), &header);
    } catch (const QN::CException& exception) {
        // Starts as an empty string, so the log line has valid text even if nothing is written to
        // it.
        char message[512] = "";
        exception.GetMessage(message, sizeof message);
        QN::Log("The replay \"%s\" cannot be read: %s\n", path.c_str(), message);
        return false;
    }
}

void CreateReplaySystem() {
    s_replaySystem = std::make_unique<ECore::CReplaySystem>();
    // The indices are fixed by their users: CGameReplays asks for manager 0, CGUIReplaySystem for
    // manager 1.
    s_replaySystem->CreateReplayManager(0, 0);
    s_replaySystem->CreateReplayManager(1, 0);
}

void DestroyReplaySystem() {
    s_replaySystem.reset();
}

void PruneReplays(const std::string& replayFolder) {
    // Each extension is pruned on its own, so many GUI replays cannot push out game replays. The
    // strings must match GetReplayExtension.
    for (const char* extension : {"rpl", "grp"})
        DeleteOldFiles((std::string("*.") + extension).c_str(), 9, replayFolder.c_str());
}

}  // namespace GK3VTools
