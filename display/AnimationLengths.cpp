#include "display/AnimationLengths.h"

#include "core/Exception.h"
#include "core/IDManager.h"
#include "core/Log.h"
#include "core/ReleasePtr.h"
#include "core/TypeHandler.h"
#include "logic/glue/TypeList.h"

namespace ED {

namespace {

constexpr const char* AnimationsFile = "Data\\Config\\Animations.xml";
constexpr int32_t MaxTurns = 100000;  // up to here the round trip is exact

struct CAnimationRecord {
    int32_t length = 0;
};

struct CAnimationsFile {
    GGlue::TTypeList<CAnimationRecord> animations;
};

const QN::CFieldInfo* AnimationsTable() {
    static const QN::CFieldInfo record[] = {
        QN::CFieldInfo::Member("Length", QN_FIELD_OFFSET(CAnimationRecord, length), 4, &QN::IntFieldHandler),
        QN::CFieldInfo::End(),
    };
    static const QN::CFieldInfo table[] = {
        GGlue::TypeListRow<CAnimationRecord>("Animation", QN_FIELD_OFFSET(CAnimationsFile, animations), record),
        QN::CFieldInfo::End(),
    };
    return table;
}

}  // namespace

CAnimationLengths::CAnimationLengths(const QN::IIDManager* animationIds) {
    if (!animationIds)
        return;
    QN::TReleasePtr<QN::CIDManagerEx> names(QN::CIDManagerEx::Create());
    CAnimationsFile file;
    file.animations.ids = names.get();
    try {
        GGlue::ReadConfigFile(AnimationsFile, &file, AnimationsTable());
    } catch (const QN::CException&) {
        QN::Log("%s cannot be read: every animation has length 0.\n", AnimationsFile);
        return;
    }
    m_seconds.assign(animationIds->GetCount(), 0.0f);
    for (uint32_t id = 1; id < file.animations.records.size(); ++id) {
        const char* name = names->GetNameByID(id);
        const uint32_t animation = name ? animationIds->GetIDByName(name) : 0;
        const int32_t turns = file.animations.records[id].length;
        // The middle of the last turn: the databases' truncation to turns gives the count back.
        if (animation > 0 && animation < m_seconds.size() && turns > 0 && turns <= MaxTurns)
            m_seconds[animation] = (static_cast<float>(turns) + 0.5f) / 10.0f;
    }
}

float CAnimationLengths::GetSeconds(uint32_t animationId) const {
    return animationId < m_seconds.size() ? m_seconds[animationId] : 0.0f;
}

}  // namespace ED
