/*
 * Parses, resolves and classifies IPv4 addresses, and picks a local interface address by whether
 * it lies in a reserved network. Addresses travel in network byte order and are turned to host
 * order only for masking and printing. The reserved table is parsed from text during static
 * initialization, so lookups in it rely on that having run.
 */
#include "online/NetUtils.h"

#include <bit>
#include <cstdio>

namespace {

uint32_t HostOrder(uint32_t networkOrder) {
    if constexpr (std::endian::native == std::endian::little)
        return __builtin_bswap32(networkOrder);
    else
        return networkOrder;
}

struct ReservedText {
    const char* network;
    uint32_t prefixLength;
};

constexpr ReservedText kReservedTexts[kReservedNetworkCount] = {
    {"0.0.0.0", 7},      {"2.0.0.0", 8},      {"5.0.0.0", 8},       {"10.0.0.0", 8},     {"23.0.0.0", 8},
    {"27.0.0.0", 8},     {"31.0.0.0", 8},     {"69.0.0.0", 8},      {"70.0.0.0", 7},     {"72.0.0.0", 5},
    {"82.0.0.0", 7},     {"84.0.0.0", 6},     {"88.0.0.0", 5},      {"96.0.0.0", 3},     {"127.0.0.0", 8},
    {"128.0.0.0", 16},   {"128.66.0.0", 16},  {"169.254.0.0", 16},  {"172.16.0.0", 12},  {"191.255.0.0", 16},
    {"192.0.0.0", 19},   {"192.0.48.0", 20},  {"192.0.64.0", 18},   {"192.0.128.0", 17}, {"192.168.0.0", 16},
    {"197.0.0.0", 8},    {"201.0.0.0", 8},    {"204.152.64.0", 23}, {"224.0.0.0", 3},
};

struct ReservedTable {
    clReservedNetwork entries[kReservedNetworkCount];
    ReservedTable() {
        for (int i = 0; i < kReservedNetworkCount; ++i)
            entries[i] = {ParseAddress(kReservedTexts[i].network), kReservedTexts[i].prefixLength};
    }
};

const ReservedTable g_reserved;

void WriteDotted(char* out, uint32_t networkOrder) {
    uint32_t host = HostOrder(networkOrder);
    std::snprintf(out, 16, "%d.%d.%d.%d", static_cast<int>(host >> 24), static_cast<int>((host >> 16) & 0xFF),
                  static_cast<int>((host >> 8) & 0xFF), static_cast<int>(host & 0xFF));
}

}  // namespace

uint32_t ParseAddress(const char* text) {
    uint32_t address = Winsock::InetAddr(text);
    return address == 0xFFFFFFFFu ? 0 : address;
}

bool ResolveHost(const char* text, uint32_t& address) {
    uint32_t found = 0;
    // A lookup that answers all bits set found nothing usable.
    if (Winsock::LookupHost(text, found) && found != 0xFFFFFFFFu) {
        address = found;
        return true;
    }
    // Falls back to reading the text as a dotted address; on failure `address` is left at all bits
    // set.
    address = Winsock::InetAddr(text);
    return address != 0xFFFFFFFFu;
}

bool InNetwork(uint32_t address, uint32_t network, uint32_t prefixLength) {
    if (prefixLength == 0)
        return true;
    if (prefixLength > 32)
        prefixLength = 32;
    const uint32_t mask = prefixLength == 32 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> prefixLength);
    return (HostOrder(address) & mask) == (HostOrder(network) & mask);
}

const clReservedNetwork* ReservedNetworks() {
    return g_reserved.entries;
}

bool InReservedNetwork(uint32_t address) {
    for (const clReservedNetwork& entry : g_reserved.entries)
        if (InNetwork(address, entry.network, entry.prefixLength))
            return true;
    return false;
}

bool FindLocalAddress(char* address, char* netmask, int mode, int skip) {
    std::vector<Winsock::NetInterface> interfaces;
    if (!Winsock::InterfaceList(interfaces))
        return false;
    return FindLocalAddress(address, netmask, mode, skip, interfaces);
}

bool FindLocalAddress(char* address, char* netmask, int mode, int skip,
                      const std::vector<Winsock::NetInterface>& interfaces) {
    const uint32_t loopback = ParseAddress("127.0.0.1");
    for (const Winsock::NetInterface& entry : interfaces) {
        if (entry.address == loopback || entry.address == 0)
            continue;
        const bool reserved = InReservedNetwork(entry.address);
        // Mode 0 wants a reserved address, mode 1 one outside the reserved networks, and other
        // modes accept both.
        const bool qualifies = mode == 0 ? reserved : mode == 1 ? !reserved : true;
        if (!qualifies)
            continue;
        // Only qualifying interfaces use up `skip`, so a skip of 1 gives the second match; zero or
        // less gives the first.
        if (skip-- > 0)
            continue;
        WriteDotted(address, entry.address);
        WriteDotted(netmask, entry.netmask);
        return true;
    }
    return false;
}
