#pragma once

#include "core/Object.h"

#include <cstdint>
#include <memory>
#include <vector>

struct RpClump;
struct RpHAnimHierarchy;
struct RpWorld;
struct RwFrame;

namespace EGL {
class IEntityDisplay;
struct CEntityPlacement;
}

namespace ED {

class CDisplayEntityProps;
class CModel;
class IDisplayBehavior;
class IResourceManager;

// What a display entity is created with: the model id to show, 0 for the
// default (a behaviour's OnCreate may set it).
struct SEntityCreation {
    uint32_t modelId = 0;
};

// What display entities read of the ground, in world units. Without one the
// ground is flat at height 0 and dry, its vertex colours and light neutral.
class IEntityGround {
public:
    virtual ~IEntityGround() = default;
    virtual float GetTerrainHeight(float x, float y) const = 0;
    virtual float GetWaterHeight(float x, float y) const = 0;
    // The cell's terrain vertex colour (red, green, blue; 1 neutral, up to
    // 255/128) and the light's colour on its terrain normal (0..1 each).
    virtual void GetTintSources(int32_t cellX, int32_t cellY, float vertex[3], float light[3]) const = 0;
};

// The display's services display entities use; none is owned.
struct SEntityContext {
    IResourceManager* resources = nullptr;
    RpWorld* world = nullptr;                   // null: models are not added to a world
    const IEntityGround* ground = nullptr;      // null: flat, dry, neutral
};

// The tint bytes (red, green, blue) of a model with the terrain colour
// portions `lightPortion` and `vertexPortion` over those sources:
// min(255, (l x P + 1 - P) x (c x V + 1 - V) x 255) per channel, truncated.
void ComputeTerrainTint(float lightPortion, float vertexPortion, const float vertex[3], const float light[3],
                        uint8_t out[3]);

// A display entity: the visible counterpart of one logic entity. It owns a
// clone of its type's model (the model instance) and its display behaviours,
// which it updates by turn: a frame drawn in the same turn runs their frame
// updates, the next turn their turn updates, any other turn (skipped or
// going back, and the first update) one resynchronisation. It never changes
// the logic entity. The display entity classes derive from it; the
// visible-entity manager owns them. Positions are world units, angles radians.
class CEntity : public QN::IObject {
public:
    static constexpr uint32_t ClassId = 0x2A5844BD;
    enum Flag : uint32_t {
        FlagSurfaceHeight = 0x1,  // stands on the higher of ground and water
        FlagRebuild = 0x2,        // to be made anew at the next fill of its region
    };

    CEntity();
    // Destroys the behaviours from the last to the first.
    ~CEntity() override;
    CEntity(const CEntity&) = delete;
    CEntity& operator=(const CEntity&) = delete;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void* CastToIdentifier(uint32_t interfaceId) override;
    // Shows the model: the base does nothing.
    virtual void Init(const SEntityCreation& creation);
    virtual void Update(int32_t turn, float gameTime);
    // Takes the logic entity to read from; not owned.
    virtual void BindLogic(EGL::IEntityDisplay* logic) = 0;
    // Where the selection decal goes and how large it is; false when the entity has no selection information.
    virtual bool GetSelectionInfo(float& x, float& y, float& radius, uint32_t& texture);
    // Hangs `frame` below the model's node `nodeId`; the hierarchy, or null when there is no such node.
    virtual RpHAnimHierarchy* AttachToNode(int32_t nodeId, RwFrame* frame);
    virtual void DetachFromNode(int32_t nodeId, RwFrame* frame);
    virtual void SetHeightOffset(float offset);
    virtual RpHAnimHierarchy* GetHierarchy();
    virtual void Place(const EGL::CEntityPlacement& placement);
    virtual float GetModelHeight();

    // Sets the alpha byte of the tint on the entity and every atomic; an
    // atomic below 255 is blended (alpha-mode bits 0x40), one at 255 is not.
    void SetAlpha(uint8_t alpha);
    // Computes the terrain tint again (models with terrain colour portions only).
    void Retint();

    uint32_t GetEntityID() const { return m_entityId; }
    uint32_t GetLogicModel() const { return m_logicModel; }
    RpClump* GetModelInstance() const { return m_clump; }
    CModel* GetModel() const { return m_model; }
    EGL::IEntityDisplay* GetLogic() const { return m_logic; }
    uint32_t GetFlags() const { return m_flags; }
    void SetFlags(uint32_t flags) { m_flags = flags; }
    int32_t GetLastTurn() const { return m_lastTurn; }
    // Blue, green, red, alpha.
    const uint8_t* GetTint() const { return m_tint; }
    const std::vector<std::unique_ptr<IDisplayBehavior>>& GetBehaviors() const { return m_behaviors; }

    // Creation's steps: the logic link with the id and model override it names,
    // the type, the services, and the behaviours in the type's order.
    void Link(EGL::IEntityDisplay* logic);
    void SetType(const CDisplayEntityProps* type) { m_type = type; }
    const CDisplayEntityProps* GetType() const { return m_type; }
    void SetContext(const SEntityContext& context) { m_context = context; }
    const SEntityContext& GetContext() const { return m_context; }
    void AddBehavior(std::unique_ptr<IDisplayBehavior> behavior);

    // The visible-entity manager's cell list.
    void* cellList = nullptr;
    CEntity* cellPrevious = nullptr;
    CEntity* cellNext = nullptr;

protected:
    // Takes the clump as the model instance (owned) and the model it was cloned from.
    void SetModelInstance(RpClump* clump, CModel* model);
    // Removes the model instance from its world and destroys it.
    void DestroyModelInstance();
    // Lets go of the model instance without destroying it (one the entity does not own).
    void DropModelInstance() {
        m_clump = nullptr;
        m_model = nullptr;
    }

    EGL::IEntityDisplay* m_logic = nullptr;
    uint32_t m_entityId = 0;
    uint32_t m_logicModel = 0;
    uint32_t m_flags = 0;

private:
    RpClump* m_clump = nullptr;
    CModel* m_model = nullptr;
    int32_t m_lastTurn;
    std::vector<std::unique_ptr<IDisplayBehavior>> m_behaviors;
    uint8_t m_tint[4] = {255, 255, 255, 255};
    const CDisplayEntityProps* m_type = nullptr;
    SEntityContext m_context;
};

}  // namespace ED
