/*
 * Reads an ARA audio source's samples as floats by calling the host's readAudioSamples, and
 * listens to the source so it can stop reading when the model changes. The constructor copies the
 * source's format, records the host instance and registers as a listener. A content update that
 * touches samples, or the source's destruction, invalidates the reader for good, while
 * sample-access changes only switch hostReaderAvailable. readSamples only tries the spin lock, so
 * a read that overlaps an invalidation or access change fails with silence instead of waiting.
 * Parts of a request outside the source are zero-filled, and only the part inside is passed to the
 * host.
 */
#include "platform/ara/standin/AraAudioSourceReader.h"

namespace juce
{
ARAAudioSourceReader::ARAAudioSourceReader (ARAAudioSource* audioSource)
    : AudioFormatReader (nullptr, "ARAAudioSourceReader"), audioSourceBeingRead (audioSource)
{
    jassert (audioSourceBeingRead != nullptr);

    // The caller's int* channels are written as floats, which AudioFormatReader expects when
    // usesFloatingPointData is set.
    bitsPerSample = 32;
    usesFloatingPointData = true;
    sampleRate = audioSourceBeingRead->getSampleRate();
    numChannels = (unsigned int) audioSourceBeingRead->getChannelCount();
    lengthInSamples = audioSourceBeingRead->getSampleCount();

    if (auto* controller = audioSourceBeingRead->getDocumentController())
        host = controller->getHostInstance();
    // The starting state copies the source's current access setting; later changes arrive through
    // the will/did callbacks below.
    hostReaderAvailable = audioSourceBeingRead->isSampleAccessEnabled();
    audioSourceBeingRead->addListener (this);
}

ARAAudioSourceReader::~ARAAudioSourceReader() { invalidate(); }

void ARAAudioSourceReader::invalidate()
{
    // readSamples holds this lock for its whole run, so this waits until any read in progress
    // ends; once invalidate returns, no read touches the source.
    const SpinLock::ScopedLockType scopedLock (lock);
    // Repeat calls, such as the destructor after a content update already invalidated, stop here,
    // so removeListener runs only once.
    if (! isValid())
        return;
    hostReaderAvailable = false;
    audioSourceBeingRead->removeListener (this);
    audioSourceBeingRead = nullptr;
}

void ARAAudioSourceReader::doUpdateAudioSourceContent (ARAAudioSource* audioSource, ARAContentUpdateScopes scopeFlags)
{
    jassert (audioSourceBeingRead == audioSource);
    // Other update scopes leave the reader usable.
    if (scopeFlags.affectSamples())
        invalidate();
}

void ARAAudioSourceReader::willEnableAudioSourceSamplesAccess (ARAAudioSource* audioSource, bool enable)
{
    jassert (audioSourceBeingRead == audioSource);
    // Reads fail while access is off, but the reader stays valid.
    if (! enable)
    {
        const SpinLock::ScopedLockType scopedLock (lock);
        // This is set before access goes off. Any read that takes the lock afterwards fails with
        // silence and does not reach the host.
        hostReaderAvailable = false;
    }
}

void ARAAudioSourceReader::didEnableAudioSourceSamplesAccess (ARAAudioSource* audioSource, bool enable)
{
    jassert (audioSourceBeingRead == audioSource);
    if (enable)
    {
        const SpinLock::ScopedLockType scopedLock (lock);
        // This is set only after access is on, so no read reaches the host before the source
        // allows it.
        hostReaderAvailable = true;
    }
}

void ARAAudioSourceReader::willDestroyAudioSource (ARAAudioSource* audioSource)
{
    jassert (audioSourceBeingRead == audioSource);
    invalidate();
}

bool ARAAudioSourceReader::readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer, int64 startSampleInFile,
                                        int numSamples)
{
    // Parts outside the source read as silence; only the part inside goes to the host.
    const auto clear = [&] (int offset, int count)
    {
        for (int c = 0; c < numDestChannels; ++c)
            if (destSamples[c] != nullptr && count > 0)
                zeromem (destSamples[c] + startOffsetInDestBuffer + offset, sizeof (float) * (size_t) count);
    };

    // If invalidation or an access change holds the lock, this fails at once and the read returns
    // false with silence rather than waiting.
    const SpinLock::ScopedTryLockType readLock (lock);
    if (! readLock.isLocked() || ! isValid() || ! hostReaderAvailable || host == nullptr)
    {
        clear (0, numSamples);
        return false;
    }

    // Example: length 100, start 90, 20 samples gives first 90, last 100, lead 0, count 10, and
    // offsets 10 to 19 are zeroed. Start -5 with 10 samples gives first 0, last 5, lead 5, count
    // 5.
    const auto first = jlimit ((int64) 0, lengthInSamples, startSampleInFile);
    const auto last = jlimit ((int64) 0, lengthInSamples, startSampleInFile + numSamples);
    if (first >= last)
    {
        // Wholly outside the source (or an empty source): the offset of the inside part would
        // lie outside the destination.
        clear (0, numSamples);
        return true;
    }
    const auto lead = (int) (first - startSampleInFile);
    const auto count = (int) (last - first);
    clear (0, lead);
    clear (lead + count, numSamples - lead - count);

    for (int c = 0; c < numDestChannels && count > 0; ++c)
    {
        if (destSamples[c] == nullptr)
            continue;
        auto* destination = reinterpret_cast<float*> (destSamples[c]) + startOffsetInDestBuffer + lead;
        // Destination channels beyond the source's channel count get silence, and the read still
        // succeeds.
        if (c >= (int) numChannels)
            zeromem (destination, sizeof (float) * (size_t) count);
        else if (! host->readAudioSamples (*audioSourceBeingRead, c, first, count, destination))
        {
            // A host failure on any channel zeroes the whole request, including channels already
            // filled, so the caller gets no partial data.
            clear (0, numSamples);
            return false;
        }
    }
    return true;
}
} // namespace juce
