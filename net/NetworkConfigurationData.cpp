/*
 * Loads the session's tunable values from an XML file over built-in defaults.
 * GetNetworkConfiguration builds the single shared object on its first call and has ReadFile fill
 * it: the field table maps XML keys to members, the serializer writes into a copy, KeepInRanges
 * limits the numbers, and only then is the copy taken over. A failure to open or parse the file
 * leaves the previous values in place. A new setting needs a member, a row in the field table and
 * a line in KeepInRanges.
 */
#include "net/NetworkConfigurationData.h"

#include "core/Exception.h"
#include "core/FileSystemMgr.h"
#include "core/Log.h"
#include "core/ReleasePtr.h"
#include "core/StreamOpenMode.h"
#include "core/Stream.h"
#include "core/TypeHandler.h"
#include "core/XmlSerializer.h"
#include "net/StartUpData.h"

#include <memory>

namespace ENetworkX {

namespace {

using QN::CFieldInfo;
using T = CNetworkConfigurationData;

// The size of 4 bytes must match the member: these rows are for int32_t members, and FloatRow's
// for float ones.
CFieldInfo IntRow(const char* name, uint32_t offset) {
    return CFieldInfo::Member(name, offset, 4, &QN::IntFieldHandler);
}

CFieldInfo FloatRow(const char* name, uint32_t offset) {
    return CFieldInfo::Member(name, offset, 4, &QN::FloatFieldHandler);
}

std::unique_ptr<QN::IStream> OpenIfPresent(const char* path) {
    QN::CFileSystemMgr* files = QN::CFileSystemMgr::CreateInstance();
    // Any QN exception while opening counts as a missing file, so a file that exists but cannot be
    // opened also leaves the defaults, without a log line here.
    try {
        return files->OpenFile(path, QN::OpenMode::ReadExistingSilent);
    } catch (const QN::CException&) {
        return nullptr;
    }
}

// Holds a value read from `path` within [low, high] (the reader gives no NaN).
template <typename V>
void KeepInRange(V& value, V low, V high, const char* key, const char* path) {
    // Both ends are allowed values: a port of 65535 passes silently, while 70000 is logged and
    // becomes 65535.
    V kept = value;
    if (kept < low)
        kept = low;
    else if (kept > high)
        kept = high;
    if (kept == value)
        return;
    // The casts to double let one format serve the integer and float settings alike. The log comes
    // before the assignment because it still needs the value from the file.
    QN::Log("The network configuration \"%s\" sets %s to %g, outside %g to %g; %g is used.\n", path, key,
            double(value), double(low), double(high), double(kept));
    value = kept;
}

// The limits must have the member's exact type, because the template deduces one V from all three:
// 0.0f for a float member, 1 for an int32_t one. A plain 0 beside a float would not compile.
void KeepInRanges(T& read, const char* path) {
    KeepInRange(read.pellixGamePort, 1, 65535, "PellixGamePort", path);
    KeepInRange(read.pellixBroadcastPort, 1, 65535, "PellixBroadcastPort", path);
    KeepInRange(read.pellixBroadcastTimeOutMS, 100, 60000, "PellixBroadcastTimeOutMS", path);
    KeepInRange(read.pingUpdateFrequencyInMenu, 0.1f, 3600.0f, "PingUpdateFrequencyInMenu", path);
    KeepInRange(read.pingUpdateFrequencyInGame, 0.1f, 3600.0f, "PingUpdateFrequencyInGame", path);
    KeepInRange(read.reconnectorTimeHostWaitsForClients, 0.0f, 600.0f, "ReconnectorTimeHostWaitsForClients", path);
    KeepInRange(read.reconnectorTimeClientWaitsDefault, 0.0f, 30.0f, "ReconnectorTimeClientWaitsDefault", path);
    KeepInRange(read.reconnectorTimesClientTriesToReconnect, 1, 10, "ReconnectorTimesClientTriesToReconnect", path);
    KeepInRange(read.reconnectorTimeClientWaitsReconnectFailed, 0.0f, 30.0f,
                "ReconnectorTimeClientWaitsReconnectFailed", path);
    KeepInRange(read.defaultGameTicksPerNetTick, 1, 10, "DefaultGameTicksPerNetTick", path);
    KeepInRange(read.netSpeedMultiplier, 0.0f, 100.0f, "NetSpeedMultiplier", path);
}

}  // namespace

const CFieldInfo* CNetworkConfigurationData::GetFieldTable() {
    // Built once, on the first call, and shared from then on. The End row closes the list and must
    // stay last.
    static const CFieldInfo table[] = {
        IntRow("PellixGamePort", QN_FIELD_OFFSET(T, pellixGamePort)),
        IntRow("PellixBroadcastPort", QN_FIELD_OFFSET(T, pellixBroadcastPort)),
        IntRow("PellixBroadcastTimeOutMS", QN_FIELD_OFFSET(T, pellixBroadcastTimeOutMS)),
        FloatRow("PingUpdateFrequencyInMenu", QN_FIELD_OFFSET(T, pingUpdateFrequencyInMenu)),
        FloatRow("PingUpdateFrequencyInGame", QN_FIELD_OFFSET(T, pingUpdateFrequencyInGame)),
        FloatRow("ReconnectorTimeHostWaitsForClients", QN_FIELD_OFFSET(T, reconnectorTimeHostWaitsForClients)),
        FloatRow("ReconnectorTimeClientWaitsDefault", QN_FIELD_OFFSET(T, reconnectorTimeClientWaitsDefault)),
        IntRow("ReconnectorTimesClientTriesToReconnect", QN_FIELD_OFFSET(T, reconnectorTimesClientTriesToReconnect)),
        FloatRow("ReconnectorTimeClientWaitsReconnectFailed", QN_FIELD_OFFSET(T, reconnectorTimeClientWaitsReconnectFailed)),
        IntRow("DefaultGameTicksPerNetTick", QN_FIELD_OFFSET(T, defaultGameTicksPerNetTick)),
        FloatRow("NetSpeedMultiplier", QN_FIELD_OFFSET(T, netSpeedMultiplier)),
        CFieldInfo::End(),
    };
    return table;
}

bool CNetworkConfigurationData::ReadFile(const char* path) {
    std::unique_ptr<QN::IStream> stream = OpenIfPresent(path);
    if (!stream)
        return false;
    // Read into a copy: a file that fails half-way must not leave half its keys.
    CNetworkConfigurationData read = *this;
    QN::TReleasePtr<QN::CXmlSerializer> reader(QN::CXmlSerializer::Create(false));
    bool ok = false;
    // A thrown exception and a false result are treated the same: the partly filled copy is
    // dropped and this object stays as it was.
    try {
        ok = reader->DeserializeStruct(stream.get(), &read, GetFieldTable());
    } catch (const QN::CException&) {
        ok = false;
    }
    if (!ok) {
        QN::Log("The network configuration \"%s\" is malformed; its defaults stay.\n", path);
        return false;
    }
    // Limits are applied to the copy, so this object never holds a value from the file that is out
    // of range.
    KeepInRanges(read, path);
    *this = read;
    return true;
}

const CNetworkConfigurationData& GetNetworkConfiguration() {
    // The static is initialised once, so a later change to the file has no effect until the
    // program runs again. The start-up data must be in place before the first call, or its folder
    // is not used for the rest of the run.
    static const CNetworkConfigurationData configuration = [] {
        CNetworkConfigurationData data;
        const CStartUpData* startUp = GetStartUpData();
        const std::string folder = startUp ? startUp->GetUserDataFolder() : std::string();
        // A folder of C:\Data gives C:\Data\NetConfig.xml; without start-up data or with an empty
        // folder, the bare file name is used.
        const std::string path = folder.empty() ? std::string(CNetworkConfigurationData::FileName)
                                                : folder + "\\" + CNetworkConfigurationData::FileName;
        // The result can be ignored, since a failed read leaves data at its defaults.
        data.ReadFile(path.c_str());
        return data;
    }();
    return configuration;
}

}  // namespace ENetworkX
