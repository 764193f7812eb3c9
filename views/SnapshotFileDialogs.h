#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace wek::spec
{
/** The file choosers and message boxes of the snapshots window. The native form opens the
    framework's asynchronous dialogs (which need a display); tests answer with files of their own.
    At most one chooser is open: a new one replaces (closes) the previous one, and destroying the
    dialogs closes a pending one, whose callback then never runs. Message thread only. */
class SnapshotFileDialogs
{
public:
    struct Chooser
    {
        juce::String title;
        juce::File initialLocation;
        juce::String filter;
        int flags = 0; ///< juce::FileBrowserComponent flags
    };

    virtual ~SnapshotFileDialogs() = default;
    /** Opens a chooser; done runs with the chosen files (none when cancelled). */
    virtual void choose (const Chooser& chooser, std::function<void (const juce::Array<juce::File>&)> done) = 0;
    /** Shows an information box with an OK button; nothing is told back. */
    virtual void inform (const juce::String& title, const juce::String& message) = 0;
    /** Asks a yes/no question; done runs with true for yes. */
    virtual void confirm (const juce::String& title, const juce::String& message, std::function<void (bool)> done) = 0;

    /** The framework's native dialogs. */
    static std::unique_ptr<SnapshotFileDialogs> createNative();
};
} // namespace wek::spec
