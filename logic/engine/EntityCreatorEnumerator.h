#pragma once

#include "logic/engine/EntityCreator.h"

#include <cstdint>

namespace QN {
class IObject;
}

namespace EGL {

// Describes entities one by one as creator records (writing a map).
class IGLEntityCreatorPtrEnumerator {
public:
    virtual ~IGLEntityCreatorPtrEnumerator() = default;
    // Moves to the next entity; false after the last.
    virtual bool Next() = 0;
    virtual void Release() = 0;
};

// Walks the entity store upward by slot, skipping empty slots and entities
// whose type says "MapFileDontSave"; each entity found is described in the
// one creator record it keeps, which the creator pointer points at (null
// before the first Next and after the end).
class CGLEntityCreatorPtrEnumerator final : public IGLEntityCreatorPtrEnumerator {
public:
    CGLEntityCreatorPtrEnumerator() = default;
    CGLEntityCreatorPtrEnumerator(const CGLEntityCreatorPtrEnumerator&) = delete;
    CGLEntityCreatorPtrEnumerator& operator=(const CGLEntityCreatorPtrEnumerator&) = delete;

    bool Next() override;
    void Release() override { delete this; }

    // The pointer element a list writer reads the current record through.
    QN::IObject** GetCreatorPtr() { return &m_creatorPtr; }
    const CGLEEntityCreator& GetCreator() const { return m_creator; }

private:
    int32_t m_slot = 0;
    QN::IObject* m_creatorPtr = nullptr;
    CGLEEntityCreator m_creator;
};

}  // namespace EGL
