// Reads a window's size hints from the X server as a window manager does. Kept apart from the
// tests: the X headers' macros (None, Bool, Status) clash with the framework's names.
#include "WindowSizeHints.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

namespace KLV::Testing
{
std::optional<SizeLimits> readSizeLimits (unsigned long window)
{
    static void* const x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (x11 == nullptr)
        return std::nullopt;

    using OpenDisplay = Display* (*) (const char*);
    using CloseDisplay = int (*) (Display*);
    using GetHints = Status (*) (Display*, Window, XSizeHints*, long*);
    auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
    auto closeDisplay = reinterpret_cast<CloseDisplay> (dlsym (x11, "XCloseDisplay"));
    auto getHints = reinterpret_cast<GetHints> (dlsym (x11, "XGetWMNormalHints"));
    if (openDisplay == nullptr || closeDisplay == nullptr || getHints == nullptr)
        return std::nullopt;

    Display* display = openDisplay (nullptr);
    if (display == nullptr)
        return std::nullopt;

    XSizeHints hints {};
    long supplied = 0;
    const bool read = getHints (display, (Window) window, &hints, &supplied) != 0;
    closeDisplay (display);

    if (! read || (hints.flags & PMinSize) == 0 || (hints.flags & PMaxSize) == 0)
        return std::nullopt;
    return SizeLimits { hints.min_width, hints.min_height, hints.max_width, hints.max_height };
}
} // namespace KLV::Testing
