/*
 * Turns value lists into tagged bytes and back. Writing recurses between WriteList and
 * WriteElement, which append to one output vector and stop at the first element that cannot be
 * written. Parsing runs a Reader whose cursor is shared by all nesting levels: ReadElements takes
 * a tag, hands over to the reader for that kind and goes on where it stopped. New elements join
 * their list as they are read, so the list owns them even when parsing fails later.
 */
#include "online/DataSerialize.h"

#include "online/DataList.h"

namespace {

// The writer and Reader share these values, and each must differ from the others because Reader
// picks the element kind by this one byte.
constexpr uint8_t kTagText = 's';
constexpr uint8_t kTagBinary = 'b';
constexpr uint8_t kTagListOpen = '[';
constexpr uint8_t kTagListClose = ']';
constexpr uint8_t kTagLong = 'L';

// Element references are followed to the element they stand for.
const clData* Resolve(const clData* element) {
    // A chain of references longer than any real use is taken for a cycle.
    for (int hops = 0; element && element->GetType() == CLDATA_REF; ++hops) {
        // Up to 64 references in a row are followed; a 65th gives null, which WriteElement answers
        // with false.
        if (hops == 64)
            return nullptr;
        element = static_cast<const clDataRef*>(element)->Target();
    }
    return element;
}

// `length` leaves out the NUL, which is appended here: "hi" becomes 73 68 69 00 in hex.
void WriteText(const char* text, std::size_t length, ExtAlloc::vector<uint8_t>& out) {
    out.push_back(kTagText);
    out.insert(out.end(), text, text + length);
    out.push_back(0);
}

bool WriteList(const clDataList& list, ExtAlloc::vector<uint8_t>& out);

// On false, bytes already appended stay in `out`, so callers must not use them as a complete list.
// Null fails too, which is why a list with a slot emptied by TakeList cannot be written.
bool WriteElement(const clData* element, ExtAlloc::vector<uint8_t>& out) {
    element = Resolve(element);
    if (!element)
        return false;
    switch (element->GetType()) {
    case CLDATA_STR: {
        const ExtAlloc::string& text = static_cast<const clDataStr*>(element)->Text();
        WriteText(text.c_str(), text.size(), out);
        return true;
    }
    case CLDATA_STRREF: {
        const char* text = static_cast<const clDataStrRef*>(element)->Text();
        if (!text)
            return false;
        WriteText(text, std::char_traits<char>::length(text), out);
        return true;
    }
    case CLDATA_BIN: {
        const ExtAlloc::vector<uint8_t>& bytes = static_cast<const clDataBin*>(element)->Bytes();
        uint32_t count = static_cast<uint32_t>(bytes.size());
        out.push_back(kTagBinary);
        // Highest byte first: a count of 258 goes out as 00 00 01 02.
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<uint8_t>(count >> shift));
        out.insert(out.end(), bytes.begin(), bytes.end());
        return true;
    }
    case CLDATA_LIST:
        out.push_back(kTagListOpen);
        if (!WriteList(*static_cast<const clDataList*>(element), out))
            return false;
        out.push_back(kTagListClose);
        return true;
    case CLDATA_LONG: {
        // The four bytes are written as Raw gives them, with no swapping, and ReadLong hands four
        // bytes to clDataLong in the same order.
        const uint8_t* raw = static_cast<const clDataLong*>(element)->Raw();
        out.push_back(kTagLong);
        out.insert(out.end(), raw, raw + 4);
        return true;
    }
    default:
        return false;
    }
}

bool WriteList(const clDataList& list, ExtAlloc::vector<uint8_t>& out) {
    for (const clData* element : list) {
        if (!WriteElement(element, out))
            return false;
    }
    return true;
}

// Reads elements from a byte range into lists, one level of nesting per call.
class Reader {
public:
    Reader(const uint8_t* bytes, std::size_t size) : m_at(bytes), m_end(bytes + size) {}

    // Fills `list` until the bytes end or, nested, until its ']'.
    bool ReadElements(clDataList& list, uint32_t depth) {
        // The end is tested here only between elements; within one, its own reader reports missing
        // bytes.
        while (m_at != m_end) {
            // Consuming the tag here lets each reader start at the payload.
            uint8_t tag = *m_at++;
            bool ok = false;
            switch (tag) {
            case kTagLong:
                ok = ReadLong(list);
                break;
            case kTagListOpen:
                ok = ReadNested(list, depth);
                break;
            case kTagBinary:
                ok = ReadBinary(list);
                break;
            case kTagText:
                ok = ReadText(list);
                break;
            case kTagListClose:
                // Ends the level that ReadNested opened, and the outer loop goes on after the ']'.
                // At depth 0 no list is open, so the bracket is an error.
                if (depth > 0)
                    return true;
                return false;
            default:
                return false;
            }
            if (!ok)
                return false;
        }
        return true;
    }

private:
    std::size_t Left() const { return static_cast<std::size_t>(m_end - m_at); }

    bool ReadLong(clDataList& list) {
        if (Left() < 4)
            return false;
        clDataLong* element = new clDataLong(m_at);
        if (!element)
            return false;
        m_at += 4;
        list.push_back(element);
        return true;
    }

    bool ReadText(clDataList& list) {
        const uint8_t* start = m_at;
        while (m_at != m_end && *m_at != 0)
            ++m_at;
        clDataStr* element = new clDataStr();
        if (!element)
            return false;
        element->Text().assign(reinterpret_cast<const char*>(start), static_cast<std::size_t>(m_at - start));
        list.push_back(element);
        // The NUL is required even after the last text: 's' 'a' with nothing behind it keeps "a"
        // but fails.
        if (m_at == m_end)
            return false;
        ++m_at;  // the NUL
        return true;
    }

    bool ReadBinary(clDataList& list) {
        clDataBin* element = new clDataBin();
        if (!element)
            return false;
        // Appended before the count is checked, so the list already owns the element on the
        // failing paths below.
        list.push_back(element);
        if (Left() < 4)
            return false;
        uint32_t count = (static_cast<uint32_t>(m_at[0]) << 24) | (static_cast<uint32_t>(m_at[1]) << 16) |
                         (static_cast<uint32_t>(m_at[2]) << 8) | m_at[3];
        // Left() is at least 4 here, so the subtraction cannot wrap, whereas adding 4 to a huge
        // count could. With 6 bytes left, a count of 2 passes and 3 fails.
        if (count > Left() - 4)
            return false;
        m_at += 4;
        element->Assign(m_at, count);
        m_at += count;
        return true;
    }

    bool ReadNested(clDataList& list, uint32_t depth) {
        // The top level is depth 0, so 64 nested lists may be open at once and a 65th '[' fails.
        // This bounds the recursion.
        if (depth + 1 > clDataSerialize::kMaxDepth)
            return false;
        clDataList* nested = new clDataList();
        if (!nested)
            return false;
        list.push_back(nested);
        return ReadElements(*nested, depth + 1);
    }

    const uint8_t* m_at;
    const uint8_t* m_end;
};

}  // namespace

bool clDataSerialize::Write(const clDataList& list, clDataBin& binary) const {
    ExtAlloc::vector<uint8_t>& out = binary.Bytes();
    out.clear();
    return WriteList(list, out);
}

bool clDataSerialize::Parse(const clDataBin& binary, clDataList& list) const {
    const ExtAlloc::vector<uint8_t>& bytes = binary.Bytes();
    return Parse(bytes.data(), bytes.size(), list);
}

bool clDataSerialize::Parse(const uint8_t* bytes, std::size_t size, clDataList& list) const {
    // Emptying comes first, so the bytes must not belong to an element of `list`: they would be
    // gone before being read.
    list.Clear();
    // Tested before the null check, because an empty vector's data() may be null and still stands
    // for a valid empty list.
    if (size == 0)
        return true;
    if (!bytes)
        return false;
    Reader reader(bytes, size);
    return reader.ReadElements(list, 0);
}
