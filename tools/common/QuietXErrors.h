#pragma once

#include <dlfcn.h>

namespace KLV::Testing
{
/** JUCE ignores X errors only inside an application; a test program gets Xlib's default
    handler, which ends the process. On a bare virtual display, with no window manager to
    create them, some atoms JUCE names on its windows do not exist, and the first window or
    popup would end the run. This gives the test program the handler an application has. */
inline void ignoreXErrorsAsApplicationsDo()
{
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);

    if (auto* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL))
        if (auto setHandler = reinterpret_cast<SetHandler> (dlsym (x11, "XSetErrorHandler")))
            setHandler ([] (void*, void*) { return 0; });
}
} // namespace KLV::Testing
