/*
 * Fills the building effect settings from XML through a field table and picks models from the two
 * lists. Load opens the file and passes it to Read, which deserializes into this object. Both
 * kinds of pick share one seed, so a damage pick changes which destroy model comes next.
 */
#include "display/BuildingEffectsProps.h"

#include "core/ClassFactory.h"
#include "core/Exception.h"
#include "core/FileStreamEx.h"
#include "core/ReleasePtr.h"
#include "core/StreamOpenMode.h"
#include "core/TypeHandler.h"
#include "core/XmlSerializer.h"
#include "display/DisplayIds.h"

namespace GD {

using QN::CFieldInfo;

// Binds XML names to member offsets; the End entry closes the table and must stay last.
const CFieldInfo* CBuildingEffectsProps::GetFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::Member("HealthNoDamageEffects", QN_FIELD_OFFSET(CBuildingEffectsProps, healthNoDamageEffects), 4,
                           &QN::FloatFieldHandler),
        CFieldInfo::Member("HealthAllDamageEffects", QN_FIELD_OFFSET(CBuildingEffectsProps, healthAllDamageEffects),
                           4, &QN::FloatFieldHandler),
        CFieldInfo::Member("DamageEffect", QN_FIELD_OFFSET(CBuildingEffectsProps, damageEffects), 4,
                           &GetModelIdFieldHandler(), QN::GetU32VectorListHandler()),
        CFieldInfo::Member("DestroyEffect", QN_FIELD_OFFSET(CBuildingEffectsProps, destroyEffects), 4,
                           &GetModelIdFieldHandler(), QN::GetU32VectorListHandler()),
        CFieldInfo::End(),
    };
    return table;
}

void CBuildingEffectsProps::Load(const char* path) {
    QN::CFileStreamEx file;
    file.Open(path, QN::OpenMode::ReadExisting);
    Read(file, path);
}

void CBuildingEffectsProps::Read(QN::IStream& stream, const char* sourceName) {
    QN::TReleasePtr<QN::IXmlSerializer> reader(QN::CXmlSerializer::Create(false));
    if (!reader->Deserialize(&stream, this))
        QN::ThrowMessageException("%s is malformed", sourceName);
}

uint32_t CBuildingEffectsProps::PickDamageModel() {
    return Pick(damageEffects);
}

uint32_t CBuildingEffectsProps::PickDestroyModel() {
    return Pick(destroyEffects);
}

// The multiplication wraps modulo 2^32, and the shift drops the low bits, which repeat soonest in
// such a generator. With 3 models, seed 0 becomes 1 and picks index 0; the next seed is
// 1812433254, whose upper half 27655 mod 3 picks index 1.
uint32_t CBuildingEffectsProps::Pick(const std::vector<uint32_t>& models) {
    if (models.empty())
        return 0;
    seed = seed * 1812433253u + 1u;
    return models[(seed >> 16) % models.size()];
}

}  // namespace GD

QN_REGISTER_CLASS(GD::CBuildingEffectsProps);
