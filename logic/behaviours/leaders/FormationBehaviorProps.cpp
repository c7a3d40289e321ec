/*
 * Lays out a soldier type's weighted idle animations for the field-table loader, with a list
 * handler that stops the vector growing past a fixed size, and registers the properties class.
 */
#include "logic/behaviours/leaders/FormationBehaviorProps.h"

#include "core/ClassFactory.h"
#include "core/TypeHandler.h"
#include "core/VectorListHandler.h"
#include "logic/interfaces/EngineFieldTypes.h"

namespace GGL {

namespace {

// A type file names no more idle animations than this.
constexpr size_t MaxIdleAnims = 64;

const QN::CFieldListHandler* IdleAnimListHandler() {
    using A = CFormationBehaviorProperties::SIdleAnim;
    static const QN::CFieldListHandler handler = [] {
        QN::CFieldListHandler bounded = *QN::GetVectorListHandler<A>();
        // Just the adding step of the copied handler is replaced. With 63 animations held, the
        // call appends the 64th and returns its address; with 64 held it returns null and leaves
        // the vector alone.
        bounded.AddElement = [](void* container) -> void* {
            auto& anims = *static_cast<std::vector<A>*>(container);
            return anims.size() < MaxIdleAnims ? &anims.emplace_back() : nullptr;
        };
        return bounded;
    }();
    return &handler;
}

}  // namespace

const QN::CFieldInfo* CFormationBehaviorProperties::GetFieldTable() {
    using QN::CFieldInfo;
    using A = SIdleAnim;
    // These offsets count from the start of one SIdleAnim, not from the properties object.
    static const CFieldInfo record[] = {
        CFieldInfo::Member("AnimID", QN_FIELD_OFFSET(A, animId), 4, &EGL::AnimationFieldHandler),
        CFieldInfo::Member("Frequency", QN_FIELD_OFFSET(A, frequency), 4, &QN::IntFieldHandler),
        CFieldInfo::End(),
    };
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEBehaviorProps), EGL::CGLEBehaviorProps::GetFieldTable()),
        CFieldInfo::Embedded("IdleAnim", QN_FIELD_OFFSET(CFormationBehaviorProperties, idleAnims), sizeof(A), record,
                             IdleAnimListHandler()),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CFormationBehaviorProperties);
