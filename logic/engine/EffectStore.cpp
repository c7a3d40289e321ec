/*
 * Keeps the process's single effect store, runs the turn step of its effects and sorts them into a
 * grid of blocks by position. Slots are numbered from 1, and the walks here go up to the highest
 * used slot and skip empty ones. The block lists hold plain pointers and find an effect's block
 * from its position, so each change of position has to be reported through Move with the old one.
 * Predicates and iterators read the store through GetEffectManager and find nothing when it is
 * null.
 */
#include "logic/engine/EffectStore.h"

#include "core/ClassFactory.h"
#include "core/Log.h"
#include "logic/engine/Effect.h"
#include "logic/engine/EffectProps.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EntityPredicate.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/ItemManagerImpl.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace EGL {

// The header declares this instantiation extern, so the template's code is made here once for all
// who include it.
template class TGLEItemManager<CEffect, 65535>;

namespace {

std::unique_ptr<CGLEEffectManager> s_effectManager;

// Limits the block number before the cast, as converting a float outside the int range is
// undefined. The first test is negated so that a NaN fails it too and ends up at -1000000, which
// is off the grid.
int32_t BlockCoordOf(float v) {
    const float block = std::floor(v / CEffectBlockLists::BlockSize);
    if (!(block > -1.0e6f))
        return -1000000;
    return block > 1.0e6f ? 1000000 : static_cast<int32_t>(block);
}

}  // namespace

// CEffectBlockLists

int32_t CEffectBlockLists::GetBlockIndexAt(const C2DVector& position) const {
    const int32_t column = BlockCoordOf(position.x);
    const int32_t row = BlockCoordOf(position.y);
    if (column < 0 || row < 0 || column >= m_perRow || row >= m_rows)
        return -1;
    // With 4 blocks per row, position (7000, 3300) is column 2, row 1, and gives index 6.
    return row * m_perRow + column;
}

const std::vector<CEffect*>* CEffectBlockLists::GetBlock(int32_t index) const {
    return index >= 0 && static_cast<size_t>(index) < m_blocks.size() ? &m_blocks[static_cast<size_t>(index)]
                                                                     : nullptr;
}

void CEffectBlockLists::Add(CEffect& effect) {
    const int32_t index = GetBlockIndexAt(effect.GetPosition());
    if (index >= 0)
        m_blocks[static_cast<size_t>(index)].push_back(&effect);
}

// Looks first in the block of the present position, then in all blocks. The last entry fills the
// gap, so removal is quick but the order within a block changes.
void CEffectBlockLists::Remove(CEffect& effect) {
    const int32_t index = GetBlockIndexAt(effect.GetPosition());
    auto removeFrom = [&](std::vector<CEffect*>& block) {
        const auto it = std::find(block.begin(), block.end(), &effect);
        if (it == block.end())
            return false;
        *it = block.back();
        block.pop_back();
        // Memory is given back only by blocks that are still fairly large: 20 effects left in a
        // capacity of 64 shrink it, 10 left do not, which spares small blocks repeated
        // reallocation.
        if (block.size() >= 17 && block.size() < block.capacity() / 2)
            block.shrink_to_fit();
        return true;
    };
    if (index >= 0 && removeFrom(m_blocks[static_cast<size_t>(index)]))
        return;
    // Not where its position says (moved before the grid existed): no block may keep it.
    for (std::vector<CEffect*>& block : m_blocks) {
        if (removeFrom(block))
            return;
    }
}

// Call this after the effect has its new position, because the new block is read from the effect
// itself. A move within one block, or from one place off the grid to another, changes nothing.
void CEffectBlockLists::Move(CEffect& effect, const C2DVector& oldPosition) {
    const int32_t oldIndex = GetBlockIndexAt(oldPosition);
    const int32_t newIndex = GetBlockIndexAt(effect.GetPosition());
    if (oldIndex == newIndex)
        return;
    if (oldIndex >= 0) {
        std::vector<CEffect*>& block = m_blocks[static_cast<size_t>(oldIndex)];
        const auto it = std::find(block.begin(), block.end(), &effect);
        if (it != block.end()) {
            *it = block.back();
            block.pop_back();
        }
    }
    Add(effect);
}

void CEffectBlockLists::Rebuild(int32_t cellsX, int32_t cellsY) {
    m_blocks.clear();
    // A block spans 32 cells and the division rounds up: 64 cells give 2 blocks, 65 give 3.
    m_perRow = std::max(0, (cellsX + 31) / 32);
    m_rows = std::max(0, (cellsY + 31) / 32);
    m_blocks.resize(static_cast<size_t>(m_perRow) * static_cast<size_t>(m_rows));
    const CGLEEffectManager* store = GetEffectManager();
    if (!store)
        return;
    for (int32_t s = 1; s <= store->GetHighestUsedSlot(); ++s) {
        if (CEffect* effect = store->GetSlot(s).item)
            Add(*effect);
    }
}

void CEffectBlockLists::DebugOutput() const {
    QN::Log("Effect blocks: %d x %d\n", m_perRow, m_rows);
    for (size_t i = 0; i < m_blocks.size(); ++i) {
        if (!m_blocks[i].empty())
            QN::Log("  block %zu: %zu effects\n", i, m_blocks[i].size());
    }
}

// CGLEEffectManager

void CGLEEffectManager::Create() {
    if (!s_effectManager)
        s_effectManager.reset(new CGLEEffectManager());
}

void CGLEEffectManager::Destroy() {
    if (!s_effectManager)
        return;
    // The effects go while GetEffectManager still answers the store. Inside reset the pointer is
    // already null, so code run by a dying effect could no longer find it.
    s_effectManager->Clear();
    s_effectManager.reset();
}

CGLEEffectManager* GetEffectManager() {
    return s_effectManager.get();
}

CGLEEffectManager::~CGLEEffectManager() = default;

void CGLEEffectManager::Update() {
    const CGLEGameLogic* world = CGLEGameLogic::GetCurrent();
    const uint32_t turn = world ? world->GetCurrentTurn() : 0;
    // Expired effects go in a pass of their own, so no Tick of this turn meets one that is still
    // waiting for deletion.
    for (int32_t s = 1; s <= m_highestUsedSlot; ++s) {
        CEffect* effect = m_slots.slots[s].item;
        if (!effect || !(effect->GetFlags() & CEffect::HasLifetimeFlag))
            continue;
        const CGLEEffectProps* props = GetEffectTypeProps(effect->GetType());
        // Added in 64 bits so that a late start plus a long lifetime cannot wrap. A start at turn
        // 100 with 30 turns ends at 130; the effect survives turn 130 and is deleted on turn 131.
        const uint64_t end = uint64_t{effect->GetStartTurn()} + static_cast<uint64_t>(props ? props->durationTurns : 0);
        if (end < turn)
            delete effect;
    }
    // Read at every step: effects made by a tick wait a turn only when in a higher slot.
    for (int32_t s = 1; s <= m_highestUsedSlot; ++s) {
        if (CEffect* effect = m_slots.slots[s].item)
            effect->Tick();
    }
}

void CGLEEffectManager::NotifyLoadedAll() {
    for (int32_t s = 1; s <= m_highestUsedSlot; ++s) {
        if (CEffect* effect = m_slots.slots[s].item)
            effect->OnLoaded();
    }
}

void CGLEEffectManager::SpawnOnEntitiesInRange(const C2DVector& position, float radius,
                                               const IGLEEntityPredicate* predicate, uint32_t effectType) {
    const CGLEEntityManager* entities = GetEntityManager();
    if (!entities)
        return;
    const CGLEEffectProps* props = GetEffectTypeProps(effectType);
    // A type without props, or with class 0, gets the plain CEffect.
    const uint32_t classId = props && props->effectClass != 0 ? props->effectClass : CEffect::ClassId;
    const float radiusSquared = radius * radius;
    for (int32_t s = 1; s <= entities->GetHighestUsedSlot(); ++s) {
        CGLEEntity* entity = entities->GetSlot(s).item;
        // Squares are compared to save the root; an entity exactly at the radius is included.
        if (!entity || entity->GetPosition().DistanceSquared(position) > radiusSquared ||
            (predicate && !predicate->Test(*entity)))
            continue;
        QN::IObject* object = QN::GetClassFactory()->CreateObject(classId);
        // The factory may make an object of another class. The cast is then null, and the object
        // is deleted through its base before the walk goes on.
        CEffect* effect = dynamic_cast<CEffect*>(object);
        if (!effect) {
            delete object;
            continue;
        }
        // An id of 0 means the effect has no place in the store, so the whole walk stops here and
        // the remaining entities get no effect.
        if (effect->GetID() == 0) {
            delete effect;
            return;
        }
        // Type and position are set before OnCreated, which can rely on both; the target is given
        // only afterwards.
        effect->SetType(effectType);
        effect->SetPosition(entity->GetPosition());
        effect->OnCreated();
        effect->SetTarget(entity->GetID());
    }
}

// Predicates and iterators

bool CGLEEffectPredicateArea::Test(const CEffect& effect) const {
    // The corners are compared as they were given, so corner1 must hold the lower x and y.
    const C2DVector& p = effect.GetPosition();
    if (m_low.x <= p.x && p.x <= m_high.x && m_low.y <= p.y && p.y <= m_high.y)
        return true;
    if (std::fabs(p.x) > 1e-10f || std::fabs(p.y) > 1e-10f)
        return false;
    const CGLEEffectProps* props = GetEffectTypeProps(effect.GetType());
    return props && props->global;
}

// Only the slot number is kept between calls, so effects may be deleted during a walk. Current
// answers 0 before the first step and after the end.
bool CGLEEffectIterator::Next() {
    const CGLEEffectManager* store = GetEffectManager();
    m_current = 0;
    if (!store)
        return false;
    while (m_slot < store->GetHighestUsedSlot()) {
        ++m_slot;
        const CEffect* effect = store->GetSlot(m_slot).item;
        if (!effect || !Passes(*effect) || (m_predicate && !m_predicate->Test(*effect)))
            continue;
        m_current = effect->GetID();
        return true;
    }
    return false;
}

}  // namespace EGL
