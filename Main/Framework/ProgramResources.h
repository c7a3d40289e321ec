#pragma once

#include "platform/os/win32/Cursor.h"

namespace Framework {

// The program's resources, which its module handle stands for: the cursor
// images by resource number. A loaded cursor belongs to the caller
// (Win32::DestroyCursor); null when the resource is missing or damaged.
class IProgramResources {
public:
    virtual ~IProgramResources() = default;
    virtual Win32::HCURSOR LoadCursor(int resourceId) = 0;
};

// The resources as files of the mounted data: "Data\Cursors\<number>.txt",
// read as cursor images (CursorImage.h). A failure is logged.
class CProgramResources : public IProgramResources {
public:
    Win32::HCURSOR LoadCursor(int resourceId) override;
};

}  // namespace Framework
