/*
 * Builds, reads, copies, prints and converts ordered lists of typed elements. The adding methods
 * make a heap element and pass it to Append, while readers such as GetString go through At, which
 * bounds the position and lets SlotAt walk from the nearer end. Numbers pass through text: AddLong
 * formats decimals and GetNumber parses them for three widths. clDataCopy and the list's copy
 * constructor call each other for nested lists. ToBuffer and FromBuffer leave the byte format to
 * clDataSerialize.
 */
#include "online/DataList.h"

#include "online/DataSerialize.h"

#include <cstdio>
#include <cstring>
#include <iterator>

// The position must be below the count: an equal one gives 0, which SlotAt would take for the
// front. With 5 elements, position 1 gives 1 step forward, and position 2 gives -(5 - 2) = -3,
// three steps back from the end.
int64_t clDataListWalk(uint32_t count, uint32_t position) {
    if (position < count / 2)
        return position;
    return -static_cast<int64_t>(count - position);
}

// Picks the concrete class by GetType and builds a new element that the caller owns. An unknown
// kind gives null, just as a null element does, and Append skips both.
clData* clDataCopy(const clData* element) {
    if (!element)
        return nullptr;
    switch (element->GetType()) {
    case CLDATA_STR:
        return new clDataStr(static_cast<const clDataStr*>(element)->Text().c_str());
    case CLDATA_BIN: {
        const clDataBin* source = static_cast<const clDataBin*>(element);
        clDataBin* copy = new clDataBin();
        if (copy)
            copy->Bytes() = source->Bytes();
        return copy;
    }
    case CLDATA_LIST:
        return new clDataList(*static_cast<const clDataList*>(element));
    case CLDATA_LONG:
        return new clDataLong(static_cast<const clDataLong*>(element)->Raw());
    case CLDATA_STRREF:
        return new clDataStrRef(static_cast<const clDataStrRef*>(element)->Text());
    case CLDATA_REF:
        return new clDataRef(static_cast<const clDataRef*>(element)->Target());
    default:
        return nullptr;
    }
}

namespace {

// The leading decimal number of a text as atoi reads it, wrapping at 32 bits.
uint32_t LeadingNumber(const char* text) {
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        ++text;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    uint32_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        value = value * 10u + static_cast<uint32_t>(*text - '0');
    // Negating in unsigned arithmetic keeps the wrapping defined: "-12ab" gives 12, then
    // 4294967284, which GetLong turns back into -12.
    return negative ? 0u - value : value;
}

// A binary element, or the binary element a reference stands for.
clDataBin* AsBinary(clData* element) {
    // One reference is followed, no more: a reference to a reference is still not a binary and
    // gives null. AsList works the same way.
    if (element && element->GetType() == CLDATA_REF)
        element = static_cast<clDataRef*>(element)->Target();
    return element && element->GetType() == CLDATA_BIN ? static_cast<clDataBin*>(element) : nullptr;
}

clDataList* AsList(clData* element) {
    if (element && element->GetType() == CLDATA_REF)
        element = static_cast<clDataRef*>(element)->Target();
    return element && element->GetType() == CLDATA_LIST ? static_cast<clDataList*>(element) : nullptr;
}

}  // namespace

// An emptied slot copies to null and Append drops it, so the copy can be shorter: a list of 3 with
// slot 1 emptied yields 2 elements, and the old position 2 becomes 1.
clDataList::clDataList(const clDataList& other) : clData(CLDATA_LIST), clPointerList<clData*>() {
    for (const clData* element : other)
        Append(clDataCopy(element));
}

clDataList& clDataList::operator=(const clDataList& other) {
    if (&other == this)
        return *this;
    // Copied before the own elements go, so a list assigned from one of its
    // own elements stays whole.
    clDataList copy(other);
    Clear();
    // Moves the nodes over and leaves `copy` empty, so its destructor does not destroy the
    // elements now held here.
    splice(end(), copy);
    return *this;
}

void clDataList::Append(clData* element) {
    if (element)
        push_back(element);
}

// A template, so that At can use it on a const list and TakeList on one whose slot it overwrites.
// Callers check the position first.
template <typename List>
auto clDataList::SlotAt(List& list, uint32_t position) {
    int64_t steps = clDataListWalk(list.Count(), position);
    return steps >= 0 ? std::next(list.begin(), steps) : std::prev(list.end(), -steps);
}

// Null means either a position out of range or a slot emptied by TakeList; the typed readers treat
// both as no element.
clData* clDataList::At(uint32_t position) const {
    return position < Count() ? *SlotAt(*this, position) : nullptr;
}

uint32_t clDataList::Count() const {
    return static_cast<uint32_t>(size());
}

// A nested list adds its own sum through this same method, without counting its brackets. ToBuffer
// takes its length from the written bytes, not from here.
uint32_t clDataList::Size() const {
    uint32_t total = 0;
    for (const clData* element : *this) {
        if (element)
            total += element->Size();
    }
    return total;
}

// Shows this level alone: nested lists are left out, whereas AppendIndentedTree descends into
// them.
void clDataList::AppendIndented(ExtAlloc::string& text, uint32_t indent) const {
    text.append(indent, ' ');
    text += "[\n";
    for (const clData* element : *this) {
        if (element && element->GetType() != CLDATA_LIST)
            element->AppendIndented(text, indent + 2);
    }
    text.append(indent, ' ');
    text += "]\n";
}

void clDataList::AppendIndentedTree(ExtAlloc::string& text, uint32_t indent) const {
    text.append(indent, ' ');
    text += "[\n";
    for (const clData* element : *this) {
        if (element)
            element->AppendIndentedTree(text, indent + 2);
    }
    text.append(indent, ' ');
    text += "]\n";
}

void clDataList::AppendText(ExtAlloc::string& text) const {
    text += '[';
    for (const clData* element : *this) {
        if (element)
            element->AppendText(text);
    }
    text += ']';
}

void clDataList::Print() const {
    std::fputs("[", stdout);
    for (const clData* element : *this) {
        if (element)
            element->Print();
    }
    std::fputs("]", stdout);
}

void clDataList::AddString(const char* text) {
    Append(new clDataStr(text ? text : ""));
}

void clDataList::AddLong(const int32_t& value) {
    // The longest value, -2147483648, takes 11 characters and a NUL, so 16 bytes hold any int32_t.
    char digits[16];
    std::snprintf(digits, sizeof(digits), "%d", value);
    AddString(digits);
}

void clDataList::AddBinary(const void* bytes, uint32_t size) {
    clDataBin* element = new clDataBin();
    if (element)
        element->Assign(bytes, size);
    Append(element);
}

void clDataList::AddBinary(const clDataBin& binary) {
    Append(clDataCopy(&binary));
}

// The copy is finished before Append changes this list, so a list can be added to itself.
void clDataList::AddList(const clDataList& list) {
    Append(clDataCopy(&list));
}

// Matches CLDATA_STR only. A text reference (CLDATA_STRREF) gives null, so the text and number
// readers built on this answer false for one.
const clDataStr* clDataList::TextAt(uint32_t position) const {
    const clData* element = At(position);
    return element && element->GetType() == CLDATA_STR ? static_cast<const clDataStr*>(element) : nullptr;
}

bool clDataList::GetString(uint32_t position, clDataStr& text) const {
    const clDataStr* element = TextAt(position);
    if (!element)
        return false;
    text.Text() = element->Text();
    return true;
}

bool clDataList::GetString(uint32_t position, char* buffer, uint32_t size) const {
    const clDataStr* element = TextAt(position);
    if (!element || !buffer || size == 0)
        return false;
    const ExtAlloc::string& text = element->Text();
    // Strictly less, because the NUL needs a byte too: "abcd" with size 4 is cut to "abc" and
    // answers false, while size 5 takes it whole.
    if (text.size() < size) {
        std::memcpy(buffer, text.c_str(), text.size() + 1);
        return true;
    }
    std::memcpy(buffer, text.data(), size - 1);
    buffer[size - 1] = '\0';
    return false;
}

bool clDataList::GetNumber(uint32_t position, uint32_t& value) const {
    const clDataStr* element = TextAt(position);
    if (!element)
        return false;
    value = LeadingNumber(element->Text().c_str());
    return true;
}

bool clDataList::GetLong(uint32_t position, int32_t& value) const {
    uint32_t number = 0;
    if (!GetNumber(position, number))
        return false;
    value = static_cast<int32_t>(number);
    return true;
}

bool clDataList::GetShort(uint32_t position, int16_t& value) const {
    uint32_t number = 0;
    if (!GetNumber(position, number))
        return false;
    // Keeps the low 16 bits: "70000" gives 70000 - 65536 = 4464, and "-1" stays -1.
    value = static_cast<int16_t>(static_cast<uint16_t>(number));
    return true;
}

bool clDataList::GetByte(uint32_t position, uint8_t& value) const {
    uint32_t number = 0;
    if (!GetNumber(position, number))
        return false;
    // Keeps the low 8 bits: "300" gives 44 and "-1" gives 255.
    value = static_cast<uint8_t>(number);
    return true;
}

bool clDataList::GetBinary(uint32_t position, clDataBin& binary) const {
    const clData* element = At(position);
    if (!element || element->GetType() != CLDATA_BIN)
        return false;
    if (&binary != element)
        binary.Bytes() = static_cast<const clDataBin*>(element)->Bytes();
    return true;
}

bool clDataList::GetBinary(uint32_t position, void* buffer, uint32_t size) const {
    const clData* element = At(position);
    if (!element || element->GetType() != CLDATA_BIN || !buffer)
        return false;
    const ExtAlloc::vector<uint8_t>& bytes = static_cast<const clDataBin*>(element)->Bytes();
    if (bytes.size() != size)
        return false;
    // An empty vector may have a null data pointer, which memcpy must not be given even for 0
    // bytes.
    if (size > 0)
        std::memcpy(buffer, bytes.data(), size);
    return true;
}

bool clDataList::GetBinaryPtr(uint32_t position, clDataBin*& binary) const {
    clDataBin* element = AsBinary(At(position));
    if (!element)
        return false;
    binary = element;
    return true;
}

bool clDataList::GetList(uint32_t position, clDataList& list) const {
    const clData* element = At(position);
    if (!element || element->GetType() != CLDATA_LIST)
        return false;
    list = *static_cast<const clDataList*>(element);
    return true;
}

bool clDataList::GetListPtr(uint32_t position, clDataList*& list) const {
    clDataList* element = AsList(At(position));
    if (!element)
        return false;
    list = element;
    return true;
}

// References are refused here, unlike in GetListPtr. `list` must come in null or owning a heap
// list, not a pointer got from GetListPtr, because it is deleted.
bool clDataList::TakeList(uint32_t position, clDataList*& list) {
    if (position >= Count())
        return false;
    iterator slot = SlotAt(*this, position);
    if (!*slot || (*slot)->GetType() != CLDATA_LIST)
        return false;
    // Runs after the checks, so a false answer leaves the caller's list alive. Nulling the slot
    // afterwards keeps this list from destroying the element as well, and later positions stay as
    // they were.
    delete list;
    list = static_cast<clDataList*>(*slot);
    *slot = nullptr;
    return true;
}

clData* clDataList::GetElement(uint32_t position) const {
    return At(position);
}

bool clDataList::GetText(uint32_t position, char* buffer, uint32_t limit) const {
    const char* text = nullptr;
    if (!GetStringPtr(position, text) || !text)
        return false;
    // The limit does not count the NUL: a limit of 3 accepts "abc" and writes 4 bytes.
    const size_t length = std::strlen(text);
    if (length > limit)
        return false;
    std::memcpy(buffer, text, length + 1);
    return true;
}

// The pointer belongs to the element and lasts only until that text is changed or destroyed.
bool clDataList::GetStringPtr(uint32_t position, const char*& text) const {
    const clDataStr* element = TextAt(position);
    if (!element)
        return false;
    text = element->Text().c_str();
    return true;
}

// `size` carries the buffer's capacity in and the length out. Each call writes the whole list
// afresh. A list holding the text "ab" needs 4 bytes: tag, two characters, NUL.
bool clDataList::ToBuffer(void* buffer, uint32_t* size) const {
    if (!size)
        return false;
    clDataBin bytes;
    if (!clDataSerialize().Write(*this, bytes)) {
        *size = 0;
        return false;
    }
    uint32_t needed = bytes.Size();
    if (!buffer || *size < needed) {
        *size = needed;
        return false;
    }
    if (needed > 0)
        std::memcpy(buffer, bytes.Bytes().data(), needed);
    *size = needed;
    return true;
}

// Null bytes return before the list is touched. Past that check Parse empties the list first, so
// even a failed parse loses the old elements.
bool clDataList::FromBuffer(const void* bytes, uint32_t size) {
    if (!bytes)
        return false;
    return clDataSerialize().Parse(static_cast<const uint8_t*>(bytes), size, *this);
}
