/*
 * Encodes and decodes the client list as a 2-byte header followed by 8 bytes per peer. Parse takes
 * a message only as a whole, checking each address with IsClientAddress and against those already
 * read. Write copies addresses unchecked, so its caller must supply valid, distinct ones for the
 * result to parse.
 */
#include "platform/devices/pellix/ReconnectWire.h"

#include "platform/devices/pellix/PellixAPI.h"

#include <algorithm>

namespace ReconnectWire {

namespace {

constexpr uint32_t HeaderSize = 2;
constexpr uint32_t EntrySize = 8;

uint32_t ReadU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

}  // namespace

bool IsClientAddress(uint32_t address) {
    return address != 0 && address != PellixHostAddress && address != PellixAllAddress &&
           address != PellixNoAddress && address != PellixConnectFailed;
}

bool Parse(const uint8_t* bytes, uint32_t size, std::vector<Peer>& peers) {
    peers.clear();
    if (!bytes || size < HeaderSize || bytes[0] != Version)
        return false;
    const uint32_t count = bytes[1];
    // The size must match exactly: 3 peers need 2 + 3 * 8 = 26 bytes.
    if (count > MaxPeers || size != HeaderSize + count * EntrySize)
        return false;
    // Collected aside, so a bad entry halfway leaves the caller's list empty, not half filled.
    std::vector<Peer> read;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* entry = bytes + HeaderSize + i * EntrySize;
        Peer peer;
        peer.address = ReadU32(entry);
        std::copy(entry + 4, entry + 8, peer.ip);
        const bool twice = std::any_of(read.begin(), read.end(), [&](const Peer& p) { return p.address == peer.address; });
        if (!IsClientAddress(peer.address) || twice)
            return false;
        read.push_back(peer);
    }
    peers = std::move(read);
    return true;
}

std::vector<uint8_t> Write(const std::vector<Peer>& peers) {
    // Keeps the first 32 peers in the given order, so the caller's sorting decides who is dropped.
    const size_t count = std::min<size_t>(peers.size(), MaxPeers);
    std::vector<uint8_t> out;
    out.reserve(HeaderSize + count * EntrySize);
    out.push_back(Version);
    out.push_back(uint8_t(count));
    for (size_t i = 0; i < count; ++i) {
        PutU32(out, peers[i].address);
        out.insert(out.end(), peers[i].ip, peers[i].ip + 4);
    }
    return out;
}

}  // namespace ReconnectWire
