#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace wek::ui
{
/** Where the licence notices are written for the user to read, and the writing itself.

    The file lives in a folder private to the user ("dorvane-wek" inside the per-user cache
    folder: $XDG_CACHE_HOME or ~/.cache on Linux and macOS, the local application data folder on
    Windows), never in the shared temporary folder, where another local user could plant a link
    under the predictable name. Message thread only. */
struct LicencesFile
{
    /** The name of the private folder and of the file in it. */
    static constexpr const char* folderName = "dorvane-wek";
    static constexpr const char* fileName = "licenses.md";

    /** [message thread] The per-user folder that holds the private folder; created when missing. */
    static juce::File userBaseFolder();

    /** [message thread] Writes the bytes as base/"dorvane-wek"/"licenses.md" and leaves the file
        read-only. The folder is created private to the user (0700) when missing; an existing one
        must be a real folder (a symbolic link is never followed) owned by the user, and is made
        private again when it is not. The bytes go to a new file beside the target that is then
        renamed over it, so the target is replaced whole, a read-only one included, and a link
        planted under its name is replaced, never written through. Returns the file, or a default
        File when anything fails (nothing is reported further). */
    static juce::File write (const juce::File& base, const void* data, std::size_t numBytes);

    /** [message thread] The LICENSES link: writes the embedded notices into the user's folder and
        opens the file with the desktop's default handler. False when the file could not be
        written or no handler started; nothing is reported to the user. */
    static bool show();
};
} // namespace wek::ui
