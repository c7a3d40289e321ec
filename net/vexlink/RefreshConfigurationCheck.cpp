/*
 * Decides whether a fetched text is fit to replace the configuration file.
 * CheckRemoteConfiguration feeds the text through clConfigFile, then looks up each server index
 * from 0 to 99 and tests the hosts and ports it finds with IsHost and IsPort. It stops at the
 * first bad value and names its key in `why`. Missing keys are passed over, but at least one
 * "RouterIP" must be there.
 */
#include "net/vexlink/RefreshConfigurationCheck.h"

#include "online/ConfigFile.h"

#include <cstring>
#include <string_view>

namespace ENetworkVexlink {

namespace {

constexpr int MaxServerIndex = 99;
constexpr size_t MaxHostLength = 199;  // the readers' buffers hold 200 bytes
constexpr size_t MaxLabelLength = 63;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsLabelCharacter(char c) {
    return IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
}

// Four decimal parts of 0 to 255, each of one to three digits.
bool IsIpv4Address(std::string_view host) {
    int parts = 0;
    size_t at = 0;
    while (true) {
        size_t digits = 0;
        int value = 0;
        // Stopping at a fourth digit keeps `value` from overflowing on a long run and still lets
        // the test below refuse it: "1234" gives 4 digits.
        while (at < host.size() && IsDigit(host[at]) && digits < 4) {
            value = value * 10 + (host[at++] - '0');
            ++digits;
        }
        if (digits == 0 || digits > 3 || value > 255)
            return false;
        // The fourth part must end the text, so "1.2.3.4.5" is refused.
        if (++parts == 4)
            return at == host.size();
        if (at == host.size() || host[at++] != '.')
            return false;
    }
}

bool IsHostName(std::string_view host) {
    size_t label = 0;
    for (size_t at = 0; at <= host.size(); ++at) {
        // The end of the text closes a label as a dot does. `label` is tested for 0 first, so the
        // two look-ups stay in range: in "ab-.c" the dot is at 3, label is 3, and host[2] is the
        // "-" that refuses it.
        if (at == host.size() || host[at] == '.') {
            if (label == 0 || label > MaxLabelLength || host[at - 1] == '-' || host[at - label] == '-')
                return false;
            label = 0;
            continue;
        }
        if (!IsLabelCharacter(host[at]))
            return false;
        ++label;
    }
    return true;
}

bool IsHost(std::string_view host) {
    if (host.empty() || host.size() > MaxHostLength)
        return false;
    // Digits and dots alone are meant as an address.
    if (host.find_first_not_of("0123456789.") == std::string_view::npos)
        return IsIpv4Address(host);
    return IsHostName(host);
}

bool IsPort(std::string_view port) {
    if (port.empty())
        return true;  // the reader takes the default
    // Five digits at most, so `value` stays within 99999; leading zeros pass, "00080" being 80.
    if (port.size() > 5)
        return false;
    int value = 0;
    for (const char c : port) {
        if (!IsDigit(c))
            return false;
        value = value * 10 + (c - '0');
    }
    return value >= 1 && value <= 65535;
}

// The value of key "<prefix><index>" of "Servers"; false when it is missing.
bool FindValue(const clConfigFile& file, const char* prefix, int index, std::string& key, std::string& value) {
    key = prefix + std::to_string(index);
    char buffer[clConfigFile::MaxValueLength + 1];
    if (!file.GetString("Servers", key.c_str(), "", buffer, sizeof buffer))
        return false;
    value = buffer;
    return true;
}

// Reads the text line by line as the reader reads a file.
void Parse(std::string_view text, clConfigFile& file) {
    std::string line;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // The newline stays with its line; a last line without one is parsed too.
        end = end == std::string_view::npos ? text.size() : end + 1;
        line.assign(text.substr(start, end - start));
        file.ParseLine(line.c_str());
        start = end;
    }
}

}  // namespace

bool CheckRemoteConfiguration(const char* text, size_t size, std::string& why) {
    why.clear();
    const std::string_view view(text ? text : "", text ? size : 0);
    // Must come before Parse, which passes each line as a C string: the rest of a line after a NUL
    // would go unchecked yet be written to the file.
    if (view.find('\0') != std::string_view::npos) {
        why = "it holds a NUL byte";
        return false;
    }
    clConfigFile file(nullptr);
    Parse(view, file);
    bool router = false;
    std::string key;
    std::string value;
    for (int index = 0; index <= MaxServerIndex; ++index) {
        for (const char* prefix : {"RouterIP", "IRCIP"}) {
            if (!FindValue(file, prefix, index, key, value))
                continue;
            if (!IsHost(value)) {
                why = "\"" + key + "\" is not a host name or address";
                return false;
            }
            // An "IRCIP" is checked but does not count as a router.
            router = router || std::strcmp(prefix, "RouterIP") == 0;
        }
        for (const char* prefix : {"RouterPort", "IRCPort"}) {
            if (FindValue(file, prefix, index, key, value) && !IsPort(value)) {
                why = "\"" + key + "\" is not a port";
                return false;
            }
        }
    }
    if (!router) {
        why = "it names no router (\"RouterIP\" in [Servers])";
        return false;
    }
    return true;
}

}  // namespace ENetworkVexlink
