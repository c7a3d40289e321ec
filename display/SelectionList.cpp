/*
 * Appends an id only after a linear search finds it absent.
 */
#include "display/SelectionList.h"

#include <algorithm>

namespace ED {

void CSelectionList::Add(uint32_t entityId) {
    if (std::find(m_ids.begin(), m_ids.end(), entityId) == m_ids.end())
        m_ids.push_back(entityId);
}

}  // namespace ED
