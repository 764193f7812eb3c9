#pragma once

#include "platform/ara/standin/AraDocumentController.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace juce
{
/** Reads the samples of one ARA audio source through the host (JUCE's class of the same name).
    The reader becomes invalid when the source's samples change, its sample access is disabled or
    the source is destroyed; a failed read leaves it valid. */
class ARAAudioSourceReader : public AudioFormatReader, private ARAAudioSource::Listener
{
public:
    explicit ARAAudioSourceReader (ARAAudioSource* audioSource);
    ~ARAAudioSourceReader() override;

    bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer, int64 startSampleInFile,
                      int numSamples) override;

    bool isValid() const { return audioSourceBeingRead != nullptr; }

    /** [message thread] Stops reading the model. */
    void invalidate();

    void doUpdateAudioSourceContent (ARAAudioSource* audioSource, ARAContentUpdateScopes scopeFlags) override;
    void willEnableAudioSourceSamplesAccess (ARAAudioSource* audioSource, bool enable) override;
    void didEnableAudioSourceSamplesAccess (ARAAudioSource* audioSource, bool enable) override;
    void willDestroyAudioSource (ARAAudioSource* audioSource) override;

private:
    ARAAudioSource* audioSourceBeingRead;
    const ARA::ARADocumentControllerHostInstance* host = nullptr;
    bool hostReaderAvailable = false;
    SpinLock lock; // taken by invalidation; reads only try it
    JUCE_DECLARE_NON_COPYABLE (ARAAudioSourceReader)
};
} // namespace juce
