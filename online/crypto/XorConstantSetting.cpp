/*
 * Looks up the scramble constant in the registry; a missing or non-DWORD value gives the default,
 * and 0x1234 gives 0x34.
 */
#include "online/crypto/XorConstantSetting.h"

#include "platform/os/win32/Registry.h"

namespace OnlineSettings {

uint8_t XorConstant() {
    Win32::RegistryValue value;
    if (Win32::ReadRegistryValue(Win32::RegistryHive::LocalMachine, kServiceKey, kXorConstantValue, value) &&
        value.type == Win32::REG_DWORD)
        return static_cast<uint8_t>(value.dword);
    return kDefaultXorConstant;
}

}  // namespace OnlineSettings
