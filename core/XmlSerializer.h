#pragma once

#include "core/FieldTable.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace QN {

class IObject;
class IStream;
class IXmlSimpleHandler;

// Writes objects and structures as XML by their field tables and reads such
// files back. Every member is an element named after it; pointed objects are
// written inline with their class name and id, or (with unique ids) once as
// "QNObject" elements referenced by number. Reading ignores unknown elements
// and skips elements whose class cannot be made (logged; the read answers
// false); a document that is not well-formed is logged by the reader with its
// line and the read answers false. Either way every pointer is resolved or null.
//
// Ownership of what a read makes: the objects the result reaches through its
// pointers belong to it (a "QNObject" named by several pointers is shared by
// them, so a class that owns its pointees must free a shared one once). Every
// other object the read made (a "QNObject" nothing reachable names, a cycle the
// result does not reach, the earlier object of a member given twice) is deleted
// by the read exactly once, after its pointers to objects of the read are
// cleared, so its destructor frees nothing the result holds.
class IXmlSerializer {
public:
    // Destroys the serializer.
    virtual void Release() = 0;
    // Reads into an existing object by its class's field table; false when
    // there is nothing to read into or the document is malformed.
    virtual bool Deserialize(IStream* stream, IObject* object) = 0;
    // Runs the XML reader over the stream with a root handler of the caller's.
    virtual bool Parse(IStream* stream, IXmlSimpleHandler* root) = 0;
    // Writes the object as a document whose root element is its class name
    // after the last ":".
    virtual void Serialize(IStream* stream, IObject* object) = 0;
    virtual ~IXmlSerializer() = default;
    virtual bool DeserializeStruct(IStream* stream, void* data, const CFieldInfo* table) = 0;
    // Writes one document; the root element is `elementName` ("root" when null or empty).
    virtual void SerializeStruct(IStream* stream, const void* data, const CFieldInfo* table,
                                 const char* elementName) = 0;
};

// Objects made while reading, and the pointer slots still holding a
// "QNUniqueID" number, resolved once the whole document has been read.
struct CXmlFixups {
    // Objects created from "QNObject" elements by their number; the first wins.
    std::map<uint32_t, IObject*> byKey;
    // Every object created while reading, with its class's table, in creation order.
    std::vector<std::pair<IObject*, const CFieldInfo*>> created;
    // Pointer slots written with a number marker.
    uint32_t pendingSlots = 0;
    // Name of the document for messages; may be null.
    const char* sourceName = nullptr;
    // Set when an element named a class that could not be made.
    bool incomplete = false;

    // A pointer slot holding `key` until fix-up: an odd value no object has.
    static void* Marker(uint32_t key) { return reinterpret_cast<void*>((static_cast<uintptr_t>(key) << 1) | 1); }
    static bool IsMarker(void* slot) { return reinterpret_cast<uintptr_t>(slot) & 1; }
    static uint32_t KeyOf(void* slot) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(slot) >> 1); }
};

// The XML serializer; texts are gathered in memory and written in large pieces.
class CXmlSerializer : public IXmlSerializer {
public:
    // Characters of one value's text form.
    static constexpr int TextBufferSize = 16383;
    // Most blanks before a line.
    static constexpr uint32_t MaxIndent = 64;

    // A new serializer, ended by the caller with Release. `uniqueIds`: pointed
    // objects are written once as "QNObject" elements.
    static CXmlSerializer* Create(bool uniqueIds);

    void Release() override;
    bool Deserialize(IStream* stream, IObject* object) override;
    bool Parse(IStream* stream, IXmlSimpleHandler* root) override;
    void Serialize(IStream* stream, IObject* object) override;
    ~CXmlSerializer() override;
    bool DeserializeStruct(IStream* stream, void* data, const CFieldInfo* table) override;
    void SerializeStruct(IStream* stream, const void* data, const CFieldInfo* table,
                         const char* elementName) override;

private:
    explicit CXmlSerializer(bool uniqueIds);

    void WriteMembers(const void* data, const CFieldInfo* table, uint32_t level);
    void WriteMember(const CFieldInfo& row, const void* address, uint32_t level);
    void WriteValue(const CFieldInfo& row, const void* address, uint32_t level);
    void WritePointedObject(const CFieldInfo& row, const void* object, uint32_t level);
    // The row's element with the members of its sub-table.
    void WriteStructElement(const CFieldInfo& row, const void* data, uint32_t level);
    // True when `level` is too deep to write; the first cut is logged.
    bool CutsTooDeep(const CFieldInfo& row, uint32_t level);
    void WriteObjectBody(const char* elementName, const IObject* object, uint32_t classId, uint32_t key,
                         uint32_t level);
    void WriteIndent(uint32_t level);
    // Appends before + name + after.
    void Put(const char* before, const char* name, const char* after);
    // One indented line of before + name + after.
    void WriteTagLine(uint32_t level, const char* before, const char* name, const char* after);
    void WriteEscaped(const char* text);
    // The object's number, from 1. With `queue` the object is queued for a
    // "QNObject" element, once: also when it got its number written inline.
    uint32_t NumberOf(const IObject* object, bool queue);
    void Flush();

    // Sets every pointer slot holding a number, then deletes what the result does not reach.
    void ResolveFixups(void* data, const CFieldInfo* table);

    bool m_uniqueIds;
    IStream* m_stream = nullptr;
    std::string m_out;  // written to the stream in large pieces
    std::unique_ptr<char[]> m_text;
    bool m_depthLogged = false;

    // Numbering of pointed objects while writing.
    struct CNumber {
        uint32_t number;
        bool queued;
    };
    std::map<const IObject*, CNumber> m_numbers;
    std::vector<const IObject*> m_queue;
    size_t m_queueHead = 0;

    CXmlFixups m_fixups;
};

}  // namespace QN
