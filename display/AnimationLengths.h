#pragma once

#include <cstdint>
#include <vector>

namespace QN {
class IIDManager;
class IStream;
}  // namespace QN

namespace ED {

// The lengths of the animations of a manager's ids, from their files
// "Data\Graphics\Animations\" + name + ".anm": the duration in the header of
// each file's first animation chunk, by the rendering engine's chunk rules.
// Only the header is read and the engine need not run, so headless runs
// answer as windowed ones and the game logic's animation lengths are the
// same in both. An animation without a readable file has length 0 (the
// count of those is logged once). Never throws.
class CAnimationLengths {
public:
    explicit CAnimationLengths(const QN::IIDManager* animationIds);

    // Seconds; 0 for an unknown id.
    float GetSeconds(uint32_t animationId) const;

    // The duration of the first animation chunk from the stream's position:
    // chunks of other types are skipped; 0 without one, for an unreadable
    // version, a malformed header or a duration that is not a positive number.
    static float ReadDuration(QN::IStream& stream);

private:
    std::vector<float> m_seconds;  // by animation id
};

}  // namespace ED
