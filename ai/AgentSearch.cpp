/*
 * Moves a cursor over candidate cells around a centre and offers one at a time. Init sets up the
 * search; when Step answers true the caller reads the cursor and judges the cell itself. Turn
 * moves the cursor along the current ring and NextRing moves it outwards or begins another pass.
 * The ring's radius is not stored: it is the distance between m_cursor and m_centre, so the two
 * have to be changed together.
 */
#include "ai/AgentSearch.h"

#include "ai/LogicQueries.h"
#include "ai/RecordWorld.h"
#include "core/Exception.h"
#include "core/Formatter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace GAI {

namespace {

const QN::CBlockDesc AgentSearchTag(0xE505CEEE, 1, "GAIAgentSearchTag");

// No map reaches this far; a saved cell beyond it would overflow the turns.
constexpr float MaxCell = 1.0e6f;

// Values that are not finite must be refused first, because a NaN compares false with MaxCell and
// would slip through the range test.
CVector ReadCell(QN::IFormatter& formatter) {
    const CVector cell = RecordWorld::ReadFiniteVector(formatter);
    if (std::fabs(cell.x) > MaxCell || std::fabs(cell.y) > MaxCell)
        throw QN::CMessageException("A search agent in ai.bin has a cell beyond any map!");
    return cell;
}

}  // namespace

// Leaves m_radiusLimit alone, so a limit set earlier stays in force.
void CAgentSearch::Init(uint32_t type, const CVector& centre, int32_t upgradeLevels, float delay) {
    m_type = type;
    SetCenter(centre);
    m_passes = 0;
    m_upgradeLevels = upgradeLevels;
    m_perRing = FirstRing;
    m_startTime = delay;
    m_delayPending = true;
}

// A centre of (50, 50) puts the cursor on (54, 50), and m_first lets that cell be offered before
// any turn.
void CAgentSearch::SetCenter(const CVector& position) {
    m_centre = position;
    m_cursor = {position.x + StartRadius, position.y};
    m_steps = 0.0f;
    m_first = true;
}

bool CAgentSearch::Step() {
    const float now = GetGameTime();
    // Turns the delay into a point in game time, once: a delay of 5 first stepped at time 100
    // gives 105.
    if (m_delayPending) {
        m_delayPending = false;
        m_startTime += now;
    }
    if (now < m_startTime || !m_timer.IsDue())
        return false;
    m_steps += 1.0f;
    // On the first ring steps 1 to 10 stay on it, and step 11 moves out and raises the count to
    // 15.
    if (m_steps > m_perRing)
        NextRing();
    if (m_first)
        m_first = false;
    else
        Turn();
    return true;
}

void CAgentSearch::NextRing() {
    m_steps = 0.0f;
    m_perRing += RingGrowth;
    float width = 0.0f;
    float height = 0.0f;
    GetMapSizeInCells(width, height);
    // The longer side of the map bounds the radius; a limit can only make it smaller.
    float maxRadius = std::max(width, height);
    if (m_radiusLimit != 0 && static_cast<float>(m_radiusLimit) < maxRadius)
        maxRadius = static_cast<float>(m_radiusLimit);
    CVector out = Difference(m_cursor, m_centre);
    // The radius is tested before the move, so the last ring can lie beyond the limit. With a
    // limit of 10 the rings have radius 4, 9 and 14, and only the next call ends the pass.
    if (out.x * out.x + out.y * out.y > maxRadius * maxRadius) {
        m_cursor = {m_centre.x + PassRestart, m_centre.y + PassRestart};
        ++m_passes;
        return;
    }
    NormalizeVector(out);
    m_cursor.x += RingDistance * out.x;
    m_cursor.y += RingDistance * out.y;
}

// Rotates the offset from the centre by one share of the circle, which keeps its length. With 10
// per ring the angle is 36 degrees, and an offset of (4, 0) becomes about (3.24, 2.35).
void CAgentSearch::Turn() {
    const float angle = 2.0f * std::numbers::pi_v<float> / m_perRing;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const CVector d = Difference(m_cursor, m_centre);
    m_cursor = {m_centre.x + d.x * c - d.y * s, m_centre.y + d.x * s + d.y * c};
}

void CAgentSearch::Reset() {
    m_steps = 0.0f;
    m_perRing = FirstRing;
    m_type = 0;
    m_startTime = 0.0f;
    m_first = true;
    m_delayPending = true;
    m_upgradeLevels = 0;
    m_passes = 0;
    m_radiusLimit = 0;
}

void CAgentSearch::Save(QN::IFormatter& formatter) const {
    formatter.WriteBlockBegin(AgentSearchTag);
    m_timer.Save(formatter);
    WriteVector(formatter, m_cursor);
    WriteVector(formatter, m_centre);
    formatter.WriteFloat32(m_steps);
    formatter.WriteFloat32(m_perRing);
    formatter.WriteUInt32(m_type);
    formatter.WriteBool(m_first);
    formatter.WriteFloat32(m_startTime);
    formatter.WriteBool(m_delayPending);
    formatter.WriteInt32(m_upgradeLevels);
    formatter.WriteInt32(m_passes);
    formatter.WriteInt32(m_radiusLimit);
    formatter.WriteBlockEnd(AgentSearchTag);
}

void CAgentSearch::Load(QN::IFormatter& formatter) {
    formatter.ReadBlockBegin(AgentSearchTag, QN::IFormatter::DescriptorVersion);
    RecordWorld::LoadFinite(m_timer, formatter);
    m_cursor = ReadCell(formatter);
    m_centre = ReadCell(formatter);
    m_steps = RecordWorld::ReadFiniteFloat(formatter);
    m_perRing = RecordWorld::ReadFiniteFloat(formatter);
    // Fewer would turn the cursor by more than a tenth of a circle, none divide by zero.
    if (m_perRing < FirstRing)
        throw QN::CMessageException("A search agent in ai.bin has fewer than 10 candidates per ring!");
    m_type = formatter.ReadUInt32();
    m_first = formatter.ReadBool();
    m_startTime = RecordWorld::ReadFiniteFloat(formatter);
    m_delayPending = formatter.ReadBool();
    m_upgradeLevels = formatter.ReadInt32();
    m_passes = formatter.ReadInt32();
    m_radiusLimit = formatter.ReadInt32();
    // Zero is accepted, as it stands for the map's extent.
    if (m_radiusLimit < 0)
        throw QN::CMessageException("A search agent in ai.bin has a negative radius limit!");
    formatter.ReadBlockEnd(AgentSearchTag);
}

}  // namespace GAI
