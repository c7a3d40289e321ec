#pragma once

#include <vector>

#include "core/Event.h"

// An event sink that hands each event to its listeners in the order they
// were added. It does not own them; a listener must stay alive while added.
class CEventDispatcher : public QN::IPostEvent {
public:
    void PostEvent(const QN::CEvent& event) override;
    // Appends the sink unless it is already a listener; null is ignored.
    void AddListener(QN::IPostEvent* sink);

private:
    std::vector<QN::IPostEvent*> m_listeners;
};
