#pragma once

// The computer players' library. Everything it offers lives in namespace GAI.
namespace GAI {

// Version of the computer players' saved state layout.
constexpr int LibraryVersion = 1;

} // namespace GAI
