#pragma once

#include <optional>

namespace KLV::Testing
{
/** The smallest and largest size a window allows a window manager to give it, in pixels, as
    its size hints say. */
struct SizeLimits
{
    int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
};

/** The window's size limits as a window manager reads them (on a connection of its own), or
    nothing when its hints set none. */
std::optional<SizeLimits> readSizeLimits (unsigned long window);
} // namespace KLV::Testing
