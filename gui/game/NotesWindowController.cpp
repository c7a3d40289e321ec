/*
 * Keeps a list of timed notes and writes the newest ones into the output text widget. AddNote
 * stamps each note with GuiSeconds; the update event then drops expired notes, rebuilds the whole
 * text and sets it. The latest widget created is reachable through GetInstance.
 */
#include "gui/game/NotesWindowController.h"

#include "gui/game/Manager.h"
#include "gui/game/ViewServices.h"

#include "core/ClassFactory.h"
#include "core/FieldTable.h"
#include "core/PlatformUtils.h"
#include "gui/engine/BaseWidget.h"
#include "gui/engine/GuiEvents.h"
#include "gui/engine/WidgetInterfaces.h"
#include "gui/engine/WidgetManager.h"

#include <algorithm>

namespace GGUI {
namespace {

CNotesWindowControllerCustomWidget* s_notesWindow = nullptr;

EGUIX::ITextAccess* NotesTextWidget(const char* name) {
    EGUIX::CWidgetManager* widgets = EGUIX::CWidgetManager::GetInstance();
    EGUIX::CBaseWidget* widget = widgets ? widgets->GetWidget(widgets->GetWidgetID(name)) : nullptr;
    return widget ? static_cast<EGUIX::ITextAccess*>(widget->CastToIdentifier(EGUIX::ITextAccess::InterfaceId))
                  : nullptr;
}

}  // namespace

// AddNote and Update both read this clock, which keeps a note's stamp and its expiry test
// comparable. The platform time serves only while no manager exists.
float GuiSeconds() {
    CManager* manager = CManager::GetExisting();
    return static_cast<float>(manager ? manager->GetViewServices().GetTimeSeconds() : QN::GetTimeSeconds());
}

CNotesWindowControllerCustomWidget::CNotesWindowControllerCustomWidget() {
    s_notesWindow = this;
}

CNotesWindowControllerCustomWidget::~CNotesWindowControllerCustomWidget() {
    if (s_notesWindow == this)
        s_notesWindow = nullptr;
}

CNotesWindowControllerCustomWidget* CNotesWindowControllerCustomWidget::GetInstance() {
    return s_notesWindow;
}

void* CNotesWindowControllerCustomWidget::CastToIdentifier(uint32_t interfaceId) {
    if (interfaceId == EGUIX::ICustomWidget::InterfaceId)
        return static_cast<EGUIX::ICustomWidget*>(this);
    return nullptr;
}

bool CNotesWindowControllerCustomWidget::HandleEvent(EGUIX::CCustomWidget&, const QN::CEvent& event,
                                                     const QN::CEvent&) {
    if (event.GetEventType() == EGUIX::EventUpdateTime)
        Update();
    return false;
}

void CNotesWindowControllerCustomWidget::AddNote(const std::string& text, float lifetime) {
    // Notes are appended, so the list stays in the order of arrival that BuildText relies on.
    if (!text.empty())
        m_notes.push_back({GuiSeconds(), lifetime, text});
}

void CNotesWindowControllerCustomWidget::Update() {
    const float now = GuiSeconds();
    // A lifetime of 0 keeps the note for good. A note added at 10 with lifetime 5 is still there
    // at 15 and goes at the first update after that.
    std::erase_if(m_notes,
                  [now](const SNote& note) { return note.lifetime != 0.0f && now > note.time + note.lifetime; });
    // The text is set even when no notes remain, which clears the last expired one from the
    // window.
    if (EGUIX::ITextAccess* output = NotesTextWidget("NotesWindowOutput"))
        output->SetText(BuildText().c_str(), true);
}

std::string CNotesWindowControllerCustomWidget::BuildText() const {
    std::string text;
    // Limiting the count to the list's size keeps the reverse iterator within the list. Older
    // notes beyond the limit are hidden, not removed, and can reappear once newer ones expire.
    const size_t shown = std::min(m_notes.size(), NotesShown);
    for (auto note = m_notes.rbegin(); note != m_notes.rbegin() + static_cast<std::ptrdiff_t>(shown); ++note)
        text += "@color:255,255,255,255 " + note->text + " @cr ";
    return text;
}

const QN::CFieldInfo* CNotesWindowControllerCustomWidget::GetFieldTable() {
    static const QN::CFieldInfo table[] = {QN::CFieldInfo::End()};
    return table;
}

QN_REGISTER_CLASS(GGUI::CNotesWindowControllerCustomWidget);

}  // namespace GGUI
