#pragma once

#include "core/Object.h"
#include "gui/engine/ICustomWidget.h"

#include <deque>
#include <string>

namespace QN {
struct CFieldInfo;
}

namespace GGUI {

// The notes that scripts and the game GUI add, shown newest first in the
// text widget "NotesWindowOutput": at most the ten newest, each on a line of
// its own. A note lives for its lifetime in seconds of the GUI clock; 0 keeps
// it until ClearNotes. The widget made last is reachable through GetInstance
// until it is destroyed.
class CNotesWindowControllerCustomWidget final : public QN::IObject, public EGUIX::ICustomWidget {
public:
    static constexpr uint32_t ClassId = 0x030118F6;
    static constexpr size_t NotesShown = 10;

    struct SNote {
        float time;
        float lifetime;
        std::string text;
    };

    CNotesWindowControllerCustomWidget();
    ~CNotesWindowControllerCustomWidget() override;
    CNotesWindowControllerCustomWidget(const CNotesWindowControllerCustomWidget&) = delete;
    CNotesWindowControllerCustomWidget& operator=(const CNotesWindowControllerCustomWidget&) = delete;

    // The widget made last; null once it is gone.
    static CNotesWindowControllerCustomWidget* GetInstance();

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void* CastToIdentifier(uint32_t interfaceId) override;
    void Render(EGUIX::CCustomWidget&, const EGUIX::CRectangle&) override {}
    // The per-frame update event refreshes the notes; never consumes.
    bool HandleEvent(EGUIX::CCustomWidget& widget, const QN::CEvent& event, const QN::CEvent& original) override;

    // Nothing for an empty text.
    void AddNote(const std::string& text, float lifetime);
    void ClearNotes() { m_notes.clear(); }
    // Drops the expired notes and shows the rest.
    void Update();
    // The text the output widget shows: the newest notes first.
    std::string BuildText() const;
    const std::deque<SNote>& GetNotes() const { return m_notes; }

    static const QN::CFieldInfo* GetFieldTable();

private:
    std::deque<SNote> m_notes;  // oldest first
};

// The GUI clock in seconds: the game GUI's view services' while the manager
// exists, else the process clock.
float GuiSeconds();

}  // namespace GGUI
