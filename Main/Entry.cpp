#include "Main/Entry.h"

namespace Framework {

int RunProgram(int, char**) {
    return 0;
}

}  // namespace Framework
