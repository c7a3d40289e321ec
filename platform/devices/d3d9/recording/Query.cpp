/*
 * Passes an event query's issue and poll on to its device under the object's number, and remembers
 * whether an end was accepted, which the device is told on each poll.
 */
#include "platform/devices/d3d9/recording/Query.h"

#include "platform/devices/d3d9/recording/Device.h"

namespace D3D9 {

HRESULT CQuery::Issue(DWORD flags) {
    const HRESULT result = m_device.IssueQuery(ObjectId(), flags, m_notYet);
    if (SUCCEEDED(result) && (flags & D3DISSUE_END))
        m_issued = true;
    return result;
}

HRESULT CQuery::GetData(void* data, DWORD size, DWORD flags) {
    const HRESULT result = m_device.QueryData(ObjectId(), m_issued, m_notYet, flags);
    if (result == D3D_OK && data && size >= sizeof(BOOL))
        *static_cast<BOOL*>(data) = 1;
    return result;
}

}  // namespace D3D9
