#pragma once

#include "logic/engine/ItemManager.h"
#include "logic/interfaces/C2DVector.h"
#include "logic/interfaces/EffectIDIterator.h"

#include <cstdint>
#include <vector>

namespace EGL {

class CEffect;
class IGLEEntityPredicate;

// The effects of the world by position: blocks of 3200 x 3200 world units,
// row by row, each with the effects standing in it. A position off the grid
// has no block. Everything does nothing while there are no blocks.
class CEffectBlockLists {
public:
    static constexpr float BlockSize = 3200.0f;

    void Add(CEffect& effect);
    void Remove(CEffect& effect);
    void Move(CEffect& effect, const C2DVector& oldPosition);
    // Sizes the grid to a map of the given cells (a partial strip at the far
    // edges makes blocks too) and adds every effect of the store in slot order.
    void Rebuild(int32_t cellsX, int32_t cellsY);
    // The block index of a position; -1 off the grid.
    int32_t GetBlockIndexAt(const C2DVector& position) const;
    // Null off the grid.
    const std::vector<CEffect*>* GetBlock(int32_t index) const;
    void DebugOutput() const;
    // The effect ids of every block (saving).
    void ExportIds(std::vector<std::vector<uint32_t>>& out) const;
    // Sizes the grid as Rebuild does and adds the saved ids in their saved
    // order where they name a live effect standing in that block, each once;
    // effects the blocks missed are added after.
    void ImportIds(int32_t cellsX, int32_t cellsY, const std::vector<std::vector<uint32_t>>& saved);

private:
    std::vector<std::vector<CEffect*>> m_blocks;
    int32_t m_perRow = 0;
    int32_t m_rows = 0;
};

// The process's effect store, made with the world. Its update deletes
// effects whose lifetime has passed and ticks the others.
class CGLEEffectManager : public TGLEItemManager<CEffect, 65535> {
public:
    // Makes the store unless one exists.
    static void Create();
    static void Destroy();

    ~CGLEEffectManager() override;

    // The effect step of a turn: with T the current turn, every effect with a
    // lifetime whose start plus lifetime is below T is deleted, then every
    // effect left is ticked in slot order.
    void Update() override;
    // OnLoaded of every effect, in slot order.
    void NotifyLoadedAll();
    CEffectBlockLists& GetBlockLists() { return m_blockLists; }
    // For every entity within the radius that passes the predicate, in store
    // order: an effect of the type placed on it, created and targeted at it.
    void SpawnOnEntitiesInRange(const C2DVector& position, float radius, const IGLEEntityPredicate* predicate,
                                uint32_t effectType);

private:
    CGLEEffectManager() = default;
    CEffectBlockLists m_blockLists;
};

extern template class TGLEItemManager<CEffect, 65535>;

// The effect store; null while there is none.
CGLEEffectManager* GetEffectManager();

// A test on an effect.
class IGLEEffectPredicate {
public:
    virtual ~IGLEEffectPredicate() = default;
    virtual bool Test(const CEffect& effect) const = 0;
};

// x1 <= x <= x2 and y1 <= y <= y2; a "Global" effect standing at (0, 0) passes too.
class CGLEEffectPredicateArea : public IGLEEffectPredicate {
public:
    CGLEEffectPredicateArea(const C2DVector& corner1, const C2DVector& corner2) : m_low(corner1), m_high(corner2) {}
    bool Test(const CEffect& effect) const override;

private:
    C2DVector m_low;
    C2DVector m_high;
};

// The effect store in slot order, stopping at effects that pass the predicate (not owned; null: all).
class CGLEEffectIterator : public IGLEEffectIDIterator {
public:
    explicit CGLEEffectIterator(const IGLEEffectPredicate* predicate = nullptr) : m_predicate(predicate) {}
    bool Next() override;
    uint32_t Current() const override { return m_current; }

protected:
    virtual bool Passes(const CEffect&) const { return true; }

private:
    const IGLEEffectPredicate* m_predicate;
    int32_t m_slot = 0;
    uint32_t m_current = 0;
};

// Only effects in the area (see CGLEEffectPredicateArea).
class CGLEEffectAreaIterator : public CGLEEffectIterator {
public:
    CGLEEffectAreaIterator(const C2DVector& corner1, const C2DVector& corner2,
                           const IGLEEffectPredicate* predicate = nullptr)
        : CGLEEffectIterator(predicate), m_area(corner1, corner2) {}

protected:
    bool Passes(const CEffect& effect) const override { return m_area.Test(effect); }

private:
    CGLEEffectPredicateArea m_area;
};

}  // namespace EGL
