/*
 * Passes each event on to a list of listeners, in which a pointer search before appending prevents
 * double delivery.
 */
#include "Main/Framework/EventDispatcher.h"

#include <algorithm>

// A listener must not add another from inside its PostEvent, since a growing vector invalidates
// this loop's iterators.
void CEventDispatcher::PostEvent(const QN::CEvent& event) {
    for (QN::IPostEvent* listener : m_listeners)
        listener->PostEvent(event);
}

void CEventDispatcher::AddListener(QN::IPostEvent* sink) {
    if (sink != nullptr && std::find(m_listeners.begin(), m_listeners.end(), sink) == m_listeners.end())
        m_listeners.push_back(sink);
}
