#pragma once

#include "platform/ara/AraLayer.h"

#include <mutex>

namespace wek::offline
{
namespace detail
{
/** [any thread] One lock over every reader of ours joining or leaving an audio source's listener
    list, which is a plain array: the analyses of two renderers open and close readers on one
    source at once. The lock is taken before the reader's base is built and released after its
    base has gone (see SourceReader). */
class SourceReaderRegistration
{
protected:
    SourceReaderRegistration() { registrationLock().lock(); }
    ~SourceReaderRegistration() { registrationLock().unlock(); }
    SourceReaderRegistration (const SourceReaderRegistration&) = delete;
    SourceReaderRegistration& operator= (const SourceReaderRegistration&) = delete;

    static std::mutex& registrationLock()
    {
        static std::mutex registration;
        return registration;
    }
};
} // namespace detail

/** [any thread] The reader of an audio source every part of ours opens: the framework's reader,
    built and destroyed under the registration lock. The host's own notifications still reach the
    list on its thread; the analyses read under the processing lock, which keeps edits out. */
class SourceReader : private detail::SourceReaderRegistration, public juce::ARAAudioSourceReader
{
public:
    explicit SourceReader (juce::ARAAudioSource* source) : juce::ARAAudioSourceReader (source) { registrationLock().unlock(); }
    ~SourceReader() override { registrationLock().lock(); } // released by the registration base, after the reader's base has left the list
};
} // namespace wek::offline
