float A;
#include "Self.fxh"
