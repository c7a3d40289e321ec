/*
 * Ties a widget's lifetime to that of one object created by name, and forwards events, mouse
 * capture and drawing to it. Registration runs the base step, then creates the object, gives it
 * the widget's id and default variables, and initialises it. The two object pointers are set
 * together and cleared together, so a null m_object is the one test for "no object" in the other
 * methods.
 */
#include "gui/engine/CustomWidget.h"

#include "core/ClassFactory.h"
#include "core/Log.h"
#include "core/TypeHandler.h"
#include "gui/engine/Engine.h"
#include "gui/engine/ICustomWidget.h"
#include "gui/engine/Renderer.h"

namespace EGUIX {

namespace {

const CColor MissingObjectOutline{255, 255, 255, 128};

}  // namespace

// The object ends before the base destructor runs, so the base part of the widget is still whole
// during the object's Destroy.
CCustomWidget::~CCustomWidget() {
    DestroyObject();
}

void* CCustomWidget::CastToIdentifier(uint32_t interfaceId) {
    // IRender is a second base at its own address within the widget. The cast yields that address;
    // a plain this, returned as void*, would be read as the wrong type.
    if (interfaceId == IRender::InterfaceId)
        return static_cast<IRender*>(this);
    return CBaseWidget::CastToIdentifier(interfaceId);
}

// The new widget starts with null object pointers and they are not copied, since two widgets
// sharing one object would both destroy it. The caller gets an unregistered widget.
CBaseWidget* CCustomWidget::Clone() const {
    auto* copy = new CCustomWidget();
    copy->CopyFieldsFrom(*this);
    copy->m_customClassName = m_customClassName;
    for (int i = 0; i < IntegerDefaultCount; ++i)
        copy->m_integerDefaults[i] = m_integerDefaults[i];
    for (int i = 0; i < StringDefaultCount; ++i)
        copy->m_stringDefaults[i] = m_stringDefaults[i];
    return copy;
}

bool CCustomWidget::RegisterInManager() {
    // The base step comes first, so the object is given the id of a widget that is already
    // registered.
    if (!CBaseWidget::RegisterInManager())
        return false;
    return CreateObject();
}

bool CCustomWidget::CreateObject() {
    // Registering a second time ends the earlier object here; otherwise its pointer would be
    // overwritten below and its Destroy would not be called.
    DestroyObject();
    const CEngine* engine = CEngine::GetInstance();
    if (engine && engine->GetAllRootsFlag())
        return false;
    QN::IClassFactory* factory = QN::GetClassFactory();
    // Id 0 stands for an unknown name. The factory is then not asked for an object, and the null
    // result falls through to the log message.
    const uint32_t classId = factory->GetIdentifierByName(m_customClassName.c_str());
    QN::IObject* made = classId ? factory->CreateObject(classId) : nullptr;
    auto* object = made ? static_cast<ICustomWidget*>(made->CastToIdentifier(ICustomWidget::InterfaceId)) : nullptr;
    if (!object) {
        // Reached with a non-null pointer when the class exists but offers no ICustomWidget. There
        // is no Destroy to call then, so the object is deleted directly; for an unknown name this
        // deletes null, which does nothing.
        delete made;
        QN::Log("The custom widget class \"%s\" is unknown.\n", m_customClassName.c_str());
        return false;
    }
    m_object = object;
    m_hosted = made;
    // The id and all defaults are handed over before Initialize, so that the object can rely on
    // them there.
    m_object->SetWidgetID(GetID());
    for (int i = 0; i < IntegerDefaultCount; ++i)
        m_object->SetIntegerUserVariable(i, m_integerDefaults[i]);
    for (int i = 0; i < StringDefaultCount; ++i)
        m_object->SetStringUserVariable(i, m_stringDefaults[i].c_str());
    m_object->Initialize();
    return true;
}

void CCustomWidget::DestroyObject() {
    // Both members are cleared before Destroy is called, so a call that comes back into the widget
    // meanwhile finds no object and cannot end it twice.
    ICustomWidget* object = m_object;
    m_object = nullptr;
    m_hosted = nullptr;
    if (object)
        object->Destroy();
}

bool CCustomWidget::CapturesMouseButtons() const {
    return m_object && m_object->CapturesMouseButtons();
}

uint32_t CCustomWidget::OnEvent(const QN::CEvent& event, const QN::CEvent& original) {
    return m_object && m_object->HandleEvent(*this, event, original) ? GetID() : 0;
}

// With an object the answer is true whatever the object drew; without one it is the renderer's
// answer, or false if there is no renderer.
bool CCustomWidget::Render(const CRectangle& absolute) {
    if (m_object) {
        m_object->Render(*this, absolute);
        return true;
    }
    CRenderer* renderer = GetRenderer();
    return renderer && renderer->RenderRectangleOutline(MissingObjectOutline, true, absolute);
}

const QN::CFieldInfo* CCustomWidget::GetFieldTable() {
    using QN::CFieldInfo;
    using QN::IntFieldHandler;
    constexpr uint32_t integer = sizeof(int32_t);
    // Array elements are addressed by byte offset from the start of the array: integer 3 lies at 3
    // * 4 = 12. The rows are written out one by one, so a larger default count also needs new rows
    // here.
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(CBaseWidget), CBaseWidget::GetFieldTable()),
        CFieldInfo::Member("CustomClassName", QN_FIELD_OFFSET(CCustomWidget, m_customClassName), sizeof(std::string),
                           &QN::StdStringFieldHandler),
        CFieldInfo::Member("IntegerUserVariable0DefaultValue", QN_FIELD_OFFSET(CCustomWidget, m_integerDefaults),
                           integer, &IntFieldHandler),
        CFieldInfo::Member("IntegerUserVariable1DefaultValue",
                           QN_FIELD_OFFSET(CCustomWidget, m_integerDefaults) + integer, integer, &IntFieldHandler),
        CFieldInfo::Member("IntegerUserVariable2DefaultValue",
                           QN_FIELD_OFFSET(CCustomWidget, m_integerDefaults) + 2 * integer, integer, &IntFieldHandler),
        CFieldInfo::Member("IntegerUserVariable3DefaultValue",
                           QN_FIELD_OFFSET(CCustomWidget, m_integerDefaults) + 3 * integer, integer, &IntFieldHandler),
        CFieldInfo::Member("IntegerUserVariable4DefaultValue",
                           QN_FIELD_OFFSET(CCustomWidget, m_integerDefaults) + 4 * integer, integer, &IntFieldHandler),
        CFieldInfo::Member("IntegerUserVariable5DefaultValue",
                           QN_FIELD_OFFSET(CCustomWidget, m_integerDefaults) + 5 * integer, integer, &IntFieldHandler),
        CFieldInfo::Member("StringUserVariable0DefaultValue", QN_FIELD_OFFSET(CCustomWidget, m_stringDefaults),
                           sizeof(std::string), &QN::StdStringFieldHandler),
        CFieldInfo::Member("StringUserVariable1DefaultValue",
                           QN_FIELD_OFFSET(CCustomWidget, m_stringDefaults) + sizeof(std::string), sizeof(std::string),
                           &QN::StdStringFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace EGUIX
