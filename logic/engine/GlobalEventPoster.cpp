/*
 * Keeps one shared list of event listeners and passes each posted event to them in the order they
 * were added. The list is made on the first request and lives until Destroy; a request after that
 * makes a new, empty one.
 */
#include "logic/interfaces/GlobalEventPoster.h"

#include "core/Event.h"
#include "core/PlatformUtils.h"

#include <algorithm>
#include <memory>

namespace EGL {

namespace {

std::unique_ptr<CGlobalEventPoster>& Instance() {
    static std::unique_ptr<CGlobalEventPoster> instance;
    return instance;
}

}  // namespace

CGlobalEventPoster& CGlobalEventPoster::GetInstance() {
    std::unique_ptr<CGlobalEventPoster>& instance = Instance();
    if (!instance)
        instance.reset(new CGlobalEventPoster());
    return *instance;
}

void CGlobalEventPoster::Destroy() {
    Instance().reset();
}

// A null is dropped; a listener added twice is called twice per event, and RemoveListener takes
// out both entries.
void CGlobalEventPoster::AddListener(QN::IPostEvent* listener) {
    if (listener)
        m_listeners.push_back(listener);
}

void CGlobalEventPoster::RemoveListener(QN::IPostEvent* listener) {
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

void CGlobalEventPoster::Post(const QN::CEvent& event) {
    // By index: a listener may add another while it is called.
    for (size_t i = 0; i < m_listeners.size(); ++i)
        m_listeners[i]->PostEvent(event);
    // Comes after the last listener, so the mode is set again whatever they did to it.
    QN::SetFloatingPointMode();
}

}  // namespace EGL
