#pragma once

#include "display/EntityBehavior.h"
#include "logic/interfaces/slots/MultiSubAnimsSlot.h"

struct RpHAnimHierarchy;
struct RwFrame;
struct RtAnimAnimation;

namespace ED {

class IResourceManager;

// Plays up to four animations on parts of a building. Each runs on a
// sub-hierarchy rooted at the node whose id is the number the animation's
// name ends in (its last three characters: "..._Wheel102" drives node 102);
// an animation whose node is missing, or whose node count differs from the
// part's, plays nothing and its record is dropped. A looped animation wraps;
// one without the loop flag holds its last frame once it has run through.
// The slot is read when its change counter moves. Owns the sub-hierarchies.
class CDisplayBehaviorBuildingAnimation final : public IDisplayBehavior {
public:
    static constexpr uint32_t ClassId = 0x72DD7A54;
    static constexpr int Count = 4;
    using Slot = EGL::IMultiSubAnimsSlot;

    CDisplayBehaviorBuildingAnimation() = default;
    ~CDisplayBehaviorBuildingAnimation() override;
    CDisplayBehaviorBuildingAnimation(const CDisplayBehaviorBuildingAnimation&) = delete;
    CDisplayBehaviorBuildingAnimation& operator=(const CDisplayBehaviorBuildingAnimation&) = delete;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void Init(CEntity& entity, const CBehaviorProps& props) override;
    void UpdateFrame(int32_t turn, float time) override;
    void UpdateTurn(int32_t turn, float time) override;
    void Resync(int32_t turn, float time) override { UpdateTurn(turn, time); }

    // The part record k plays on; null when it plays nothing.
    RpHAnimHierarchy* GetSubHierarchy(int k) const { return k >= 0 && k < Count ? m_records[k].sub : nullptr; }

private:
    struct SRecord {
        bool active = false;
        bool backwards = false;
        bool loop = false;
        uint32_t animationId = 0;
        uint32_t startTurn = 0;
        RtAnimAnimation* animation = nullptr;  // the resource manager's
        RpHAnimHierarchy* sub = nullptr;       // owned
    };

    void ReadSlot();
    void TakeAnimation(SRecord& record, uint32_t animationId);

    RpHAnimHierarchy* m_hierarchy = nullptr;
    RwFrame* m_placed = nullptr;  // the model's own frame
    Slot* m_slot = nullptr;
    IResourceManager* m_resources = nullptr;
    // The first read always looks at the records.
    uint32_t m_changeCounter = 0xFFFFFFFFu;
    SRecord m_records[Count];
};

// The node an animation of this name drives: the number its last three
// characters make; -1 when they are not three digits or the name is shorter.
int32_t SubAnimationNode(const char* animationName);

// Seconds into a part's animation of length d, `elapsed` seconds after its
// start: wrapped while it loops or has not run through, else d; counted
// from the end when backwards; 0 for a length of 0 or less.
float SubAnimationTime(float elapsed, float d, bool loop, bool backwards);

}  // namespace ED
