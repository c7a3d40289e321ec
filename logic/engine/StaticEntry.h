#pragma once

#include <cstdint>
#include <string>

namespace QN {
class IIDManager;
}

// Named static ids: a static object carries a name from the data ("PU_Serf",
// a task list, an effect type) and receives its number when its list is
// resolved, each time a world is made. Until then, and for a name the data
// lacks, the id is 0. Entries register on their list from static
// initialisers in any order; they live until the program ends.
namespace EGL {

class CStaticEntry {
public:
    explicit CStaticEntry(const char* name) : m_name(name ? name : "") {}
    virtual ~CStaticEntry() = default;
    CStaticEntry(const CStaticEntry&) = delete;
    CStaticEntry& operator=(const CStaticEntry&) = delete;

    // Takes the id of the name from the entry's id table (0 when unknown).
    virtual void Resolve() = 0;

    uint32_t GetID() const { return m_id; }
    operator uint32_t() const { return m_id; }
    const char* GetName() const { return m_name.c_str(); }

protected:
    void ResolveFrom(const QN::IIDManager* table);
    void SetResolvedID(uint32_t id) { m_id = id; }

private:
    friend class CStaticListEx;
    uint32_t m_id = 0;
    std::string m_name;
    CStaticEntry* m_next = nullptr;
};

// A list of static entries; Add links in front, ResolveAll runs from the
// first entry to the last.
class CStaticListEx {
public:
    virtual ~CStaticListEx() = default;
    // Answers the entry; a null entry is ignored.
    virtual CStaticEntry* Add(CStaticEntry* entry);
    virtual void ResolveAll();

private:
    CStaticEntry* m_first = nullptr;
};

// The engine's three lists, made on first use.
CStaticListEx& StaticEntityTypeList();
CStaticListEx& StaticEffectTypeList();
CStaticListEx& StaticTaskListList();

// Resolved from the entity-type id table of the world's entity type props.
class CStaticEntityTypeID final : public CStaticEntry {
public:
    explicit CStaticEntityTypeID(const char* name);
    void Resolve() override;
};

// Resolved from the published effect-type id table.
class CStaticEffectTypeID final : public CStaticEntry {
public:
    explicit CStaticEffectTypeID(const char* name);
    void Resolve() override;
};

// Resolved from the task-list manager's names.
class CStaticTaskListID final : public CStaticEntry {
public:
    explicit CStaticTaskListID(const char* name);
    void Resolve() override;
};

// The ambient sound entity's type, "XS_Ambient".
extern const CStaticEntityTypeID AmbientSoundEntityType;

// Resolves the three lists in the order entity types, effect types, task lists.
void ResolveStaticIDs();

}  // namespace EGL
