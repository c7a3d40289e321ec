/*
 * Joins a button's behaviour, its materials and its tooltip into one widget. Events go to the
 * button helper first, and the state it leaves behind is the index of the material that Render
 * draws. The free functions at the top let the field system read and walk the fixed material array
 * as if it were a growing list. Registration and relayout apply the state rule again, because the
 * flags may have been loaded without a state.
 */
#include "gui/engine/ButtonWidget.h"

#include "gui/engine/Renderer.h"

namespace EGUIX {

namespace {

// Walks the array for the field system. The started flag separates "before the first element" from
// "at element 0", since the position is 0 in both cases.
struct CMaterialCursor {
    CButtonMaterials* list;
    int32_t position;
    bool started;
};

// Hands out the next slot and counts it: the first five calls return materials 0 to 4, and the
// sixth returns null and leaves the count at 5.
void* AddMaterial(void* container) {
    auto* list = static_cast<CButtonMaterials*>(container);
    if (list->read >= CButtonMaterials::Count)
        return nullptr;
    return &list->materials[list->read++];
}

void* AddMaterialWithAttributes(void* container, const QN::CXmlAttributeTable*) {
    return AddMaterial(container);
}

// Allocated here and released by DestroyMaterialCursor, so each cursor needs that call once.
void* CreateMaterialCursor(void* container) {
    return new CMaterialCursor{static_cast<CButtonMaterials*>(container), 0, false};
}

// Must be called before the first element is read. Calls one to five return true at positions 0 to
// 4; the sixth moves to 5 and returns false, and further calls stay there.
bool NextMaterial(void* cursor) {
    auto& it = *static_cast<CMaterialCursor*>(cursor);
    if (!it.started)
        it.started = true;
    else if (it.position < CButtonMaterials::Count)
        ++it.position;
    return it.position < CButtonMaterials::Count;
}

void* CurrentMaterial(void* cursor) {
    auto& it = *static_cast<CMaterialCursor*>(cursor);
    return it.started && it.position < CButtonMaterials::Count ? &it.list->materials[it.position] : nullptr;
}

void DestroyMaterialCursor(void* cursor) {
    delete static_cast<CMaterialCursor*>(cursor);
}

// The full array size, not the number read: slots that no element filled are counted and walked
// too.
uint32_t MaterialCount(const void*) {
    return CButtonMaterials::Count;
}

constexpr QN::CFieldListHandler ButtonMaterialsHandler = {
    &AddMaterial,           &AddMaterialWithAttributes, &CreateMaterialCursor, &NextMaterial,
    &CurrentMaterial,       &DestroyMaterialCursor,     nullptr,               &MaterialCount,
};

}  // namespace

const QN::CFieldListHandler* CButtonMaterials::ListHandler() {
    return &ButtonMaterialsHandler;
}

// With several base classes, each interface may lie at its own address inside the object. The
// casts are needed because the caller gets a bare void pointer and can only turn it back into the
// type it asked for.
void* CButtonWidget::CastToIdentifier(uint32_t interfaceId) {
    if (interfaceId == ClassId)
        return this;
    if (interfaceId == IRender::InterfaceId)
        return static_cast<IRender*>(this);
    if (interfaceId == IMaterialAccess::InterfaceId)
        return static_cast<IMaterialAccess*>(this);
    return CBaseWidget::CastToIdentifier(interfaceId);
}

CBaseWidget* CButtonWidget::Clone() const {
    auto* copy = new CButtonWidget();
    copy->CopyButtonFields(*this);
    return copy;
}

void CButtonWidget::CopyButtonFields(const CButtonWidget& other) {
    CopyFieldsFrom(other);
    m_buttonHelper.CopyFields(other.m_buttonHelper);
    for (int32_t i = 0; i < CButtonMaterials::Count; ++i)
        m_materials.materials[i] = other.m_materials.materials[i];
    // Marks the array as full, so reading further elements into a copy cannot overwrite the copied
    // materials.
    m_materials.read = CButtonMaterials::Count;
    m_toolTipHelper.CopyFields(other.m_toolTipHelper);
}

bool CButtonWidget::RegisterInManager() {
    const bool registered = CBaseWidget::RegisterInManager();
    m_buttonHelper.ApplyStateRule();
    return registered;
}

// Relayout drops a mouse-over state back to Normal or HighLighted but leaves a press alone.
bool CButtonWidget::Relayout() {
    m_buttonHelper.ApplyStateRule();
    return CBaseWidget::Relayout();
}

uint32_t CButtonWidget::OnEvent(const QN::CEvent& event, const QN::CEvent& original) {
    // Read before the helper runs, because it is still needed as the return value when the button
    // may be gone.
    const uint32_t id = GetID();
    if (m_buttonHelper.OnEvent(id, GetGroup(), event))
        return id;  // the action may have destroyed the button: nothing of it is touched after
    m_toolTipHelper.OnEvent(id, event);
    return CBaseWidget::OnEvent(event, original);
}

bool CButtonWidget::Render(const CRectangle& absolute) {
    CRenderer* renderer = GetRenderer();
    // State values 0 to 4 are used directly as material indices, so the order of EState and the
    // order of the saved materials must stay the same.
    CMaterial* material = GetMaterial(m_buttonHelper.GetState());
    return renderer && material && renderer->RenderMaterial(*material, true, absolute);
}

void CButtonWidget::SetMaterialTexture(int32_t index, const char* textureFile) {
    if (CMaterial* material = GetMaterial(index))
        material->SetTexture(textureFile);
}

// The values are stored as given, without clamping, and an index outside 0 to 4 is ignored.
void CButtonWidget::SetMaterialColor(int32_t index, int32_t red, int32_t green, int32_t blue, int32_t alpha) {
    if (CMaterial* material = GetMaterial(index))
        material->color = CColor{red, green, blue, alpha};
}

CMaterial* CButtonWidget::GetMaterial(int32_t index) {
    return index >= 0 && index < CButtonMaterials::Count ? &m_materials.materials[index] : nullptr;
}

const QN::CFieldInfo* CButtonWidget::GetFieldTable() {
    using QN::CFieldInfo;
    // For "Materials" the size and the table describe one CMaterial, while the offset points to
    // the whole CButtonMaterials that the list handler receives as its container.
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(CBaseWidget), CBaseWidget::GetFieldTable()),
        CFieldInfo::Embedded("ButtonHelper", QN_FIELD_OFFSET(CButtonWidget, m_buttonHelper), sizeof(CButtonHelper),
                             CButtonHelper::GetFieldTable()),
        CFieldInfo::Embedded("Materials", QN_FIELD_OFFSET(CButtonWidget, m_materials), sizeof(CMaterial),
                             CMaterial::GetFieldTable(), CButtonMaterials::ListHandler()),
        CFieldInfo::Embedded("ToolTipHelper", QN_FIELD_OFFSET(CButtonWidget, m_toolTipHelper),
                             sizeof(CToolTipHelper), CToolTipHelper::GetFieldTable()),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace EGUIX
