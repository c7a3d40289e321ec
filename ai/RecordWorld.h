#pragma once

#include <cstdint>

namespace QN {
class IFormatter;
}

namespace GGL {
class CPlayerStatus;
class CStaticCategoryID;
}

// What the manager, the players and the entity records read of the game
// logic: entity kinds and cells, the clock, the map, the players' status;
// and the small saved values they share (vectors, timers, the anchor).
namespace GAI::RecordWorld {

// Kinds the records test.
inline constexpr int32_t KindNone = 0;
inline constexpr int32_t KindStonePit = 8;
inline constexpr int32_t KindSerf = 12;
inline constexpr int32_t KindBarracks = 13;
inline constexpr int32_t KindStable = 14;
inline constexpr int32_t KindArchery = 15;
inline constexpr int32_t KindFoundry = 16;
inline constexpr int32_t KindConstructionSite = 35;

struct SVector {
    float x = 0.0f;
    float y = 0.0f;
};

bool IsEntityValid(uint32_t entityId);
// The entity's cell: world position * 0.01 + 0.5, rounded down; (0, 0) without entity.
SVector GridCell(uint32_t entityId);
// The computer players' kind of the entity's type; 35 for a construction
// site of an unlisted type; 0 for anything else or no entity.
int32_t Kind(uint32_t entityId);
bool InCategory(uint32_t entityId, const GGL::CStaticCategoryID& category);
// The game time in seconds; 0 without a game logic.
float GameSeconds();
// The centre of the map in cells; (0, 0) without a landscape.
SVector MapCentre();
// The landscape sector of the cell; 0 outside the map or without a landscape.
uint32_t SectorAt(const SVector& cell);
// The player's status (players 1-8), null when absent.
GGL::CPlayerStatus* PlayerStatus(uint32_t player);
// Sum over the leader's soldiers + 1; 0 for an entity that is no leader.
float TroopsOf(uint32_t entityId);

// Divides by the length unless it is 1.1920929e-7 or less.
SVector Normalized(const SVector& v);

// Block "GAIVectorTag": f32 x, f32 y. Reading refuses a value that is not finite.
void WriteVector(QN::IFormatter& formatter, const SVector& v);
SVector ReadVector(QN::IFormatter& formatter);
// A float read that refuses values that are not finite.
float ReadFiniteFloat(QN::IFormatter& formatter);

// An interval timer in game seconds: due at its first test, then once per interval.
class CIntervalTimer {
public:
    explicit CIntervalTimer(float interval) : m_interval(interval) {}
    bool IsDue();
    void SetInterval(float interval) { m_interval = interval; }
    float GetInterval() const { return m_interval; }
    // Block "GAITimer": f32 last time, f32 interval.
    void Save(QN::IFormatter& formatter) const;
    void Load(QN::IFormatter& formatter);

private:
    float m_last = 0.0f;
    float m_interval;
};

// A position with a direction on the grid of cells.
struct SDeployment {
    SVector position;
    SVector direction{1.0f, 0.0f};
    uint32_t mode = 0;

    // Block "GAIDeploymentTag": the position and direction as vector blocks, the mode.
    void Save(QN::IFormatter& formatter) const;
    void Load(QN::IFormatter& formatter);
};

// The state record {state, time entered, duration} as block "GAIState".
struct SState {
    int32_t state = 0;
    float time = 0.0f;
    float duration = -1.0f;

    void Save(QN::IFormatter& formatter) const;
    void Load(QN::IFormatter& formatter);
};

}  // namespace GAI::RecordWorld
