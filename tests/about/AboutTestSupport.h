#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace wek::test
{
/** A fresh folder for one test, removed with everything in it afterwards. */
struct ScratchFolder
{
    // mkdtemp, not a "nonexistent" child name: ctest runs each test in its own process, and two
    // processes picking the same free name would share the folder and delete it under each other.
    ScratchFolder() : folder (makeUniqueFolder()) {}
    ~ScratchFolder()
    {
        // Read-only files in a private folder: make everything removable first.
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, juce::File::FollowSymlinks::no))
            if (! entry.getFile().isSymbolicLink())
                entry.getFile().setReadOnly (false);
        folder.deleteRecursively (false);
    }
    juce::File folder;

private:
    static juce::File makeUniqueFolder()
    {
        auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("wek-about-test-XXXXXX").getFullPathName().toStdString();
        if (::mkdtemp (pattern.data()) == nullptr)
            throw std::runtime_error ("no scratch folder: " + pattern);
        return juce::File (juce::String (pattern));
    }
};

/** Sets an environment variable for the scope of the object, restoring the old value after. */
struct ScopedEnvironmentVariable
{
    ScopedEnvironmentVariable (const char* nameToUse, const juce::String& value) : name (nameToUse)
    {
        if (const char* old = std::getenv (name))
        {
            hadValue = true;
            previous = old;
        }
        ::setenv (name, value.toRawUTF8(), 1);
    }
    ~ScopedEnvironmentVariable()
    {
        if (hadValue)
            ::setenv (name, previous.toRawUTF8(), 1);
        else
            ::unsetenv (name);
    }
    const char* name;
    bool hadValue = false;
    juce::String previous;
};
} // namespace wek::test
