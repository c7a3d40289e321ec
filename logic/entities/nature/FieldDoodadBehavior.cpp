/*
 * Plants a grid of crops around a field's centre and keeps their ids in one flat list, through
 * which rows are looked up, ordered and replanted. A field not yet set up starts in task state 1,
 * where it prepares the ground, fixes its centre, plants and drops to state 0; from then on events
 * drive the work. Row orders go out from the field to its crops, while a crop whose link ends is
 * reported back and replaced in its old slot. Crops and flowers share the list, so flowerMode
 * decides how it may be read.
 */
#include "logic/entities/nature/FieldDoodadBehavior.h"

#include "core/ClassFactory.h"
#include "core/Log.h"
#include "core/TypeHandler.h"
#include "core/TypeHandlerID.h"
#include "core/VectorListHandler.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/Landscape.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/ResourceDoodad.h"
#include "logic/entities/movement/GridPosition.h"
#include "logic/entities/nature/FieldCropEvents.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EngineFieldTypes.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GlueIDManagers.h"
#include "logic/interfaces/NetEvents.h"
#include "logic/interfaces/events/FieldEventIds.h"

#include <algorithm>

namespace GGL {

namespace {

// Two pi, so a random fraction of it serves as an orientation in radians.
constexpr float FullTurn = 6.2831855f;

// A function and not a table pointer, because IDFieldHandler takes its address as a template
// argument in the SoilType entry.
QN::IIDManager* TerrainTypeIDs() { return GGlue::GetGlueIDTable(GGlue::EGlueIDTable::TerrainTypes); }

// The crop writes its answer into the event itself. A missing crop, such as a slot holding 0,
// counts as not sowable and so keeps its whole row from being offered by OnFirstSowableCrop.
bool AskCanBeSown(uint32_t cropId) {
    EGL::CGLEEntity* crop = EGL::GetEntityByID(cropId);
    if (!crop)
        return false;
    EGL::CEventGetValueBool ask(FieldEvents::CanBeSown);
    crop->DispatchEvent(ask);
    return ask.GetValue();
}

EGL::C2DVector Add(const EGL::C2DVector& a, const EGL::C2DVector& b) { return {a.x + b.x, a.y + b.y}; }

}  // namespace

const QN::CFieldInfo* CGLBehaviorFieldDoodadProps::GetFieldTable() {
    using QN::CFieldInfo;
    using P = CGLBehaviorFieldDoodadProps;
    // The sizes are written by hand, so a member that changes its type needs its size changed here
    // too. For Flower the 4 is the size of one element, and the extra list handler covers the
    // vector.
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEBehaviorProps), EGL::CGLEBehaviorProps::GetFieldTable()),
        CFieldInfo::Member("Crop", QN_FIELD_OFFSET(P, crop), 4, &EGL::EntityTypeFieldHandler),
        CFieldInfo::Member("Good", QN_FIELD_OFFSET(P, good), 4, &GetGoodIdFieldHandler()),
        CFieldInfo::Member("SoilType", QN_FIELD_OFFSET(P, soilType), 4, &QN::IDFieldHandler<&TerrainTypeIDs>),
        CFieldInfo::Member("NumCropsInRow", QN_FIELD_OFFSET(P, numCropsInRow), 4, &QN::UIntFieldHandler),
        CFieldInfo::Member("NumberOfRows", QN_FIELD_OFFSET(P, numberOfRows), 4, &QN::UIntFieldHandler),
        CFieldInfo::Member("CropSpacing", QN_FIELD_OFFSET(P, cropSpacing), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("RowSpacing", QN_FIELD_OFFSET(P, rowSpacing), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("NumFlowers", QN_FIELD_OFFSET(P, numFlowers), 4, &QN::UIntFieldHandler),
        CFieldInfo::Member("Flower", QN_FIELD_OFFSET(P, flower), 4, &EGL::EntityTypeFieldHandler,
                           QN::GetU32VectorListHandler()),
        CFieldInfo::End(),
    };
    return table;
}

const QN::CFieldInfo* CBehaviorFieldDoodad::GetFieldTable() {
    using QN::CFieldInfo;
    using B = CBehaviorFieldDoodad;
    // The m_ copies of the props are not listed, so a loaded field has them at 0 until
    // SetPropsAfterLoad runs. With m_numberOfRows still 0, SendToRow would drop every order.
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEBehavior), EGL::CGLEBehavior::GetFieldTable()),
        CFieldInfo::Member("IsFlowerMode", QN_FIELD_OFFSET(B, flowerMode), 1, &QN::BoolFieldHandler),
        CFieldInfo::Member("IsSetUp", QN_FIELD_OFFSET(B, isSetUp), 1, &QN::BoolFieldHandler),
        CFieldInfo::Embedded("Center", QN_FIELD_OFFSET(B, center), sizeof(EGL::C2DVector),
                             EGL::GetPositionFieldTable()),
        CFieldInfo::Member("Planted", QN_FIELD_OFFSET(B, planted), 4, &QN::UIntFieldHandler,
                           QN::GetU32VectorListHandler()),
        CFieldInfo::End(),
    };
    return table;
}

void CBehaviorFieldDoodad::AddHandlers(uint32_t id) {
    CGLEBehavior::AddHandlers(id);
    EGL::CGLEEntity* entity = GetEntity();
    if (!entity)
        return;
    using Self = CBehaviorFieldDoodad;
    entity->AddStateHandler(0, new EGL::TStateHandler<Self>(this, &Self::OnRestState));
    entity->AddStateHandler(1, new EGL::TStateHandler<Self>(this, &Self::OnSetUpState));
    // The event id stands twice in each registration below, as the key and as the template
    // argument, and the two agree in every pair.
    entity->AddEventHandler(
        FieldEvents::FirstSowableCrop,
        new EGL::TEventHandler<FieldEvents::FirstSowableCrop, QN::CEvent, Self>(this, &Self::OnFirstSowableCrop));
    entity->AddEventHandler(
        FieldEvents::FirstResource,
        new EGL::TEventHandler<FieldEvents::FirstResource, QN::CEvent, Self>(this, &Self::OnFirstResource));
    entity->AddEventHandler(
        FieldEvents::CropLinkEnded,
        new EGL::TEventHandler<FieldEvents::CropLinkEnded, QN::CEvent, Self>(this, &Self::OnCropLinkEnded));
    entity->AddEventHandler(FieldEvents::LockRow,
                            new EGL::TEventHandler<FieldEvents::LockRow, QN::CEvent, Self>(this, &Self::OnLockRow));
    entity->AddEventHandler(FieldEvents::UnlockRow,
                            new EGL::TEventHandler<FieldEvents::UnlockRow, QN::CEvent, Self>(this, &Self::OnUnlockRow));
    entity->AddEventHandler(FieldEvents::SowRow,
                            new EGL::TEventHandler<FieldEvents::SowRow, QN::CEvent, Self>(this, &Self::OnSowRow));
    entity->AddEventHandler(FieldEvents::ToFlowers,
                            new EGL::TEventHandler<FieldEvents::ToFlowers, QN::CEvent, Self>(this, &Self::OnToFlowers));
    entity->AddEventHandler(FieldEvents::ToCrops,
                            new EGL::TEventHandler<FieldEvents::ToCrops, QN::CEvent, Self>(this, &Self::OnToCrops));
    entity->AddEventHandler(FieldEvents::GetGood,
                            new EGL::TEventHandler<FieldEvents::GetGood, QN::CEvent, Self>(this, &Self::OnGetGood));
    // A loaded field comes with isSetUp already true and keeps its saved planting, so the flag
    // must hold its loaded value before this runs. It is set when the state is requested, not when
    // planting is done, so another call does not request it again.
    if (!isSetUp) {
        entity->SetTaskState(1);
        isSetUp = true;
    }
}

// The props pointer is kept beside the copies because PlantFlowers reads the flower types and
// their number through it, so the props must outlive this behaviour. When the cast gives null, the
// earlier copies stay and PlantFlowers does nothing.
void CBehaviorFieldDoodad::SetProps(const EGL::CGLEBehaviorProps* props) {
    m_props = QN::CastByClassId<CGLBehaviorFieldDoodadProps>(props);
    if (!m_props)
        return;
    m_crop = m_props->crop;
    m_good = m_props->good;
    m_soilType = m_props->soilType;
    m_numCropsInRow = m_props->numCropsInRow;
    m_numberOfRows = m_props->numberOfRows;
    m_cropSpacing = m_props->cropSpacing;
    m_rowSpacing = m_props->rowSpacing;
}

// A row of n crops has n - 1 gaps: 5 crops at spacing 100 span 400. Testing for 0 first keeps the
// unsigned subtraction from wrapping to a huge number.
float CBehaviorFieldDoodad::GridWidth() const {
    return static_cast<float>(m_numCropsInRow > 0 ? m_numCropsInRow - 1 : 0) * m_cropSpacing;
}

// Counts gaps between rows in the same way: 3 rows at spacing 150 span 300, and a single row spans
// 0.
float CBehaviorFieldDoodad::GridHeight() const {
    return static_cast<float>(m_numberOfRows > 0 ? m_numberOfRows - 1 : 0) * m_rowSpacing;
}

int CBehaviorFieldDoodad::OnRestState(int) { return -1; }

int CBehaviorFieldDoodad::OnSetUpState(int) {
    EGL::CGLEEntity* field = GetEntity();
    if (!field)
        return -1;
    // Must come before planting, since it sets the centre around which PlantCrops lays the grid.
    PrepareGround();
    PlantCrops();
    field->UnregisterFromRegions();
    // Leaving state 1 keeps a later turn from planting a second grid on top of the first.
    field->SetTaskState(0);
    QN::Log("Field %u: planted %zu crops.\n", field->GetID(), planted.size());
    return -1;
}

// Relies on the caller having checked that the field entity exists. Without a world or landscape
// the ground stays as it is, but the centre is still worked out.
void CBehaviorFieldDoodad::PrepareGround() {
    const EGL::CGLEEntity* field = GetEntity();
    EGL::CGLEGameLogic* world = field->GetWorld();
    const EGL::C2DVector p = field->GetPosition();
    // Half the grid plus a margin of 100 on each side: a grid 400 wide gives 300 here, so the
    // painted ground is 600 wide.
    const EGL::C2DVector d{GridWidth() / 2.0f + 100.0f, GridHeight() / 2.0f + 100.0f};
    const EGL::C2DVector low{-d.x, -d.y};
    if (EGL::CGLELandscape* landscape = world ? world->GetLandscape() : nullptr) {
        // The soil type is narrowed to 8 bits, so its id must lie within 0 to 255 to arrive
        // unchanged.
        landscape->PaintTerrainType(p, low, d, static_cast<uint8_t>(m_soilType), field->GetOrientation());
        landscape->FlattenArea(p, low, d, 0.0f);
    }
    int32_t x1 = 0;
    int32_t y1 = 0;
    int32_t x2 = 0;
    int32_t y2 = 0;
    // Both corners are brought to grid points 100 units apart and the centre is their midpoint, so
    // it may differ from the field's own position. Grid corners (10, 20) and (16, 24) become
    // (1000, 2000) and (1600, 2400), which puts the centre at (1300, 2200).
    WorldToGridPosition(p - d, x1, y1, 2);
    WorldToGridPosition(Add(p, d), x2, y2, 1);
    const EGL::C2DVector c1{static_cast<float>(x1) * 100.0f, static_cast<float>(y1) * 100.0f};
    const EGL::C2DVector c2{static_cast<float>(x2) * 100.0f, static_cast<float>(y2) * 100.0f};
    center = Add(c1, (c2 - c1) * 0.5f);
}

// Gives 0 without a world or a crop type. Callers store that 0 too, so the crops after it keep
// their index.
uint32_t CBehaviorFieldDoodad::CreateCrop(const EGL::C2DVector& position, float orientation, uint32_t row,
                                          uint32_t column) {
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::GetCurrent();
    if (!world)
        return 0;
    EGL::CGLEEntityCreator creator;
    creator.type = m_crop;
    creator.position = position;
    creator.orientation = orientation;
    const uint32_t id = m_crop ? world->CreateEntity(creator, true) : 0;
    EGL::CGLEEntity* crop = EGL::GetEntityByID(id);
    if (!crop)
        return id;
    // The crop is told its place before it is linked; OnCropLinkEnded later asks for that place to
    // give it to the replacement.
    EGL::CEventRowColumn place(FieldEvents::SetRowColumn, static_cast<int32_t>(row), static_cast<int32_t>(column));
    crop->DispatchEvent(place);
    EGL::AttachEntity(&crop->GetAttachable(), ATTACHMENT_CROP_FIELD.GetID(), GetEntityID(), FieldEvents::CropLinkEnded,
                      0);
    return id;
}

// Appends row by row, so planted must be empty at the start and center already set; CropAt depends
// on this order.
void CBehaviorFieldDoodad::PlantCrops() {
    const EGL::CGLEEntity* field = GetEntity();
    const float a = field->GetOrientation();
    const float w = GridWidth();
    const float h = GridHeight();
    for (uint32_t r = 0; r < m_numberOfRows; ++r) {
        for (uint32_t c = 0; c < m_numCropsInRow; ++c) {
            // With 40 crops in a row and 30 rows, planting stops at 1024: rows 0 to 24 are full
            // (1000 crops) and row 25 gets 24. CropAt gives 0 for the remaining places.
            if (planted.size() >= MaxPlanted) {
                QN::Log("Field %u: more than %u crops; the rest is not planted.\n", field->GetID(), MaxPlanted);
                return;
            }
            // Places are counted from the middle of the grid: 5 crops at spacing 100 stand at
            // -200, -100, 0, 100 and 200. The offset is rotated before the centre is added, as
            // otherwise the grid would swing around the world's origin.
            EGL::C2DVector offset{static_cast<float>(c) * m_cropSpacing - w / 2.0f,
                                  static_cast<float>(r) * m_rowSpacing - h / 2.0f};
            offset.Rotate(a);
            const float orientation = GetRandomFloat() * FullTurn;
            planted.push_back(CreateCrop(Add(center, offset), orientation, r, c));
        }
    }
}

// Gives each flower type its own band across the field and scatters its flowers at random inside
// it.
void CBehaviorFieldDoodad::PlantFlowers() {
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::GetCurrent();
    const EGL::CGLEEntity* field = GetEntity();
    if (!m_props || m_props->flower.empty() || !world || !field)
        return;
    const auto n = static_cast<uint32_t>(m_props->flower.size());
    // The division drops the remainder: 10 flowers of 3 types give 3 of each, 9 in all. The second
    // term keeps the total within MaxPlanted.
    const uint32_t k = std::min(m_props->numFlowers / n, MaxPlanted / n);
    const float w = GridWidth();
    const float h = GridHeight();
    // The n bands of depth s and the gaps g between them share the height. For h = 400 and 3
    // types, s is 100 and g is 50, so the bands start at 0, 150 and 300 and the last ends at 400.
    // A single type has no gap, and the test avoids dividing by zero.
    const float s = h / static_cast<float>(n + 1);
    const float g = n >= 2 ? s / static_cast<float>(n - 1) : 0.0f;
    const EGL::C2DVector corner = center - EGL::C2DVector{w, h} * 0.5f;
    const float a = field->GetOrientation();
    for (uint32_t t = 0; t < n; ++t) {
        for (uint32_t i = 0; i < k; ++i) {
            const float u = GetRandomFloat();
            const float v = GetRandomFloat();
            // Here v spreads the flower over the width and u over the depth of band t. The point
            // is built unrotated and then turned around the centre, like the crops.
            EGL::C2DVector point{corner.x + v * w, corner.y + (g + s) * static_cast<float>(t) + u * s};
            EGL::C2DVector fromCenter = point - center;
            fromCenter.Rotate(a);
            EGL::CGLEEntityCreator creator;
            creator.type = m_props->flower[t];
            creator.position = Add(center, fromCenter);
            creator.orientation = GetRandomFloat() * FullTurn;
            planted.push_back(creator.type ? world->CreateEntity(creator, true) : 0);
        }
    }
}

void CBehaviorFieldDoodad::RemoveAndSwap(bool toFlowers) {
    for (uint32_t id : planted) {
        EGL::CGLEEntity* entity = EGL::GetEntityByID(id);
        if (!entity)
            continue;
        // The loop still sees the old mode. Crops are unlinked before they are killed, because a
        // CropLinkEnded event arriving now would make the field replant them; flowers were never
        // linked.
        if (!flowerMode)
            entity->GetAttachable().DetachEntity(ATTACHMENT_CROP_FIELD.GetID(), GetEntityID(), false);
        entity->Kill(false);
    }
    // The list must be empty before planting, since both planters append to it.
    planted.clear();
    flowerMode = toFlowers;
    // With no flower types in the props nothing is planted, and the field stays bare until it is
    // told to go back to crops.
    if (toFlowers)
        PlantFlowers();
    else
        PlantCrops();
}

// The index is computed in 64 bits so that a large row cannot overflow it. With 5 crops in a row,
// row 2 and place 3 give index 13. A column beyond the row would reach into the next one, so
// callers keep it below m_numCropsInRow.
uint32_t CBehaviorFieldDoodad::CropAt(uint32_t row, uint32_t column) const {
    const uint64_t index = static_cast<uint64_t>(row) * m_numCropsInRow + column;
    return index < planted.size() ? planted[index] : 0;
}

void CBehaviorFieldDoodad::SendToRow(int32_t row, uint32_t eventId) {
    if (row < 0 || static_cast<uint32_t>(row) >= m_numberOfRows)
        return;
    for (uint32_t c = 0; c < m_numCropsInRow; ++c) {
        if (EGL::CGLEEntity* crop = EGL::GetEntityByID(CropAt(static_cast<uint32_t>(row), c))) {
            // A new event for each crop, so nothing a handler changes in it reaches the next crop.
            QN::CEvent order(eventId);
            crop->DispatchEvent(order);
        }
    }
}

// Answers with the first crop of the first row in which every crop can be sown. If there is none,
// or flowers stand, the event keeps its start value. A row length of 0 is refused because an empty
// row would pass as fully sowable.
void CBehaviorFieldDoodad::OnFirstSowableCrop(QN::CEvent* event) {
    auto* ask = dynamic_cast<EGL::CEventGetValueInt*>(event);
    if (!ask || flowerMode || m_numCropsInRow == 0)
        return;
    for (uint32_t r = 0; r < m_numberOfRows; ++r) {
        bool all = true;
        for (uint32_t c = 0; c < m_numCropsInRow && all; ++c)
            all = AskCanBeSown(CropAt(r, c));
        if (all) {
            ask->SetValue(static_cast<int>(CropAt(r, 0)));
            return;
        }
    }
}

// Searches the list in planting order, in either mode, for the first entity that is a resource. An
// event of another class ends the loop before it starts.
void CBehaviorFieldDoodad::OnFirstResource(QN::CEvent* event) {
    auto* ask = dynamic_cast<EGL::CEventGetValueInt*>(event);
    for (size_t i = 0; ask && i < planted.size(); ++i) {
        if (dynamic_cast<CResourceDoodad*>(EGL::GetEntityByID(planted[i]))) {
            ask->SetValue(static_cast<int>(planted[i]));
            return;
        }
    }
}

// Replants a lost crop at the same spot. The old entity must still be found by its id, since its
// position, orientation and row are read from it.
void CBehaviorFieldDoodad::OnCropLinkEnded(QN::CEvent* event) {
    const auto* ended = dynamic_cast<const EGL::CEvent1Entity*>(event);
    EGL::CGLEEntity* gone = ended ? EGL::GetEntityByID(ended->GetEntityID()) : nullptr;
    if (!gone || flowerMode)
        return;
    // A crop no longer in the list, as after a swap, is not replaced.
    auto place = std::find(planted.begin(), planted.end(), gone->GetID());
    if (place == planted.end())
        return;
    CEventGetRowColumn ask;
    gone->DispatchEvent(ask);
    // The new id takes over the old slot, so the other crops keep their row and place.
    const size_t index = static_cast<size_t>(place - planted.begin());
    planted[index] = CreateCrop(gone->GetPosition(), gone->GetOrientation(), ask.row, ask.column);
}

// The field receives LockRow but sends its crops Lock, a separate id; unlocking and sowing are
// passed on in the same way.
void CBehaviorFieldDoodad::OnLockRow(QN::CEvent* event) {
    if (const auto* row = dynamic_cast<const CEventIndex*>(event))
        SendToRow(row->GetIndex(), FieldEvents::Lock);
}

void CBehaviorFieldDoodad::OnUnlockRow(QN::CEvent* event) {
    if (const auto* row = dynamic_cast<const CEventIndex*>(event))
        SendToRow(row->GetIndex(), FieldEvents::Unlock);
}

void CBehaviorFieldDoodad::OnSowRow(QN::CEvent* event) {
    if (const auto* row = dynamic_cast<const CEventIndex*>(event))
        SendToRow(row->GetIndex(), FieldEvents::Sow);
}

// A repeated request is ignored, so flowers already standing are not killed and planted anew.
void CBehaviorFieldDoodad::OnToFlowers(QN::CEvent*) {
    if (!flowerMode)
        RemoveAndSwap(true);
}

// Lays the full grid again around the stored centre, with new random orientations.
void CBehaviorFieldDoodad::OnToCrops(QN::CEvent*) {
    if (flowerMode)
        RemoveAndSwap(false);
}

void CBehaviorFieldDoodad::OnGetGood(QN::CEvent* event) {
    if (auto* ask = dynamic_cast<CEventGetGoodType*>(event))
        ask->good = m_good;
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CGLBehaviorFieldDoodadProps);
QN_REGISTER_CLASS(GGL::CBehaviorFieldDoodad);
