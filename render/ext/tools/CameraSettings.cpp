/*
 * Carries one set of camera start values between an XML file and a receiver. Load and Save hand
 * the object and one field table to the serializer, so the table alone decides what a file holds.
 * Load changes just the values; a call to Apply must follow before the receiver sees them.
 * Failures come back as false, as core exceptions are caught inside both calls.
 */
#include "render/ext/tools/CameraSettings.h"

#include "core/Exception.h"
#include "core/FieldTable.h"
#include "core/FileStream.h"
#include "core/ReleasePtr.h"
#include "core/StreamOpenMode.h"
#include "core/TypeHandler.h"
#include "core/XmlSerializer.h"
#include "render/ext/tools/CameraHandle.h"
#include "render/ext/tools/ToolIds.h"
#include "render/ext/tools/ToolRuntimeClass.h"

#include <cmath>
#include <string>
#include <typeinfo>

namespace ERwTools {
namespace {

using QN::CFieldInfo;
using SettingsValues = CCameraSettings::SValues;
using Vector = CCameraSettings::SVector;
using Serializer = QN::TReleasePtr<QN::CXmlSerializer>;

// The shared table of a vector of three floats.
const CFieldInfo* VectorTable() {
    // Static, because the embedded entry of the main table keeps a pointer to it after this call
    // returns.
    static const CFieldInfo table[] = {
        CFieldInfo::Member("x", QN_FIELD_OFFSET(Vector, x), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("y", QN_FIELD_OFFSET(Vector, y), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("z", QN_FIELD_OFFSET(Vector, z), 4, &QN::FloatFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

// The document's root: the runtime class's name after its namespace.
std::string ElementName() {
    // Cuts after the last colon: "ERwTools::CCameraSettings" has it at index 9, so the name starts
    // at index 10. A name without a colon is used whole.
    const std::string name = EToolsManager::ToolTypeName(typeid(CCameraSettings));
    const size_t colon = name.rfind(':');
    return colon == std::string::npos ? name : name.substr(colon + 1);
}

// Checks the float members; the integers and the bool cannot hold NaN or infinity. A float added
// to SValues must be added here too.
bool AllFinite(const SettingsValues& v) {
    for (float value : {v.FOV, v.DeafultPosition.x, v.DeafultPosition.y, v.DeafultPosition.z, v.UpLowLimit,
                        v.UpHighLimit}) {
        if (!std::isfinite(value))
            return false;
    }
    return true;
}

}  // namespace

CCameraSettings::~CCameraSettings() {
    EToolsManager::CToolRuntimeClass<CCameraSettings>::Forget(this);
}

void* CCameraSettings::CastToIdentifier(uint32_t interfaceId) {
    // Each interface is a separate base with its own address inside the object, so the cast must
    // come before the conversion to void*. Callers must cast back to exactly the interface they
    // asked for.
    switch (interfaceId) {
    case SetSettingsId:
        return static_cast<ISetSettings*>(this);
    case LoadSaveId:
        return static_cast<ILoadSave*>(this);
    case EToolsManager::SingleInstanceMarkerId:
        return this;
    case EToolsManager::RuntimeClassId:
        return EToolsManager::CToolRuntimeClass<CCameraSettings>::Get();
    default:
        return nullptr;
    }
}

void CCameraSettings::Apply(ICameraSettings* target) {
    // Null means "use the stored target": after Apply(camera) and a Load, Apply(nullptr) sends the
    // new values to the same camera. The stored target must therefore outlive its use here.
    if (target)
        m_target = target;
    if (!m_target)
        return;
    const SettingsValues& v = m_values;
    m_target->SetAngle(v.Angle);
    m_target->SetFOV(v.FOV);
    m_target->SetDefaultPosition(v.DeafultPosition.x, v.DeafultPosition.y, v.DeafultPosition.z);
    m_target->SetRotationLimit(v.RotationLimit);
    m_target->SetScrollingDirection(v.ScrollingDirection);
    m_target->SetUpLimits(v.UpLowLimit, v.UpHighLimit);
}

bool CCameraSettings::Load(const char* path) {
    if (!path)
        return false;
    // The serializer writes straight into the members, so a read that breaks off halfway has
    // already changed some of them.
    const SettingsValues before = m_values;
    bool read = false;
    try {
        QN::CFileStream stream;
        stream.Open(path, QN::OpenMode::ReadExisting);
        read = Serializer(QN::CXmlSerializer::Create(false))->DeserializeStruct(&stream, this, GetFieldTable());
    } catch (const QN::CException&) {
        read = false;
    }
    // One bad number rejects the whole file: with a NaN UpHighLimit, a valid Angle from the same
    // file is rolled back as well.
    if (!read || !AllFinite(m_values)) {
        m_values = before;
        return false;
    }
    return true;
}

bool CCameraSettings::Save(const char* path) {
    if (!path)
        return false;
    try {
        QN::CFileStream stream;
        stream.Open(path, QN::OpenMode::WriteNew);
        // The offsets in the table count from the start of CCameraSettings, so pass this and not
        // one of its interface pointers. The temporary name lives until the call ends.
        Serializer(QN::CXmlSerializer::Create(false))->SerializeStruct(&stream, this, GetFieldTable(), ElementName().c_str());
        return true;
    } catch (const QN::CException&) {
        return false;
    }
}

const CFieldInfo* CCameraSettings::GetFieldTable() {
    // Added to each member's offset within SValues, so that entries count from the whole object.
    // Sizes and handlers must match the member types, and changing a name changes the file format.
    constexpr uint32_t base = QN_FIELD_OFFSET(CCameraSettings, m_values);
    static const CFieldInfo table[] = {
        CFieldInfo::Member("Angle", base + QN_FIELD_OFFSET(SettingsValues, Angle), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("FOV", base + QN_FIELD_OFFSET(SettingsValues, FOV), 4, &QN::FloatFieldHandler),
        CFieldInfo::Embedded("DeafultPosition", base + QN_FIELD_OFFSET(SettingsValues, DeafultPosition), sizeof(Vector),
                             VectorTable()),
        CFieldInfo::Member("RotationLimit", base + QN_FIELD_OFFSET(SettingsValues, RotationLimit), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("ScrollingDirection", base + QN_FIELD_OFFSET(SettingsValues, ScrollingDirection), 1,
                           &QN::BoolFieldHandler),
        CFieldInfo::Member("UpLowLimit", base + QN_FIELD_OFFSET(SettingsValues, UpLowLimit), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("UpHighLimit", base + QN_FIELD_OFFSET(SettingsValues, UpHighLimit), 4, &QN::FloatFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace ERwTools
