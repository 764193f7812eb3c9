#include "HostWindowServer.h"

#include <dlfcn.h>

#include <X11/Xlib.h>

namespace wek::host
{
bool setHostWindowMapped (juce::Component& holder, bool mapped)
{
    auto* peer = holder.getPeer();
    if (peer == nullptr)
        return false;
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;
    const auto window = (Window) (juce::pointer_sized_uint) peer->getNativeHandle();
    if (mapped)
        XMapWindow (display, window);
    else
        XUnmapWindow (display, window);
    XSync (display, False);
    XCloseDisplay (display);
    return true;
}

FrameCount findFrameCount()
{
    const auto module = juce::File (WEK_BUNDLE_PATH).getChildFile ("Contents/x86_64-linux/WEK.so");
    auto* handle = dlopen (module.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr)
        return nullptr;
    auto* symbol = dlsym (handle, "wek_editor_painted_frames");
    dlclose (handle); // the host still holds the module
    return reinterpret_cast<FrameCount> (symbol);
}
} // namespace wek::host
