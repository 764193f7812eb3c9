#pragma once

#include "AraTestSupport.h"
#include "offline/DocumentController.h"
#include "offline/EditorView.h"
#include "processor/PluginProcessor.h"

namespace wek::test
{
/** A document with one audio source, two clips (audio modifications "mod-a" and "mod-b") with one
    region each on one track, and a processor bound as its editor view, as the editor binds it. */
struct ClipSession
{
    ClipSession()
    {
        source = host.addAudioSource (wek::test::sourceSpec ("src", 4800, 0.0));
        a = host.addAudioModification (source, "mod-a");
        b = host.addAudioModification (source, "mod-b");
        auto* track = host.addRegionSequence ("Track", 0);
        regionA = host.addPlaybackRegion (a, track, 0.0, 0.05);
        regionB = host.addPlaybackRegion (b, track, 1.0, 0.05);
        host.bind (processor, ARA::kARAEditorViewRole);
        view = processor.getEditorView<wek::offline::EditorView>();
    }

    wek::offline::DocumentController& controller() { return *host.getSpecialisation<wek::offline::DocumentController>(); }

    void select (std::vector<juce::ARAPlaybackRegion*> regions)
    {
        host.select (*view, std::move (regions));
        view->synchroniseClipState();
    }

    void setPlain (const char* id, float plain)
    {
        auto* parameter = processor.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
    }

    float plain (const char* id) { return processor.parameters.getRawParameterValue (id)->load(); }

    wek::ara::TestHost host { createARAFactory() };
    juce::ARAAudioSource* source = nullptr;
    juce::ARAAudioModification* a = nullptr;
    juce::ARAAudioModification* b = nullptr;
    juce::ARAPlaybackRegion* regionA = nullptr;
    juce::ARAPlaybackRegion* regionB = nullptr;
    PluginProcessor processor;
    wek::offline::EditorView* view = nullptr;
};

} // namespace wek::test
