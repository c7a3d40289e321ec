/*
 * Holds the defaults of IViewServices that reach into other classes. Amounts, notes and game
 * events go to the one instance of their widget and are dropped while it does not exist. The clock
 * and the good names are answered from the platform utilities and the name lookup.
 */
#include "gui/game/ViewServices.h"

#include "gui/game/MouseEffect.h"
#include "gui/game/NameLookup.h"
#include "gui/game/NotesWindowController.h"
#include "gui/game/OnScreenInformationWidget.h"
#include "gui/game/ShortMessagesWindowController.h"

#include "core/PlatformUtils.h"

namespace GGUI {

void IViewServices::ShowResourceAmount(uint32_t entityId, int32_t amount) {
    if (C3DOnScreenInformationCustomWidget* widget = C3DOnScreenInformationCustomWidget::GetInstance())
        widget->AddResourceFeedback(entityId, amount);
}

void IViewServices::AddNote(const std::string& text, float seconds) {
    if (CNotesWindowControllerCustomWidget* notes = CNotesWindowControllerCustomWidget::GetInstance())
        notes->AddNote(text, seconds);
}

void IViewServices::OnFeedbackEvent(const QN::CEvent& event) {
    if (auto* messages = CShortMessagesWindowControllerCustomWidget::GetInstance())
        messages->OnGameEvent(event);
}

double IViewServices::GetTimeSeconds() {
    return QN::GetTimeSeconds();
}

// Empty while no name lookup exists.
std::string IViewServices::GetGoodName(int32_t good) {
    const CNameLookup* names = CNameLookup::GetInstance();
    return names ? names->GetGoodName(good) : std::string();
}

// Defined here because a unique_ptr to the model needs its complete type, which the header only
// declares.
std::unique_ptr<IMouseEffectModel> IViewServices::CreateMouseEffectModel() {
    return nullptr;
}

// One shared object, made on the first call.
IViewServices& IViewServices::None() {
    static IViewServices none;
    return none;
}

}  // namespace GGUI
