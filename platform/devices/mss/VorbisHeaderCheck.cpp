/*
 * Decides whether an Ogg Vorbis file's headers decode, by running them through libogg and
 * libvorbis without decoding any sound. Bytes are read in pieces and handed down as pages, then as
 * packets; the answer stays pending until a packet settles it, and pending asks for more bytes. A
 * file that shows itself as another format or codec passes unchecked.
 */
#include "platform/devices/mss/VorbisHeaderCheck.h"

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <cstring>

namespace Mss {

namespace {

constexpr long ReadSize = 4096;
constexpr int HeaderCount = 3;

// The Ogg and Vorbis decoding state of one check, freed on every way out.
class CHeaderReader {
public:
    CHeaderReader() {
        ogg_sync_init(&m_sync);
        vorbis_info_init(&m_info);
        vorbis_comment_init(&m_comment);
    }
    ~CHeaderReader() {
        vorbis_comment_clear(&m_comment);
        vorbis_info_clear(&m_info);
        // The stream state is set up only when the first page arrives, so before that there is
        // nothing to free.
        if (m_streamStarted) {
            ogg_stream_clear(&m_stream);
        }
        ogg_sync_clear(&m_sync);
    }
    // The states own heap memory, so a copy would free it twice.
    CHeaderReader(const CHeaderReader&) = delete;
    CHeaderReader& operator=(const CHeaderReader&) = delete;

    bool Check(const ReadFunction& read);

private:
    enum class Verdict { Pending, Intact, Broken };

    Verdict TakePages();
    Verdict TakePage();
    Verdict TakePacket(ogg_packet& packet);

    ogg_sync_state m_sync{};
    ogg_stream_state m_stream{};
    vorbis_info m_info{};
    vorbis_comment m_comment{};
    bool m_streamStarted = false;
    int m_headers = 0;
};

bool IsVorbisIdentification(const ogg_packet& packet) {
    return packet.bytes >= 7 && packet.packet[0] == 1 && std::memcmp(packet.packet + 1, "vorbis", 6) == 0;
}

bool CHeaderReader::Check(const ReadFunction& read) {
    bool first = true;
    for (;;) {
        char* buffer = ogg_sync_buffer(&m_sync, ReadSize);
        const long got = buffer != nullptr ? read(buffer, ReadSize) : 0;
        if (first) {
            // Runs on the first piece alone; fewer than four bytes, or no buffer at all, count as
            // not Ogg before the compare touches them.
            if (got < 4 || std::memcmp(buffer, "OggS", 4) != 0) {
                return true;  // not Ogg: the library's own business
            }
            first = false;
        }
        if (got > 0) {
            ogg_sync_wrote(&m_sync, got);
        }
        const Verdict verdict = TakePages();
        if (verdict != Verdict::Pending) {
            return verdict == Verdict::Intact;
        }
        if (got <= 0) {
            return false;  // the headers break off
        }
    }
}

// The whole pages read so far; bytes that are no page (a damaged one) are skipped.
CHeaderReader::Verdict CHeaderReader::TakePages() {
    ogg_page page;
    for (int result = ogg_sync_pageout(&m_sync, &page); result != 0; result = ogg_sync_pageout(&m_sync, &page)) {
        if (result < 0) {
            continue;
        }
        // The first whole page picks the stream that is checked, by its serial number.
        if (!m_streamStarted) {
            ogg_stream_init(&m_stream, ogg_page_serialno(&page));
            m_streamStarted = true;
        }
        // Pages of other streams are skipped, as the library does.
        if (ogg_stream_pagein(&m_stream, &page) != 0) {
            continue;
        }
        const Verdict verdict = TakePage();
        if (verdict != Verdict::Pending) {
            return verdict;
        }
    }
    return Verdict::Pending;
}

// The header packets the page completes.
CHeaderReader::Verdict CHeaderReader::TakePage() {
    ogg_packet packet;
    for (;;) {
        const int result = ogg_stream_packetout(&m_stream, &packet);
        // The packet goes on in a later page, as a long setup header often does.
        if (result == 0) {
            return Verdict::Pending;
        }
        if (result < 0) {
            return Verdict::Broken;  // a gap inside the headers
        }
        const Verdict verdict = TakePacket(packet);
        if (verdict != Verdict::Pending) {
            return verdict;
        }
    }
}

CHeaderReader::Verdict CHeaderReader::TakePacket(ogg_packet& packet) {
    if (m_headers == 0 && !IsVorbisIdentification(packet)) {
        return Verdict::Intact;  // another codec inside Ogg
    }
    // libvorbis wants the packets in the order identification, comment, setup, and builds on what
    // the earlier ones left in m_info, so a header out of place is broken too.
    if (vorbis_synthesis_headerin(&m_info, &m_comment, &packet) != 0) {
        return Verdict::Broken;
    }
    return ++m_headers == HeaderCount ? Verdict::Intact : Verdict::Pending;
}

}  // namespace

bool VorbisHeadersIntact(const ReadFunction& read) {
    CHeaderReader reader;
    return reader.Check(read);
}

}  // namespace Mss
