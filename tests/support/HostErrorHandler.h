#pragma once

// A stand-in host's X error handler (a GTK 2 host's ends the process on any error): installed
// before the plug-in is loaded, it records every error that reaches it instead.
#include <juce_core/juce_core.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

namespace wek::test
{
/** Every error any connection of the process gets passes through it unless a handler installed
    after it keeps the error. One at a time. */
class HostErrorHandler
{
public:
    struct Error
    {
        Display* display;
        int errorCode, requestCode, minorCode;
        XID resource;
    };

    HostErrorHandler() : display (XOpenDisplay (nullptr))
    {
        const std::lock_guard<std::mutex> lock (mutex);
        errors.clear();
        previous = XSetErrorHandler (&record);
    }
    ~HostErrorHandler()
    {
        XSetErrorHandler (previous);
        if (display != nullptr)
            XCloseDisplay (display);
    }

    /** Whether Xlib calls this handler now (XSetErrorHandler is the only way to read it). */
    static bool isCurrent()
    {
        const auto current = XSetErrorHandler (&record);
        XSetErrorHandler (current);
        return current == &record;
    }

    /** The handler itself, as Xlib holds it. */
    static XErrorHandler handler() { return &record; }

    std::vector<Error> received() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return errors;
    }

    /** The errors that came on connections other than these. */
    std::vector<Error> receivedExceptOn (std::initializer_list<Display*> displays) const
    {
        std::vector<Error> result;
        for (const auto& e : received())
            if (std::find (displays.begin(), displays.end(), e.display) == displays.end())
                result.push_back (e);
        return result;
    }

    /** Each error as "BadWindow (invalid Window parameter) on request 15.0 (X_QueryTree) for 800037
        on connection 55d1...". */
    std::string describe() const { return describe (received()); }
    std::string describe (const std::vector<Error>& list) const
    {
        std::string text;
        for (const auto& e : list)
        {
            char error[128] = {}, request[128] = {};
            XGetErrorText (display, e.errorCode, error, (int) sizeof (error));
            XGetErrorDatabaseText (display, "XRequest", std::to_string (e.requestCode).c_str(), "?", request, (int) sizeof (request));
            text += std::string (error) + " on request " + std::to_string (e.requestCode) + "." + std::to_string (e.minorCode) + " ("
                    + request + ") for " + juce::String::toHexString ((juce::int64) e.resource).toStdString() + " on connection "
                    + juce::String::toHexString ((juce::pointer_sized_int) e.display).toStdString() + "\n";
        }
        return text;
    }

    Display* const display;

private:
    static int record (Display* d, XErrorEvent* e)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        errors.push_back ({ d, e->error_code, e->request_code, e->minor_code, e->resourceid });
        return 0;
    }
    static inline std::mutex mutex;
    static inline std::vector<Error> errors;
    XErrorHandler previous = nullptr;
};
} // namespace wek::test
