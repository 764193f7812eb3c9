#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

/** Parameters that exist once per spectrum view or correlation mode, and the builder that inserts
    those copies into the parameter layout next to their base parameter. */
namespace wek::submodules
{
/** {base ID, MAP-view copy ID} of every spectrum setting that has its own value in the MAP view. */
extern const char* const specIds[17][2];

/** {base ID, FREQ-mode copy ID, SIGNED-mode copy ID} of every correlation setting with a copy. */
extern const char* const corrIds[25][3];

/** [any thread] The display name of a parameter ID: upper case, " / " between segments, with the
    abbreviations spelled out. */
juce::String parameterName (const juce::String& id);

/** [any thread] The ID that a base parameter ID denotes in the given view and mode: a pointer to a
    static copy ID, or the very pointer passed in when the ID has no copy there. Allocates nothing. */
const char* selectedId (const char* id, bool mapViewSelected, int corrMode) noexcept;

/** Collects parameters in host order; every parameter added gets its sub-module copies first. */
struct ParameterLayout
{
    /** The parameters in host order. */
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> parameters;

    /** Releases the parameters still owned, last first. */
    ~ParameterLayout();

    /** [message thread] Moves every collected parameter, in order, into the framework's layout. */
    void moveInto (juce::AudioProcessorValueTreeState::ParameterLayout& target);

    /** [message thread] Appends the copies of the parameter (if its ID has any), then the parameter. */
    template <typename Param>
    void add (std::unique_ptr<Param> parameter)
    {
        addWithCopies (std::unique_ptr<juce::RangedAudioParameter> (std::move (parameter)));
    }

    /** [message thread] A new parameter of the same type as the source under a new ID. */
    static std::unique_ptr<juce::RangedAudioParameter> clone (juce::RangedAudioParameter& source,
                                                              const juce::String& newId);

private:
    void addWithCopies (std::unique_ptr<juce::RangedAudioParameter> parameter);
};
} // namespace wek::submodules
