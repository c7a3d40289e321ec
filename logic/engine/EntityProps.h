#pragma once

#include "core/FieldTable.h"
#include "core/Object.h"
#include "logic/engine/CheckData.h"
#include "logic/engine/EventIndex.h"
#include "logic/interfaces/C2DVector.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace QN {
class IIDManager;
}

namespace EGL {

class CGLEBehaviorProps;

// A blocking rectangle relative to the entity, in world units.
struct CBlockingRect {
    C2DVector low;
    C2DVector high;
};

// The models of an entity type ("Model": model ids, written as model names).
// A new set holds one entry, model 0.
struct CGLEModelSet {
    static constexpr uint32_t ClassId = 0x21D80520;
    static const QN::CFieldInfo* GetFieldTable();

    std::vector<uint32_t> models{0};  // at most CGLEEntityProps::ModelCount
    // True until a model is read: the first one read takes the place of model 0.
    bool holdsDefault = true;
};

// The logic props of one entity type, shared by every entity of the type.
// Fields are read from the type's file by the field table (names as in the
// files, in this order; a missing element keeps its default); the behaviour
// props are added by the game's type files. Owns its behaviour props.
class CGLEEntityProps : public QN::IObject, public ECore::ICheckData {
public:
    static constexpr uint32_t ClassId = 0x23962D3D;
    static constexpr int ModelCount = 5;

    CGLEEntityProps();
    ~CGLEEntityProps() override;
    CGLEEntityProps(const CGLEEntityProps&) = delete;
    CGLEEntityProps& operator=(const CGLEEntityProps&) = delete;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    // Checks the entity class's props class, then every behaviour props; answers true.
    bool CheckData(const char* prefix) override;
    static const QN::CFieldInfo* GetFieldTable();

    // The smallest box holding every "BlockingArea" rectangle; (0, 0), (0, 0) without one.
    void GetBoundingBox(C2DVector& min, C2DVector& max) const;
    // True when the box has two corners apart or "NumBlockedPoints" is not 0.
    bool HasBlocking() const;
    bool IsInCategory(uint32_t category) const;

    void AddBehaviorProps(std::unique_ptr<CGLEBehaviorProps> props);
    const std::vector<std::unique_ptr<CGLEBehaviorProps>>& GetBehaviorProps() const { return m_behaviorProps; }

    uint32_t entityClass = 0;  // "Class"; 0 makes the base entity
    std::vector<uint32_t> categories;
    C2DVector approachPos;
    float approachR = 0.0f;
    C2DVector blocked1;
    C2DVector blocked2;
    std::vector<CBlockingRect> blockingArea;
    int32_t numBlockedPoints = 0;
    float snapTolerance = 0.0f;
    bool canFloat = false;
    bool canDrown = true;
    bool mapFileDontSave = false;
    uint32_t race = 0;
    bool needsPlayer = false;
    bool forceNoPlayer = false;
    int32_t maxHealth = 100;
    CGLEModelSet modelSet;  // "Models"
    std::vector<uint32_t>& models = modelSet.models;
    bool adjustWalkAnimSpeed = false;
    float exploration = 0.0f;
    int32_t experiencePoints = 0;
    bool visible = true;
    int32_t accessCategory = 0;
    bool doNotExecute = false;
    bool deleteWhenBuiltOn = true;
    bool dividesTwoSectors = false;
    // Behaviour slots of an entity: at least one per behaviour props; the type
    // loader counts display-only behaviours too.
    uint32_t behaviorSlotCount = 0;
    // The handler tables' layouts of the type's entities, shared among them;
    // not read from the files.
    mutable CHandlerLayouts handlerLayouts;

private:
    std::vector<std::unique_ptr<CGLEBehaviorProps>> m_behaviorProps;
};

// The entity types' logic props by type id, beside the entity-type and
// category id tables (not owned; the type-property database keeps them).
// Entry 0 holds no type. Owns the props.
class CGLEEntitiesProps : public ECore::ICheckData {
public:
    CGLEEntitiesProps(QN::IIDManager* entityTypeIds, QN::IIDManager* categoryIds);
    virtual ~CGLEEntitiesProps();
    CGLEEntitiesProps(const CGLEEntitiesProps&) = delete;
    CGLEEntitiesProps& operator=(const CGLEEntitiesProps&) = delete;

    // Checks the props of every type in id order, each named by its type; answers true.
    bool CheckData(const char* prefix) override;
    // Gives every type without "BlockingArea" whose "Blocked1" and "Blocked2"
    // differ the rectangle they span. Called once after the types are read.
    void ComputeBoundingBoxes();

    // Takes the props of a type, growing the table to the type id; type 0 is refused.
    void SetProps(uint32_t type, std::unique_ptr<CGLEEntityProps> props);
    // Puts new props in place of a type's and answers the old ones (null when none).
    std::unique_ptr<CGLEEntityProps> ReplaceProps(uint32_t type, std::unique_ptr<CGLEEntityProps> props);
    // Null for type 0, an unknown type or a type without props.
    CGLEEntityProps* GetProps(uint32_t type) const;
    // The number of table entries, entry 0 included.
    uint32_t GetCount() const { return static_cast<uint32_t>(m_props.size()); }

    QN::IIDManager* GetEntityTypeIDs() const { return m_entityTypeIds; }
    QN::IIDManager* GetCategoryIDs() const { return m_categoryIds; }

    float defaultWalkSpeed = 0.0f;  // "DefaultWalkSpeed"

private:
    QN::IIDManager* m_entityTypeIds;
    QN::IIDManager* m_categoryIds;
    std::vector<std::unique_ptr<CGLEEntityProps>> m_props;
};

// The field table of the "Logic" element of "Entities.xml": "DefaultWalkSpeed".
const QN::CFieldInfo* GetEntitiesPropsFieldTable();

}  // namespace EGL
