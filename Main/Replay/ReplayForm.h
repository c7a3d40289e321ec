#pragma once

#include <cstdint>
#include <optional>

namespace QN {
class IStream;
}

namespace ECore {

class IReplayStreamExtension;

// The two forms a replay stream is found in. Both are self-describing binary
// object streams; they differ in how a segment carries its objects:
// - Inline (written): the event lies inside its segment where the "Event"
//   pointer is: its type definitions, type number, values and end tag.
// - Keyed (read only; earlier builds wrote it): each object record carries a
//   u32 reference key after its type number (the root's is 1), the pointer
//   holds the event's key, and the event follows the root as its own record.
// The stream itself does not say which form it is in.
enum class EReplayForm { Inline, Keyed };

// The binary object stream's reference mode of the form.
uint32_t ReferenceModeOf(EReplayForm form);

// Reads the header in the form the stream is in and answers that form, the
// stream left after the header; empty (nothing read into `header`) when the
// header reads in neither form. The form is the one whose header reads and
// whose first event segment, when there is one, is laid out in it; when no
// event segment fits, the first form whose header reads. Bounded by the bytes
// present; each attempt reads the header once.
std::optional<EReplayForm> ReadHeaderInEitherForm(QN::IStream& stream, IReplayStreamExtension& header);

// The form the segment at the stream's position is laid out in, told by the
// u16 after its root's type number: a keyed root's key 1, or the tag of an
// inline object's type definition or null. Empty when the segment's records
// cannot be followed that far, or the word is neither. The position is kept.
std::optional<EReplayForm> PeekSegmentForm(QN::IStream& stream);

}  // namespace ECore
