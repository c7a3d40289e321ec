#include "gui/game/ViewServices.h"

#include "gui/game/MouseEffect.h"
#include "gui/game/NameLookup.h"

#include "core/PlatformUtils.h"

namespace GGUI {

double IViewServices::GetTimeSeconds() {
    return QN::GetTimeSeconds();
}

std::string IViewServices::GetGoodName(int32_t good) {
    const CNameLookup* names = CNameLookup::GetInstance();
    return names ? names->GetGoodName(good) : std::string();
}

std::unique_ptr<IMouseEffectModel> IViewServices::CreateMouseEffectModel() {
    return nullptr;
}

IViewServices& IViewServices::None() {
    static IViewServices none;
    return none;
}

}  // namespace GGUI
