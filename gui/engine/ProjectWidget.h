#pragma once

namespace EGUIX {

// A screen project: the root of a GUI's widget tree.
class CProjectWidget {
public:
    virtual ~CProjectWidget() = default;
    // Draws the project's widget tree within the project's rectangle.
    bool Render() { return false; }
};

}  // namespace EGUIX
