#pragma once

#include "platform/os/files/OpenMode.h"

// The file streams and file systems take the files layer's open-mode word.
namespace QN {
namespace OpenMode = ::Files::OpenMode;
}
