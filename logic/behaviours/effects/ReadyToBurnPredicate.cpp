#include "logic/behaviours/effects/ReadyToBurnPredicate.h"

#include "logic/engine/Entity.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/events/EffectEventIds.h"

namespace GGL {

bool CReadyToBurnPredicate::Test(const EGL::CGLEEntity& entity) const {
    EGL::CEventGetValueBool query(EffectEvents::ReadyToBurn);
    query.SetValue(false);
    // A query: the handlers only write the answer.
    const_cast<EGL::CGLEEntity&>(entity).DispatchEvent(query);
    return query.GetValue();
}

}  // namespace GGL
