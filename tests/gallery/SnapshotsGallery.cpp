// The snapshots window drawn from real captures: three tones run through the real processor are
// captured into slots by the row's MAKE SNAP, one slot stays empty, and the spectrum page shows the
// captured curves behind the live one. Wide (six columns) and narrow (two columns) layouts.
#include "Gallery.h"

#include "processor/PluginProcessor.h"
#include "views/SnapshotsWindowContent.h"
#include "views/SpecView.h"
#include "tests/support/SetParameter.h"

#include <cmath>

namespace
{
using namespace wek;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

/** No dialogs in the gallery. */
struct NoDialogs : spec::SnapshotFileDialogs
{
    void choose (const Chooser&, std::function<void (const juce::Array<juce::File>&)>) override {}
    void inform (const juce::String&, const juce::String&) override {}
    void confirm (const juce::String&, const juce::String&, std::function<void (bool)>) override {}
};

struct SnapshotsRig
{
    PluginProcessor processor;
    std::unique_ptr<SpecView> page;
    std::unique_ptr<spec::SnapshotsWindowContent> content;
    double phase = 0.0;

    SnapshotsRig()
    {
        wek::test::setPlainValue (processor, "module", 0.0f);
        processor.prepareToPlay (sampleRate, blockSize);
        page = std::make_unique<SpecView> (processor);
        page->realtimeView.isShowingTest = [] { return true; };
        page->setBounds (0, 0, 900, 360);
        content = std::make_unique<spec::SnapshotsWindowContent> (*page, std::make_unique<NoDialogs>());
    }

    /** A tone at hz on the left, a quieter one an octave up on the right. */
    void run (double seconds, double hz)
    {
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        for (int b = 0; b < (int) (seconds * sampleRate / blockSize); ++b)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                phase += juce::MathConstants<double>::twoPi * hz / sampleRate;
                block.setSample (0, i, 0.3f * (float) std::sin (phase));
                block.setSample (1, i, 0.1f * (float) std::sin (2.0 * phase));
            }
            processor.processBlock (block, midi);
        }
    }

    /** Adds a slot, names it, captures the current spectrum into it and colours it. */
    void capture (const juce::String& name, int colour, double hz)
    {
        run (1.5, hz);
        const auto slot = content->addSnapshotRow();
        auto& tile = *content->nameTiles[(size_t) slot];
        tile.nameLabel.setText (name, juce::dontSendNotification);
        tile.commitName();
        content->row.captureSnapshot();
        content->row.setColourIndex (colour);
    }
};

void fill (SnapshotsRig& rig)
{
    wek::test::setPlainValue (rig.processor, "spec/freq/monitor-mode", 1.0f);
    wek::test::setPlainValue (rig.processor, "spec/freq/graph-2", 1.0f);
    rig.capture ("KICK 60 HZ", 0, 60.0);
    rig.capture ("SNARE 200 HZ", 3, 200.0);
    rig.capture ("A rather long snapshot name that scrolls", 5, 1000.0);
    rig.content->addSnapshotRow();
    rig.content->selectSnapshot (1);
}

WEK_GALLERY_PAGE ("snapshots-window-wide")
{
    SnapshotsRig rig;
    rig.content->setBounds (0, 0, 520, 10);
    fill (rig);
    return gallery::snapshot (*rig.content);
}

WEK_GALLERY_PAGE ("snapshots-window-narrow")
{
    SnapshotsRig rig;
    rig.content->setBounds (0, 0, 168, 10);
    fill (rig);
    rig.content->selectSnapshot (3); // the empty slot: EXPORT ONE disabled
    return gallery::snapshot (*rig.content);
}

WEK_GALLERY_PAGE ("snapshots-on-spectrum")
{
    SnapshotsRig rig;
    rig.content->setBounds (0, 0, 520, 10);
    fill (rig);
    wek::test::setPlainValue (rig.processor, "spec/freq/graph-2", 0.0f);
    rig.run (1.0, 5000.0);
    rig.page->realtimeView.tick();
    return gallery::snapshot (*rig.page);
}
} // namespace
