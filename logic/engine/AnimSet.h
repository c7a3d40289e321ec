#pragma once

#include "core/FieldTable.h"
#include "core/Object.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace QN {
class IIDManager;
class IStream;
}

namespace EGL {

// In an animation set: this category plays this animation.
class CGLEAnimCategory : public QN::IObject {
public:
    static constexpr uint32_t ClassId = 0xCEB17718;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    // "Name" (the category; reading enters new names), "Animation".
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t name = 0;
    uint32_t animation = 0;
};

// The animations of the categories for a family of entity types, read from
// "Data\Config\AnimSets\<name>.xml". Owns its categories.
class CGLEAnimSet : public QN::IObject {
public:
    static constexpr uint32_t ClassId = 0xA4C5BB88;

    CGLEAnimSet() = default;
    ~CGLEAnimSet() override;
    CGLEAnimSet(const CGLEAnimSet&) = delete;
    CGLEAnimSet& operator=(const CGLEAnimSet&) = delete;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    // "Category": a list of CGLEAnimCategory.
    static const QN::CFieldInfo* GetFieldTable();

    // Reads the set's XML document; objects of other classes are left out
    // (logged). False for a document that is not well formed.
    bool Read(QN::IStream& stream, const char* fileName);
    // The first record of the category; null when the set has none.
    const CGLEAnimCategory* FindCategory(uint32_t category) const;

    // Appends a category made in code (tools and tests).
    void AddCategory(std::unique_ptr<CGLEAnimCategory> category) { m_categories.push_back(category.release()); }

    uint32_t GetID() const { return m_id; }
    void SetID(uint32_t id) { m_id = id; }
    size_t GetCategoryCount() const { return m_categories.size(); }

private:
    void DropForeignObjects(const char* fileName);

    uint32_t m_id = 0;
    std::vector<QN::IObject*> m_categories;  // owned; CGLEAnimCategory after Read
};

// The world's animation sets, indexed by anim-set id; made and loaded when
// the world is built and reachable through GetAnimSetMgr while it lives.
class CGLEAnimSetMgr {
public:
    explicit CGLEAnimSetMgr(QN::IIDManager* animSetIds);
    ~CGLEAnimSetMgr();
    CGLEAnimSetMgr(const CGLEAnimSetMgr&) = delete;
    CGLEAnimSetMgr& operator=(const CGLEAnimSetMgr&) = delete;

    // Reads "Data\Config\AnimSets\" + name + ".xml" for every id from 1 to the
    // id count - 1. Throws QN::CFileException for a missing or malformed
    // file; a name that is no plain file name leaves its set empty (logged).
    void LoadAll();
    // Null for 0 and unknown ids.
    const CGLEAnimSet* GetAnimSet(uint32_t id) const;
    // Files a set made in code under its id (1 and up; tools and tests).
    void SetAnimSet(std::unique_ptr<CGLEAnimSet> set);
    size_t GetCount() const { return m_sets.size(); }

private:
    QN::IIDManager* m_animSetIds;
    std::vector<std::unique_ptr<CGLEAnimSet>> m_sets;
};

// The current world's animation sets; null while there is none.
CGLEAnimSetMgr* GetAnimSetMgr();
void SetAnimSetMgr(CGLEAnimSetMgr* manager);

}  // namespace EGL
