/*
 * Describes the members of an entity type's props for reading by name, and keeps the props of the
 * types in a table indexed by type id. The field tables pair an element name with a member's
 * offset, size and handler, so values go straight into the objects. ComputeBoundingBoxes then
 * turns a differing Blocked1 and Blocked2 pair into a blocking rectangle. GetBoundingBox and
 * HasBlocking look at the rectangles and not at that pair, so it has to run before them.
 */
#include "logic/engine/EntityProps.h"

#include "core/ClassFactory.h"
#include "core/ErrorReport.h"
#include "core/IDManager.h"
#include "core/TypeHandler.h"
#include "core/VectorListHandler.h"
#include "logic/engine/BehaviorProps.h"
#include "logic/interfaces/EngineFieldTypes.h"
#include "logic/interfaces/NetEvents.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace EGL {

using QN::CFieldInfo;

namespace {

// The largest finite float. GetBoundingBox starts from it and its negative so that the first
// finite corner replaces both.
constexpr float LargestFloat = 3.4028235e38f;

// The vector list handler of a model set, refusing elements past the model
// count; the first model read replaces the default model 0.
const QN::CFieldListHandler* ModelListHandler() {
    // Built once, on first use. It is a copy, so the shared uint32_t handler, which the category
    // list also uses, keeps its own AddElement.
    static const QN::CFieldListHandler handler = [] {
        QN::CFieldListHandler capped = *QN::GetVectorListHandler<uint32_t>();
        capped.AddElement = [](void* container) -> void* {
            auto& set = *static_cast<CGLEModelSet*>(container);
            if (set.holdsDefault) {
                // Reading models 7 and 9 must give {7, 9} and not {0, 7, 9}. The flag makes this
                // happen once; without it each new model would wipe the ones before.
                set.models.clear();
                set.holdsDefault = false;
            }
            // With a ModelCount of 5 the sixth call gets null and the set stays at five. The
            // pointer holds until the next append, which may move the elements.
            return set.models.size() < CGLEEntityProps::ModelCount ? &set.models.emplace_back() : nullptr;
        };
        return capped;
    }();
    return &handler;
}

// Here the two names are the corners within one BlockingArea element, apart from the type's own
// fields of the same names. The corners are stored as read, so low may lie above high;
// GetBoundingBox allows for that.
const CFieldInfo* BlockingRectFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::Embedded("Blocked1", QN_FIELD_OFFSET(CBlockingRect, low), sizeof(C2DVector),
                             GetPositionFieldTable()),
        CFieldInfo::Embedded("Blocked2", QN_FIELD_OFFSET(CBlockingRect, high), sizeof(C2DVector),
                             GetPositionFieldTable()),
        CFieldInfo::End(),
    };
    return table;
}

CFieldInfo Vector(const char* name, uint32_t offset) {
    return CFieldInfo::Embedded(name, offset, sizeof(C2DVector), GetPositionFieldTable());
}

// This helper and the next two fix the member's size in bytes: 1 for a bool, 4 for an int32_t or a
// float. A member of another width needs its own entry.
CFieldInfo Bool(const char* name, uint32_t offset) {
    return CFieldInfo::Member(name, offset, 1, &QN::BoolFieldHandler);
}

CFieldInfo Int(const char* name, uint32_t offset) {
    return CFieldInfo::Member(name, offset, 4, &QN::IntFieldHandler);
}

CFieldInfo Float(const char* name, uint32_t offset) {
    return CFieldInfo::Member(name, offset, 4, &QN::FloatFieldHandler);
}

}  // namespace

// Constructor and destructor stand here because the header only declares CGLEBehaviorProps, and
// deleting through the unique_ptr members needs the whole type.
CGLEEntityProps::CGLEEntityProps() = default;
CGLEEntityProps::~CGLEEntityProps() = default;

bool CGLEEntityProps::CheckData(const char* prefix) {
    // The virtual GetClassIdentifier gives the id, so a derived props class that overrides it is
    // checked as itself.
    QN::CheckPropsClass(prefix, entityClass, GetClassIdentifier());
    for (const auto& behavior : m_behaviorProps)
        behavior->CheckData(prefix);
    return true;
}

#define QN_PROPS_OFFSET(member) QN_FIELD_OFFSET(CGLEEntityProps, member)

// A member without an entry here keeps its default on reading, as behaviorSlotCount does. The
// models member needs none, being a reference to the vector inside modelSet. End has to stay last,
// as it closes the table.
const CFieldInfo* CGLEEntityProps::GetFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::Member("Class", QN_PROPS_OFFSET(entityClass), 4, &QN::ClassIDFieldHandler),
        CFieldInfo::Member("Category", QN_PROPS_OFFSET(categories), 4, &EntityCategoryFieldHandler,
                           QN::GetVectorListHandler<uint32_t>()),
        Vector("ApproachPos", QN_PROPS_OFFSET(approachPos)),
        Float("ApproachR", QN_PROPS_OFFSET(approachR)),
        Vector("Blocked1", QN_PROPS_OFFSET(blocked1)),
        Vector("Blocked2", QN_PROPS_OFFSET(blocked2)),
        CFieldInfo::Embedded("BlockingArea", QN_PROPS_OFFSET(blockingArea), sizeof(CBlockingRect),
                             BlockingRectFieldTable(), QN::GetVectorListHandler<CBlockingRect>()),
        Int("NumBlockedPoints", QN_PROPS_OFFSET(numBlockedPoints)),
        Float("SnapTolerance", QN_PROPS_OFFSET(snapTolerance)),
        Bool("CanFloat", QN_PROPS_OFFSET(canFloat)),
        Bool("CanDrown", QN_PROPS_OFFSET(canDrown)),
        Bool("MapFileDontSave", QN_PROPS_OFFSET(mapFileDontSave)),
        CFieldInfo::Member("Race", QN_PROPS_OFFSET(race), 4, &RaceFieldHandler),
        Bool("NeedsPlayer", QN_PROPS_OFFSET(needsPlayer)),
        Bool("ForceNoPlayer", QN_PROPS_OFFSET(forceNoPlayer)),
        Int("MaxHealth", QN_PROPS_OFFSET(maxHealth)),
        CFieldInfo::Embedded("Models", QN_PROPS_OFFSET(modelSet), sizeof(CGLEModelSet), CGLEModelSet::GetFieldTable()),
        Bool("AdjustWalkAnimSpeed", QN_PROPS_OFFSET(adjustWalkAnimSpeed)),
        Float("Exploration", QN_PROPS_OFFSET(exploration)),
        Int("ExperiencePoints", QN_PROPS_OFFSET(experiencePoints)),
        Bool("Visible", QN_PROPS_OFFSET(visible)),
        CFieldInfo::Member("AccessCategory", QN_PROPS_OFFSET(accessCategory), 4, &AccessCategoryFieldHandler),
        Bool("DoNotExecute", QN_PROPS_OFFSET(doNotExecute)),
        Bool("DeleteWhenBuiltOn", QN_PROPS_OFFSET(deleteWhenBuiltOn)),
        Bool("DividesTwoSectors", QN_PROPS_OFFSET(dividesTwoSectors)),
        CFieldInfo::End(),
    };
    return table;
}

#undef QN_PROPS_OFFSET

const CFieldInfo* CGLEModelSet::GetFieldTable() {
    // The list handler works on the whole set, which starts with its vector.
    static_assert(offsetof(CGLEModelSet, models) == 0);
    static const CFieldInfo table[] = {
        CFieldInfo::Member("Model", 0, 4, &ModelFieldHandler, ModelListHandler()),
        CFieldInfo::End(),
    };
    return table;
}

// Takes the least and greatest of both corners of the rectangles, so their order does not matter.
// Rectangles (0, 0)-(2, 1) and (3, 4)-(1, -1) give min (0, -1) and max (3, 4).
void CGLEEntityProps::GetBoundingBox(C2DVector& min, C2DVector& max) const {
    // Without this exit the inverted starting values would reach the caller, and HasBlocking would
    // take them for a huge box.
    if (blockingArea.empty()) {
        min = {0.0f, 0.0f};
        max = {0.0f, 0.0f};
        return;
    }
    min = {LargestFloat, LargestFloat};
    max = {-LargestFloat, -LargestFloat};
    for (const CBlockingRect& rect : blockingArea) {
        min.x = std::min({min.x, rect.low.x, rect.high.x});
        min.y = std::min({min.y, rect.low.y, rect.high.y});
        max.x = std::max({max.x, rect.low.x, rect.high.x});
        max.y = std::max({max.y, rect.low.y, rect.high.y});
    }
}

bool CGLEEntityProps::HasBlocking() const {
    C2DVector min;
    C2DVector max;
    GetBoundingBox(min, max);
    // Extent along one axis is enough: (0, 0)-(2, 0) counts as blocking. A single rectangle with
    // equal corners does not, unless there are blocked points.
    const bool spread = std::fabs(max.x - min.x) > 1e-10f || std::fabs(max.y - min.y) > 1e-10f;
    return spread || numBlockedPoints != 0;
}

bool CGLEEntityProps::IsInCategory(uint32_t category) const {
    return std::find(categories.begin(), categories.end(), category) != categories.end();
}

void CGLEEntityProps::AddBehaviorProps(std::unique_ptr<CGLEBehaviorProps> props) {
    // Null is dropped here because CheckData calls through the entries without testing them.
    if (props)
        m_behaviorProps.push_back(std::move(props));
}

// The table starts with one null entry for type 0, so a type id is its own index and GetCount
// answers 1 before any type is set.
CGLEEntitiesProps::CGLEEntitiesProps(QN::IIDManager* entityTypeIds, QN::IIDManager* categoryIds)
    : m_entityTypeIds(entityTypeIds), m_categoryIds(categoryIds), m_props(1) {}

CGLEEntitiesProps::~CGLEEntitiesProps() = default;

bool CGLEEntitiesProps::CheckData(const char* /*prefix*/) {
    for (uint32_t type = 1; type < m_props.size(); ++type) {
        if (!m_props[type])
            continue;
        // A missing id table and an id without a name both end as an empty prefix, so the props do
        // not get a null one.
        const char* name = m_entityTypeIds ? m_entityTypeIds->GetNameByID(type) : nullptr;
        m_props[type]->CheckData(name ? name : "");
    }
    return true;
}

// Blocked1 (3, 0) and Blocked2 (-1, 2) give low (-1, 0) and high (3, 2). A type that already has a
// rectangle is passed over, so a second run adds nothing.
void CGLEEntitiesProps::ComputeBoundingBoxes() {
    for (uint32_t type = 1; type < m_props.size(); ++type) {
        CGLEEntityProps* props = m_props[type].get();
        if (!props || !props->blockingArea.empty())
            continue;
        const C2DVector& a = props->blocked1;
        const C2DVector& b = props->blocked2;
        if (a.x == b.x && a.y == b.y)
            continue;
        props->blockingArea.push_back(
            {{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}});
    }
}

// Deletes the props the type had before; null props leave the type without any. Props handed in
// with a refused id are deleted too, since the call has taken them.
void CGLEEntitiesProps::SetProps(uint32_t type, std::unique_ptr<CGLEEntityProps> props) {
    if (type == 0 || type > QN::IIDManager::MaxID)
        return;
    // Setting type 7 in a new table makes 8 entries, with 1 to 6 null. Growth moves the owning
    // pointers and not the props, so results of GetProps stay good.
    if (m_props.size() <= type)
        m_props.resize(type + 1);
    m_props[type] = std::move(props);
}

std::unique_ptr<CGLEEntityProps> CGLEEntitiesProps::ReplaceProps(uint32_t type,
                                                                std::unique_ptr<CGLEEntityProps> props) {
    // A refused id gives the caller's own props back, so a result that is not null does not by
    // itself mean that something was replaced.
    if (type == 0 || type > QN::IIDManager::MaxID)
        return props;
    if (m_props.size() <= type)
        m_props.resize(type + 1);
    std::swap(m_props[type], props);
    return props;
}

CGLEEntityProps* CGLEEntitiesProps::GetProps(uint32_t type) const {
    return type >= 1 && type < m_props.size() ? m_props[type].get() : nullptr;
}

const CFieldInfo* GetEntitiesPropsFieldTable() {
    static const CFieldInfo table[] = {
        Float("DefaultWalkSpeed", QN_FIELD_OFFSET(CGLEEntitiesProps, defaultWalkSpeed)),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace EGL

QN_REGISTER_CLASS(EGL::CGLEEntityProps);
