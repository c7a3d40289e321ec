#include "Main/Replay/ReplayForm.h"

#include "Main/Replay/ReplaySystem.h"
#include "core/BinarySerializer.h"
#include "core/Exception.h"
#include "core/ReleasePtr.h"
#include "core/Stream.h"

#include <algorithm>
#include <vector>

namespace ECore {

namespace {

using Serializer = QN::CBinarySerializer;

// A segment's type definitions ahead of its root are small; a peek looks no further.
constexpr uint32_t PeekLimit = 4096;

// Reads little-endian words from bytes; `ok` turns false at the first read past the end.
class CByteReader {
public:
    explicit CByteReader(const std::vector<uint8_t>& bytes) : m_bytes(bytes) {}

    bool Ok() const { return m_ok; }
    uint8_t U8() { return Take(1) ? m_bytes[m_at - 1] : 0; }
    uint16_t U16() {
        if (!Take(2))
            return 0;
        return static_cast<uint16_t>(m_bytes[m_at - 2] | m_bytes[m_at - 1] << 8);
    }
    void Skip(size_t count) { Take(count); }
    // Skips a zero-ended name; false at the table's end (FF FF) instead.
    bool Name() {
        if (m_at + 1 < m_bytes.size() && m_bytes[m_at] == 0xFF && m_bytes[m_at + 1] == 0xFF) {
            m_at += 2;
            return false;
        }
        while (m_ok && U8() != 0) {
        }
        return m_ok;
    }

private:
    bool Take(size_t count) {
        if (!m_ok || m_bytes.size() - m_at < count)
            m_ok = false;
        else
            m_at += count;
        return m_ok;
    }

    const std::vector<uint8_t>& m_bytes;
    size_t m_at = 0;
    bool m_ok = true;
};

// Skips a stored member table: {name, kind, offset, size, has list, has sub-table, manager} entries up to FF FF.
void SkipMemberTable(CByteReader& in, uint32_t depth) {
    if (depth > Serializer::MaxDepth) {
        in.Skip(SIZE_MAX);
        return;
    }
    while (in.Ok() && in.Name()) {
        const uint8_t kind = in.U8();
        in.Skip(4 + 4 + 1 + 1 + 2);
        if (kind == QN::FieldKindEmbedded)
            SkipMemberTable(in, depth + 1);
    }
}

// Skips an ID-name table: {name, u32 id} entries up to FF FF, zero bytes before a name skipped.
void SkipIDTable(CByteReader& in) {
    for (;;) {
        uint8_t byte = in.U8();
        while (in.Ok() && byte == 0)
            byte = in.U8();
        if (!in.Ok())
            return;
        if (byte == 0xFF) {
            const uint8_t next = in.U8();
            if (next == 0xFF)
                return;
            byte = next;
        }
        while (in.Ok() && byte != 0)
            byte = in.U8();
        in.Skip(4);
    }
}

// The u16 after the segment's root type number; empty when the records cannot be followed to it.
std::optional<uint16_t> WordAfterRoot(const std::vector<uint8_t>& bytes) {
    CByteReader in(bytes);
    while (in.Ok()) {
        const uint16_t tag = in.U16();
        if (tag == Serializer::TagTypeDefinition) {
            in.Skip(2 + 4);
            SkipMemberTable(in, 0);
        } else if (tag == Serializer::TagIDTable) {
            in.Skip(2);
            SkipIDTable(in);
        } else if (tag == 0) {
            const uint16_t word = in.U16();
            if (in.Ok())
                return word;
        } else {
            break;
        }
    }
    return std::nullopt;
}

std::vector<uint8_t> PeekBytes(QN::IStream& stream) {
    const uint32_t position = stream.GetPosition();
    const uint32_t size = stream.GetSize();
    std::vector<uint8_t> bytes(size > position ? std::min(size - position, PeekLimit) : 0);
    try {
        bytes.resize(bytes.empty() ? 0 : stream.Read(bytes.data(), static_cast<uint32_t>(bytes.size())));
    } catch (const QN::CException&) {
        bytes.clear();
    }
    stream.SetPosition(position);
    return bytes;
}

bool AtEnd(const QN::IStream& stream) {
    return stream.GetPosition() >= stream.GetSize();
}

bool ReadHeaderInForm(QN::IStream& stream, IReplayStreamExtension& header, EReplayForm form) {
    QN::TReleasePtr<Serializer> serializer(Serializer::Create(Serializer::SelfDescribing, ReferenceModeOf(form)));
    return header.ReadHeader(&stream, serializer.get());
}

}  // namespace

uint32_t ReferenceModeOf(EReplayForm form) {
    return form == EReplayForm::Keyed ? Serializer::ReferenceCopies : Serializer::ReferenceInline;
}

std::optional<EReplayForm> PeekSegmentForm(QN::IStream& stream) {
    const std::optional<uint16_t> word = WordAfterRoot(PeekBytes(stream));
    if (!word)
        return std::nullopt;
    if (*word == 1)
        return EReplayForm::Keyed;
    if (*word == Serializer::TagTypeDefinition || *word == Serializer::TagNull)
        return EReplayForm::Inline;
    return std::nullopt;
}

std::optional<EReplayForm> ReadHeaderInEitherForm(QN::IStream& stream, IReplayStreamExtension& header) {
    const uint32_t start = stream.GetPosition();
    // A keyed header has key 1 after its root's type; an inline one starts its values
    // there, which rarely begin so: trying the likelier form first keeps the log quiet.
    const std::optional<uint16_t> word = WordAfterRoot(PeekBytes(stream));
    const EReplayForm likely = word == 1 ? EReplayForm::Keyed : EReplayForm::Inline;
    const EReplayForm other = likely == EReplayForm::Keyed ? EReplayForm::Inline : EReplayForm::Keyed;
    std::optional<EReplayForm> readable;
    for (const EReplayForm form : {likely, other}) {
        stream.SetPosition(start);
        if (!ReadHeaderInForm(stream, header, form))
            continue;
        if (AtEnd(stream) || PeekSegmentForm(stream) == form)
            return form;
        if (!readable)
            readable = form;
    }
    stream.SetPosition(start);
    if (readable && ReadHeaderInForm(stream, header, *readable))
        return readable;
    stream.SetPosition(start);
    return std::nullopt;
}

}  // namespace ECore
