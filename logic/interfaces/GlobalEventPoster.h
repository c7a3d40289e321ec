#pragma once

#include <vector>

namespace QN {
class CEvent;
class IPostEvent;
}

namespace EGL {

// Feedback from the logic to listeners outside it (the GUI, the sound).
// Made on first use, destroyed by an explicit call (the world's destructor).
class CGlobalEventPoster {
public:
    static CGlobalEventPoster& GetInstance();
    static void Destroy();

    // Listeners are not owned; one added twice is called twice.
    void AddListener(QN::IPostEvent* listener);
    void RemoveListener(QN::IPostEvent* listener);
    // Hands the event to every listener in order, then sets the logic's
    // floating-point mode again (a listener may have changed it).
    void Post(const QN::CEvent& event);

private:
    CGlobalEventPoster() = default;

    std::vector<QN::IPostEvent*> m_listeners;
};

}  // namespace EGL
