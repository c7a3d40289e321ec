#include "gui/game/ViewServices.h"

namespace GGUI {

IViewServices& IViewServices::None() {
    static IViewServices none;
    return none;
}

}  // namespace GGUI
