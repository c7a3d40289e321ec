/*
 * Fetches a new "config.ini" over HTTPS and swaps it in only after it passed the checks.
 * RefreshConfiguration finds the target path and the address first, then fetches, checks the
 * answer and hands its body to ReplaceConfigFile. A failure on the way returns false and leaves
 * the old file in place. The helpers log their own refusals, so RefreshConfiguration itself logs
 * only a failed fetch or check and the final success.
 */
#include "net/vexlink/RefreshConfiguration.h"

#include "core/Log.h"
#include "core/Registry.h"
#include "net/vexlink/ApplicationInfo.h"
#include "net/vexlink/RefreshConfigurationAddress.h"
#include "net/vexlink/RefreshConfigurationCheck.h"
#include "platform/os/files/File.h"
#include "platform/os/files/OpenMode.h"
#include "platform/os/wininet/HttpGet.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace ENetworkVexlink {

namespace {

constexpr const char* ServiceKey = "SOFTWARE\\Z7Izavur\\Game Service";
constexpr size_t MaxSettingLength = 500;
constexpr uint32_t MaxAnswerBytes = 65536;

// A text setting of the online service; false when missing, empty or too long
// (logged: a cut address would fetch from somewhere else).
bool ReadSetting(const char* name, std::string& value) {
    // The two extra bytes take the NUL and one character past the limit, so a value of 501
    // characters still fits and the length check below can refuse it.
    char buffer[MaxSettingLength + 2];
    if (!QN::ReadRegistryString(QN::RegistryLocalMachine, ServiceKey, nullptr, name, buffer, sizeof buffer) ||
        !buffer[0])
        return false;
    if (std::strlen(buffer) > MaxSettingLength) {
        QN::Log("The online setting \"%s\" is longer than %zu bytes; it is not used.\n", name, MaxSettingLength);
        return false;
    }
    value = buffer;
    return true;
}

// The address to fetch; false when there is none or it is refused (logged).
bool ConfigurationAddress(const char* accountName, const std::string& gameName, std::string& address) {
    std::string format;
    // A "ConnectURL" that cannot be filled ends the attempt; "DefaultConfigURL" is tried only when
    // ReadSetting gives no "ConnectURL", which includes one that is too long.
    if (ReadSetting("ConnectURL", format)) {
        if (!FormatConnectAddress(format, accountName ? accountName : "", gameName, address)) {
            QN::Log("The online configuration is not fetched: \"ConnectURL\" may hold two \"%%s\" and no other "
                    "\"%%\", and its address at most %zu bytes.\n",
                    MaxConfigurationAddress);
            return false;
        }
    } else if (!ReadSetting("DefaultConfigURL", address)) {
        return false;
    }
    // Checked on the finished address, so it covers both settings.
    if (!WinInet::IsHttpsAddress(address)) {
        QN::Log("The online configuration is not fetched from \"%s\": only https:// addresses are asked.\n",
                address.c_str());
        return false;
    }
    return true;
}

std::string ConfigFilePath(const CApplicationInfo& info) {
    std::string path = info.GetConfigFolder();
    if (path.empty())
        return path;
    if (path.back() != '\\' && path.back() != '/')
        path += '\\';
    return path + "config.ini";
}

// Writes the text beside the file and renames it over the file, so a failed
// write leaves the old file whole.
bool ReplaceConfigFile(const std::string& path, const std::string& text) {
    const std::string temporary = path + ".tmp";
    int error = 0;
    const Files::Handle file =
        Files::Open(temporary.c_str(), Files::OpenMode::CreateAlways | Files::OpenMode::Write, error);
    if (file == Files::InvalidHandle) {
        QN::Log("\"%s\" could not be written (error %d); the old \"config.ini\" stays.\n", temporary.c_str(), error);
        return false;
    }
    error = Files::Write(file, text.data(), static_cast<uint32_t>(text.size()));
    // Closed before the file is renamed or removed, after a failed write as well as a good one.
    Files::Close(file);
    if (!error)
        error = Files::ReplaceFile(temporary.c_str(), path.c_str());
    if (error) {
        // Drops the half-written or unused temporary file. std::remove does not go through Files,
        // so it gets the resolved path.
        std::remove(Files::ResolvePath(temporary.c_str()).c_str());
        QN::Log("\"%s\" could not be replaced (error %d); the old file stays.\n", path.c_str(), error);
        return false;
    }
    return true;
}

}  // namespace

bool RefreshConfiguration(const char* accountName) {
    const CApplicationInfo* info = GetApplicationInfo();
    if (!info)
        return false;
    const std::string path = ConfigFilePath(*info);
    std::string address;
    if (path.empty() || !ConfigurationAddress(accountName, info->GetGameName(), address))
        return false;

    WinInet::HttpRequest request;
    request.url = address;
    request.userAgent = info->GetGameName() + "/" + info->GetVersion();
    request.maxBodyBytes = MaxAnswerBytes;
    uint32_t timeout = 0;
    // A missing or zero timeout leaves the request's own default in place.
    if (QN::ReadRegistryDword(QN::RegistryLocalMachine, ServiceKey, nullptr, "ConfigTimeout", timeout) && timeout)
        request.timeoutMs = timeout;
    // The result is not needed: without the setting ReadSetting leaves authorityFile as it was.
    ReadSetting("ConfigAuthorityFile", request.authorityFile);

    const WinInet::HttpAnswer answer = WinInet::HttpGet(request);
    std::string why;
    // An empty `why` means success from here on, so each refusal must put text in it. The checks
    // run in order: the body is looked at only when an answer came and its status is 200.
    if (!answer.received)
        why = answer.error;
    else if (answer.status != 200)
        why = "the server answered " + std::to_string(answer.status);
    else if (!CheckRemoteConfiguration(answer.body.data(), answer.body.size(), why))
        why = "the answer is refused: " + why;
    if (!why.empty()) {
        QN::Log("The online configuration was not fetched from \"%s\": %s. The old \"config.ini\" stays.\n",
                address.c_str(), why.c_str());
        return false;
    }
    if (!ReplaceConfigFile(path, answer.body))
        return false;
    QN::Log("The online configuration was fetched from \"%s\" (%zu bytes).\n", address.c_str(), answer.body.size());
    return true;
}

}  // namespace ENetworkVexlink
