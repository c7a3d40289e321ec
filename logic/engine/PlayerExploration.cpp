/*
 * Keeps, for the players in a range, a bitmap of the cells seen now and one of all cells seen so
 * far. CPlayerExplorationUpdate::Tick runs the cycle: it clears the work maps, gathers circles
 * from the entities, draws them in portions and publishes the finished maps by a swap, so readers
 * keep the last finished map meanwhile. The field tables save the maps, the circles and the
 * drawing position; AfterLoad must follow a read, because it takes over the maps that were read
 * and checks them.
 */
#include "logic/engine/PlayerExploration.h"

#include "core/ClassFactory.h"
#include "core/Log.h"
#include "core/TypeHandler.h"
#include "core/VectorListHandler.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityVectorMap.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace EGL {

using QN::CFieldInfo;

// The player's own bit in the mask makes its own circles count as shared; the test keeps the shift
// below the 32 bits of the type. The player number in the high bits keeps the counters apart:
// player 2 starts at 0x08000001, player 3 at 0x0C000001.
CPlayerExplorationHandler::CPlayerExplorationHandler(uint32_t playerId, uint32_t sizeX, uint32_t sizeY)
    : playerId(playerId),
      shareMask(playerId <= 31 ? 1u << playerId : 0u),
      mapSizeX(sizeX),
      mapSizeY(sizeY),
      updateCounter((playerId << 26) | 1),
      m_work(std::make_unique<C2DArray1Bit>(sizeX, sizeY)),
      m_current(std::make_unique<C2DArray1Bit>(sizeX, sizeY)),
      m_seen(std::make_unique<C2DArray1Bit>(sizeX, sizeY)) {
    circles.reserve(128);
    AliasMaps();
}

// The slots normally name the same maps that the unique_ptr members free after this body, so only
// objects outside that set may be deleted here.
CPlayerExplorationHandler::~CPlayerExplorationHandler() {
    // Objects read and never taken over: each once, never the handler or a map in use.
    std::set<QN::IObject*> deleted{this, m_work.get(), m_current.get(), m_seen.get()};
    for (QN::IObject* slot : m_mapSlots) {
        if (slot && deleted.insert(slot).second)
            delete slot;
    }
}

void CPlayerExplorationHandler::AliasMaps() {
    m_mapSlots[Work] = m_work.get();
    m_mapSlots[Current] = m_current.get();
    m_mapSlots[Seen] = m_seen.get();
}

// Gives the owning pointer itself, so that AfterLoad can replace the map through it.
std::unique_ptr<C2DArray1Bit>& CPlayerExplorationHandler::Map(int index) {
    return index == Work ? m_work : index == Current ? m_current : m_seen;
}

// Reaches the private members for the field table.
struct CExplorationFields {
    // The maps are listed through the raw slots, not through the unique_ptr members, so a read
    // cannot overwrite an owning pointer. The inner table describes one element of the circles
    // vector.
    static const CFieldInfo* Table() {
        using H = CPlayerExplorationHandler;
        static const CFieldInfo circle[] = {
            CFieldInfo::Member("CenterV", QN_FIELD_OFFSET(CExplorationCircle, centerV), 4, &QN::UIntFieldHandler),
            CFieldInfo::Member("CenterW", QN_FIELD_OFFSET(CExplorationCircle, centerW), 4, &QN::UIntFieldHandler),
            CFieldInfo::Member("Radius", QN_FIELD_OFFSET(CExplorationCircle, radius), 4, &QN::UIntFieldHandler),
            CFieldInfo::End(),
        };
        static const CFieldInfo table[] = {
            CFieldInfo::Member("PlayerID", QN_FIELD_OFFSET(H, playerId), 4, &QN::UIntFieldHandler),
            CFieldInfo::Member("ShareExplorationWithPlayersMask", QN_FIELD_OFFSET(H, shareMask), 4,
                               &QN::UIntFieldHandler),
            CFieldInfo::Member("ExplorationMapSizeX", QN_FIELD_OFFSET(H, mapSizeX), 4, &QN::UIntFieldHandler),
            CFieldInfo::Member("ExplorationMapSizeY", QN_FIELD_OFFSET(H, mapSizeY), 4, &QN::UIntFieldHandler),
            CFieldInfo::Pointer("ExplorationMapWork", QN_FIELD_OFFSET(H, m_mapSlots[H::Work])),
            CFieldInfo::Pointer("ExplorationMapCurrent", QN_FIELD_OFFSET(H, m_mapSlots[H::Current])),
            CFieldInfo::Pointer("ExplorationMapSeen", QN_FIELD_OFFSET(H, m_mapSlots[H::Seen])),
            CFieldInfo::Embedded("ExplorationCircle", QN_FIELD_OFFSET(H, circles), sizeof(CExplorationCircle), circle,
                                 QN::GetVectorListHandler<CExplorationCircle>()),
            CFieldInfo::Member("UpdateCounter", QN_FIELD_OFFSET(H, updateCounter), 4, &QN::UIntFieldHandler),
            CFieldInfo::End(),
        };
        return table;
    }
};

const CFieldInfo* CPlayerExplorationHandler::GetFieldTable() {
    return CExplorationFields::Table();
}

bool CPlayerExplorationHandler::AfterLoad() {
    bool whole = true;
    // A damaged save may name one object twice, or this handler.
    std::set<QN::IObject*> taken{this};
    for (int i = 0; i < MapCount; ++i) {
        QN::IObject* slot = m_mapSlots[i];
        if (slot == Map(i).get())
            continue;  // nothing read
        // The address is entered before the object is looked at, so a second slot naming it is
        // skipped without touching it, even if the first one was deleted as foreign.
        if (!slot || !taken.insert(slot).second) {
            whole = false;
            continue;
        }
        if (C2DArray1Bit* map = QN::CastByClassId<C2DArray1Bit>(slot)) {
            Map(i).reset(map);
        } else {
            delete slot;
            whole = false;
        }
    }
    // A slot may still name an object deleted above, which the destructor would delete again.
    AliasMaps();
    // The sizes are limited before the model is built, so damaged numbers cannot ask for a huge
    // allocation. One side above 4096 sets both to 0.
    if (mapSizeX > MaxMapSize || mapSizeY > MaxMapSize) {
        mapSizeX = 0;
        mapSizeY = 0;
        whole = false;
    }
    // An empty map of the expected size supplies the values to compare with. The real length of
    // the array is compared too, so a map with matching sizes but too little data is also
    // replaced.
    const C2DArray1Bit model(mapSizeX, mapSizeY);
    for (int i = 0; i < MapCount; ++i) {
        C2DArray1Bit& map = *Map(i);
        if (map.sizeX != model.sizeX || map.sizeY != model.sizeY || map.sizeXEx != model.sizeXEx ||
            map.bufferSize != model.bufferSize || map.valueArray.size() != model.valueArray.size()) {
            map.Resize(mapSizeX, mapSizeY);
            whole = false;
        }
    }
    const size_t before = circles.size();
    std::erase_if(circles, [](const CExplorationCircle& c) {
        return c.centerV > MaxCircleValue || c.centerW > MaxCircleValue || c.radius > MaxCircleValue;
    });
    if (circles.size() != before || playerId < 1 || playerId > MaxPlayer)
        whole = false;
    if (!whole)
        QN::Log("Exploration of player %u: the saved data is damaged\n", playerId);
    return whole;
}

// Only the mask changes here; the maps follow when later ticks gather and draw. For player 1,
// sharing with player 3 turns the mask from 0x2 into 0xA.
void CPlayerExplorationHandler::SetShareExploration(int player, bool on) {
    if (player < 1 || player > MaxPlayer || static_cast<uint32_t>(player) == playerId)
        return;
    if (on)
        shareMask |= 1u << player;
    else
        shareMask &= ~(1u << player);
}

// After a swap the work map holds an older published picture, which has to go before new circles
// are drawn.
void CPlayerExplorationHandler::ResetWork() {
    m_work->Clear();
    circles.clear();
}

void CPlayerExplorationHandler::GatherCircles(const CEntityVectorMap* entities) {
    circles.clear();
    if (!entities)
        return;
    m_types.clear();
    entities->GetTypes(m_types);
    for (uint32_t type : m_types) {
        for (auto it = entities->Begin(type); it != entities->End(type); ++it) {
            const CGLEEntity* entity = *it;
            const float value = entity->GetExplorationValue();
            if (!(value >= 1.0f))  // truncates to 0 or less (NaN too)
                continue;
            constexpr float MaxValue = static_cast<float>(MaxCircleValue);
            // The limit comes before the cast, since converting a float beyond the integer's range
            // is undefined. A value of 3.7 gives a radius of 3.
            const auto range = static_cast<uint32_t>(std::min(value, MaxValue));
            const C2DVector& position = entity->GetPosition();
            // Cells of 100 world units; positions off the map clip to cell 0.
            const float v = std::max(0.0f, std::trunc(position.x * 0.01f + 0.5f));
            // Adding a half before truncating rounds to the nearest cell: 1249 gives 12.99 and
            // cell 12, 1250 gives 13. A NaN becomes 0, because std::max keeps its first argument
            // when the comparison fails.
            const float w = std::max(0.0f, std::trunc(position.y * 0.01f + 0.5f));
            circles.push_back({static_cast<uint32_t>(std::min(v, MaxValue)),
                               static_cast<uint32_t>(std::min(w, MaxValue)), range});
        }
    }
}

namespace {

bool SameCircle(const CExplorationCircle& a, const CExplorationCircle& b) {
    return a.centerV == b.centerV && a.centerW == b.centerW && a.radius == b.radius;
}

}  // namespace

// The answer counts skipped duplicates as well, so the caller can add it to its index. With 20
// circles, from 10 and a budget of 17, the end is 20 and the answer 10. The sum is taken in 64
// bits because an unlimited budget would wrap in 32.
uint32_t CPlayerExplorationHandler::DrawCircles(const std::vector<CExplorationCircle>& source, uint32_t from,
                                                uint32_t budget) {
    if (from >= source.size())
        return 0;
    const uint64_t end = std::min<uint64_t>(static_cast<uint64_t>(from) + budget, source.size());
    for (uint64_t i = from; i < end; ++i) {
        const CExplorationCircle& c = source[static_cast<size_t>(i)];
        // Units standing together in one cell give the same circle in a row:
        // the one just drawn already set every cell of it.
        if (i > from && SameCircle(source[static_cast<size_t>(i - 1)], c))
            continue;
        m_work->FillCircle(static_cast<int32_t>(c.centerV), static_cast<int32_t>(c.centerW),
                         static_cast<int32_t>(c.radius));
    }
    return static_cast<uint32_t>(end - from);
}

// The slots are pointed anew after the swap, or a save would write the work and current maps under
// each other's names. The seen map only gains cells here.
void CPlayerExplorationHandler::Publish() {
    std::swap(m_work, m_current);
    AliasMaps();
    C2DArray1Bit::OrInto(*m_seen, *m_current);
    ++updateCounter;
}

// The whole drawing position is saved, so that a cycle interrupted by a save can go on from the
// same circle.
const CFieldInfo* CPlayerExplorationUpdate::GetFieldTable() {
    using U = CPlayerExplorationUpdate;
    static const CFieldInfo table[] = {
        CFieldInfo::Member("State", QN_FIELD_OFFSET(U, state), 4, &QN::UIntFieldHandler),
        CFieldInfo::Member("FirstPlayerToUpdate", QN_FIELD_OFFSET(U, firstPlayer), 4, &QN::UIntFieldHandler),
        CFieldInfo::Member("LastPlayerToUpdate", QN_FIELD_OFFSET(U, lastPlayer), 4, &QN::UIntFieldHandler),
        CFieldInfo::Member("DrawCirclesCurrentPlayerToUpdate", QN_FIELD_OFFSET(U, drawPlayer), 4,
                           &QN::UIntFieldHandler),
        CFieldInfo::Member("DrawCirclesCurrentPlayerDrawCircles", QN_FIELD_OFFSET(U, drawOwner), 4,
                           &QN::UIntFieldHandler),
        CFieldInfo::Member("DrawCirclesCurrentIndex", QN_FIELD_OFFSET(U, drawIndex), 4, &QN::UIntFieldHandler),
        CFieldInfo::Member("DrawCirclesTurnCounter", QN_FIELD_OFFSET(U, turnCounter), 4, &QN::UIntFieldHandler),
        CFieldInfo::Member("DrawCirclesNumCirclesToDrawPerTurn", QN_FIELD_OFFSET(U, budget), 4,
                           &QN::UIntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

// State 0 makes the next tick draw and publish the new range at once instead of over a cycle.
void CPlayerExplorationUpdate::SetPlayerRange(uint32_t first, uint32_t last) {
    state = 0;
    firstPlayer = first;
    lastPlayer = last;
}

// Collects the masks of the players in the range first, so that entities are walked only for
// owners whose circles somebody needs. An owner may lie outside the range; those not needed lose
// their old circles.
void CPlayerExplorationUpdate::Gather(CPlayerExplorationHandler* const* handlers,
                                      const CEntityVectorMap* const* entities) {
    uint32_t wanted = 0;
    for (uint32_t p = First(); p <= Last(); ++p) {
        if (handlers[p])
            wanted |= handlers[p]->shareMask;
    }
    for (uint32_t q = 1; q <= 8; ++q) {
        if (!handlers[q])
            continue;
        if ((wanted >> q) & 1)
            handlers[q]->GatherCircles(entities ? entities[q] : nullptr);
        else
            handlers[q]->ClearCircles();
    }
}

// The budget is unlimited until state 3 replaces it; state 0 keeps it and so draws everything in
// one step.
void CPlayerExplorationUpdate::ResetPosition() {
    drawPlayer = firstPlayer;
    drawOwner = 1;
    drawIndex = 0;
    turnCounter = 0;
    budget = Unlimited;
}

// A circle counts once for every map it is drawn into, so an owner shared by two players counts
// twice.
uint32_t CPlayerExplorationUpdate::ComputeBudget(CPlayerExplorationHandler* const* handlers) const {
    if (firstPlayer > lastPlayer)
        return 1;
    uint64_t total = 0;
    for (uint32_t p = First(); p <= Last(); ++p) {
        if (!handlers[p])
            continue;
        for (uint32_t q = 1; q <= 8; ++q) {
            if (handlers[q] && handlers[p]->SharesWith(static_cast<int>(q)))
                total += handlers[q]->circles.size();
        }
    }
    // Rounding down and adding one makes six portions exceed the total: 100 circles give 17 a
    // turn, room for 102. The cap keeps a computed budget from being taken for Unlimited.
    return static_cast<uint32_t>(std::min<uint64_t>(total / DrawingTurns + 1, Unlimited - 1));
}

// Continues at drawPlayer, drawOwner and drawIndex, and answers true once every map in the range
// is drawn. The budget is shared by all maps and owners of one step.
bool CPlayerExplorationUpdate::DrawStep(CPlayerExplorationHandler* const* handlers) {
    uint32_t left = budget;
    if (drawPlayer < First())
        drawPlayer = First();
    for (; drawPlayer <= Last(); ++drawPlayer, drawOwner = 1) {
        CPlayerExplorationHandler* target = handlers[drawPlayer];
        for (; drawOwner >= 1 && drawOwner <= 8; ++drawOwner, drawIndex = 0) {
            const CPlayerExplorationHandler* owner = handlers[drawOwner];
            if (!target || !owner || !target->SharesWith(static_cast<int>(drawOwner)))
                continue;
            const uint32_t drawn = target->DrawCircles(owner->circles, drawIndex, left);
            drawIndex += drawn;
            if (left != Unlimited) {
                // The position stays on this owner, whose remaining circles come next turn.
                if (drawn >= left && drawIndex < owner->circles.size())
                    return false;
                left -= drawn;
                // The budget ran out exactly at the end of this list. The next step draws nothing
                // more from it and moves on, so even finished work is reported one step later.
                if (left == 0)
                    return false;
            }
        }
    }
    return true;
}

// After the first full redraw, states 1, 2, 3 and 6 take one tick each and states 4 and 5 normally
// six together, so a cycle lasts ten ticks.
void CPlayerExplorationUpdate::Tick(CPlayerExplorationHandler* const* handlers,
                                    const CEntityVectorMap* const* entities) {
    switch (state) {
    case 0:
        for (uint32_t p = First(); p <= Last(); ++p) {
            if (handlers[p])
                handlers[p]->ResetWork();
        }
        Gather(handlers, entities);
        ResetPosition();
        DrawStep(handlers);
        for (uint32_t p = First(); p <= Last(); ++p) {
            if (handlers[p])
                handlers[p]->Publish();
        }
        state = 1;
        break;
    case 1:
        // Only the work map and the circles are emptied; the current map stays visible until state
        // 6.
        for (uint32_t p = First(); p <= Last(); ++p) {
            if (handlers[p])
                handlers[p]->ResetWork();
        }
        state = 2;
        break;
    case 2:
        Gather(handlers, entities);
        state = 3;
        break;
    case 3:
        ResetPosition();
        budget = ComputeBudget(handlers);
        state = 4;
        break;
    case 4:
        ++turnCounter;
        // Drawing that ends early waits in state 5 until the sixth turn, so the time between two
        // publications does not depend on the number of circles.
        if (DrawStep(handlers))
            state = turnCounter < DrawingTurns ? 5 : 6;
        break;
    case 5:
        ++turnCounter;
        if (turnCounter >= DrawingTurns)
            state = 6;
        break;
    case 6:
        for (uint32_t p = First(); p <= Last(); ++p) {
            if (handlers[p])
                handlers[p]->Publish();
        }
        state = 1;
        break;
    default:
        // An unknown state, as a damaged save may bring, leads to a full redraw on the next tick.
        state = 0;
        break;
    }
}

}  // namespace EGL

QN_REGISTER_CLASS(EGL::CPlayerExplorationHandler);
QN_REGISTER_CLASS(EGL::CPlayerExplorationUpdate);
