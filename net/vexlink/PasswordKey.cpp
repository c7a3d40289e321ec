/*
 * Keeps the 128-bit key in a file of its own and hands it out as four 32-bit words. GetPasswordKey
 * tries to read the file first, makes it only when it is missing, and then reads it back, so the
 * key in use is the one on disk. The byte buffers of a successful pass are wiped on the way out.
 */
#include "net/vexlink/PasswordKey.h"

#include "core/Log.h"
#include "net/vexlink/Password.h"
#include "platform/os/files/File.h"
#include "platform/os/files/OpenMode.h"
#include "platform/os/win32/Registry.h"
#include "platform/os/win32/SystemInfo.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace ENetworkVexlink {

namespace {

constexpr uint32_t KeySize = 16;

// Reads the whole key file: 0 and the 16 bytes, or the errno value (EINVAL for a wrong size).
int ReadKeyFile(const std::string& path, uint8_t (&bytes)[KeySize]) {
    int error = 0;
    const Files::Handle handle = Files::Open(path.c_str(), Files::OpenMode::ReadExisting, error);
    if (handle == Files::InvalidHandle)
        return error ? error : ENOENT;
    // One byte more than the key, so a longer file shows itself: it gives 17 bytes instead of 16
    // and ends as EINVAL.
    uint8_t buffer[KeySize + 1] = {};
    uint32_t done = 0;
    error = Files::Read(handle, buffer, sizeof buffer, done);
    Files::Close(handle);
    if (error == 0 && done != KeySize)
        error = EINVAL;
    if (error == 0)
        std::memcpy(bytes, buffer, KeySize);
    WipeBytes(buffer, sizeof buffer);
    return error;
}

// Makes the key file with fresh random bits; 0 also when another run made it meanwhile.
int CreateKeyFile(const std::string& path) {
    uint8_t bytes[KeySize];
    if (!Win32::GetRandomBytes(bytes, sizeof bytes))
        return EIO;
    const int error = Files::CreatePrivateFile(path.c_str(), bytes, sizeof bytes);
    WipeBytes(bytes, sizeof bytes);
    return error == EEXIST ? 0 : error;
}

}  // namespace

std::string GetPasswordKeyPath() {
    const std::string folder = Win32::RegistryFolder();
    return folder.empty() ? folder : folder + "/VexlinkPasswordKey.bin";
}

bool GetPasswordKey(QN::ScrambleKey& key) {
    const std::string path = GetPasswordKeyPath();
    if (path.empty()) {
        QN::Log("The online password cannot be kept: there is no configuration folder.\n");
        return false;
    }
    uint8_t bytes[KeySize];
    int error = ReadKeyFile(path, bytes);
    if (error == ENOENT) {
        error = CreateKeyFile(path);
        // Read back rather than taken from CreateKeyFile: when another run made the file first,
        // its key is the one that counts.
        if (error == 0)
            error = ReadKeyFile(path, bytes);
    }
    if (error != 0) {
        QN::Log("The online password's key \"%s\" cannot be used: %s.\n", path.c_str(),
                error == EINVAL ? "it does not hold 16 bytes" : std::strerror(error));
        return false;
    }
    // Byte 0 is the lowest: 01 02 03 04 gives 0x04030201. The casts come before the shifts because
    // a byte of 0x80 or more shifted by 24 would overflow a signed int.
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = uint32_t(bytes[4 * i]) | uint32_t(bytes[4 * i + 1]) << 8 | uint32_t(bytes[4 * i + 2]) << 16 |
                 uint32_t(bytes[4 * i + 3]) << 24;
    WipeBytes(bytes, sizeof bytes);
    return true;
}

}  // namespace ENetworkVexlink
