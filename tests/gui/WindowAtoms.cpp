// A bare X server (the virtual display the tests run on) has no window manager, so the window
// manager's atoms (WM_PROTOCOLS, _NET_FRAME_EXTENTS, ...) do not exist until some client
// creates them, and the framework's window set-up then fails with BadAtom. The tests that put
// the editor in a window create them first, on a connection kept open for the whole run so
// the server never resets them.
#include <dlfcn.h>

#include <cstdlib>
#include <initializer_list>

namespace
{
struct WindowManagerAtoms
{
    WindowManagerAtoms()
    {
        if (std::getenv ("DISPLAY") == nullptr)
            return;
        void* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (x11 == nullptr)
            return;

        using OpenDisplay = void* (*) (const char*);
        using InternAtom = unsigned long (*) (void*, const char*, int);
        auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
        auto internAtom = reinterpret_cast<InternAtom> (dlsym (x11, "XInternAtom"));
        if (openDisplay == nullptr || internAtom == nullptr)
            return;

        display = openDisplay (nullptr);
        if (display != nullptr)
            for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE",
                                      "_NET_WM_PING", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL",
                                      "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_FRAME_EXTENTS", "_NET_WORKAREA" })
                internAtom (display, name, 0);
    }

    void* display = nullptr; // held for the whole run, and reachable, so not a leak
};

const WindowManagerAtoms atoms;
} // namespace
