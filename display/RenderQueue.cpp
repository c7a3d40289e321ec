#include "display/RenderQueue.h"

namespace ED {

void CRenderQueue::Render(uint32_t, uint32_t) {
    ++m_renders;
}

}  // namespace ED
