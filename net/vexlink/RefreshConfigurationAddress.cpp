/*
 * Builds the address to fetch from a format and two texts, encoding the texts first so that
 * nothing in them can add a "/", "?" or "%s" of its own.
 */
#include "net/vexlink/RefreshConfigurationAddress.h"

namespace ENetworkVexlink {

namespace {

bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

}  // namespace

std::string PercentEncode(const std::string& text) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size());
    for (const char c : text) {
        // A plain char may be negative, and the shift below needs 0 to 255 to stay inside
        // `digits`: a space, 0x20, gives digits 2 and 0, so "%20".
        const auto byte = static_cast<unsigned char>(c);
        if (IsUnreserved(byte)) {
            encoded += c;
            continue;
        }
        encoded += '%';
        encoded += digits[byte >> 4];
        encoded += digits[byte & 15];
    }
    return encoded;
}

bool FormatConnectAddress(const std::string& format, const std::string& account, const std::string& game,
                          std::string& address) {
    // Only the two text arguments printf would take are filled; any other
    // conversion would read what was never passed.
    const std::string arguments[2] = {PercentEncode(account), PercentEncode(game)};
    address.clear();
    int used = 0;
    for (size_t at = 0; at < format.size(); ++at) {
        if (format[at] != '%') {
            address += format[at];
            continue;
        }
        // Also refuses "%%" and a lone "%" at the end. The end is tested first, before the next
        // character is read.
        if (at + 1 == format.size() || format[at + 1] != 's' || used == 2) {
            address.clear();
            return false;
        }
        address += arguments[used++];
        ++at;
    }
    if (address.size() > MaxConfigurationAddress) {
        address.clear();
        return false;
    }
    return true;
}

}  // namespace ENetworkVexlink
