// The snapshots window drawn from real captures: three tones run through the real processor are
// captured into slots by the row's MAKE SNAP, one slot stays empty, and the spectrum page shows the
// captured curves behind the live one. Wide (six columns) and narrow (two columns) layouts. A name
// tile being renamed, next to an active tile.
#include "Gallery.h"

#include "../ui/UiTestSupport.h"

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

WEK_GALLERY_PAGE ("snapshot-tile-renaming")
{
    // The name tiles as the user meets them around RENAME: the selected tile at rest, then with its
    // name editor open, a typed name and the caret lit, with the pointer resting on it, with part
    // of the name selected, and with a name typed beyond the tile's width. The window has no
    // keyboard focus here, so the selection band shows at its unfocused strength.
    SnapshotsRig rig;
    test::SimulatedWindow screen { environment, { 0, 0, 520, 600 } };
    screen.add (*rig.content, { 0, 0, 520, 10 });
    rig.capture ("KICK 60 HZ", 0, 60.0);
    rig.content->addSnapshotRow();
    rig.content->selectSnapshot (1);
    auto& tile = *rig.content->nameTiles[1];

    const auto rest = [&] (bool onTile)
    {
        environment.moveMouse (onTile ? tile.localPointToGlobal (tile.getLocalBounds().getCentre().toFloat())
                                      : juce::Point<float> (-1000.0f, -1000.0f));
        gallery::snapshot (tile);   // the hover debounce starts at a paint
        environment.advance (60);
    };
    const auto around = tile.getBounds().expanded (6);
    const auto crop = [&] { return gallery::snapshot (*rig.content).getClippedImage (around).createCopy(); };

    struct Shot
    {
        const char* label;
        std::function<void (juce::TextEditor*)> setUp;
    };
    const std::vector<Shot> shots {
        { "active", nullptr },
        { "renaming", [] (juce::TextEditor* e) { e->insertTextAtCaret ("kick 2"); } },
        { "hovered", [] (juce::TextEditor* e) { e->insertTextAtCaret ("kick 2"); } },
        { "selection", [] (juce::TextEditor* e) { e->insertTextAtCaret ("kick 2"); e->setHighlightedRegion ({ 0, 4 }); } },
        { "long name", [] (juce::TextEditor* e) { e->insertTextAtCaret ("snare room 2"); } },
    };
    gallery::Sheet sheet (static_cast<int> (shots.size()), { around.getWidth() + 16, around.getHeight() }, static_cast<int> (shots.size()));
    for (size_t i = 0; i < shots.size(); ++i)
    {
        const auto& shot = shots[i];
        if (shot.setUp != nullptr)
        {
            rig.content->renameSelected();
            auto* editor = tile.nameLabel.getCurrentTextEditor();
            shot.setUp (editor);
            test::showCaret (*editor);
        }
        rest (juce::String (shot.label) == "hovered");
        const auto picture = crop();
        {
            juce::Graphics g (sheet.image);
            g.drawImageAt (picture, sheet.cell (static_cast<int> (i)).getX(), sheet.cell (static_cast<int> (i)).getY());
        }
        sheet.label (static_cast<int> (i), shot.label);
        tile.nameLabel.hideEditor (true);
    }
    return sheet.image;
}
} // namespace
