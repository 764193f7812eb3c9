// The settings window on a real processor that has analysed a tone: expanded with the panel above
// the dock row, the slots page scrolled to a search hit with its highlight frame, the snapshots
// page with INVERT SHOW, the about page, and a choice list open over the panel.
#include "Gallery.h"

#include "processor/PluginProcessor.h"
#include "settings/SettingsPanel.h"
#include "settings/SettingsWindow.h"
#include "settings/SlotsPanel.h"
#include "views/SnapshotsWindowContent.h"
#include "views/SpecView.h"

#include <cmath>

namespace
{
using namespace wek;

// Each dialog call does nothing, so the snapshots page can be built without opening any chooser or
// message box.
struct NoDialogs : spec::SnapshotFileDialogs
{
    void choose (const Chooser&, std::function<void (const juce::Array<juce::File>&)>) override {}
    void inform (const juce::String&, const juce::String&) override {}
    void confirm (const juce::String&, const juce::String&, std::function<void (bool)>) override {}
};

// Feeds a 1 kHz tone through the processor, builds the snapshots page and the settings panel, then
// shows the window. The clock runs 200 ms, the page's arrangement is applied, and 60 ms more pass
// before the snapshot.
juce::Image renderWindow (ui::SimulatedUiEnvironment& environment, const std::function<void (SettingsWindow&, settings::SettingsPanel&)>& arrange)
{
    PluginProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    double phase = 0.0;
    // 94 blocks of 512 samples at 48 kHz make 48128 samples, about one second.
    for (int b = 0; b < 94; ++b)
    {
        for (int i = 0; i < 512; ++i)
        {
            // The phase grows by 2π·1000/48000, about 0.131 rad, per sample. The right channel is
            // quieter and 0.3 rad ahead.
            phase += juce::MathConstants<double>::twoPi * 1000.0 / 48000.0;
            block.setSample (0, i, 0.25f * (float) std::sin (phase));
            block.setSample (1, i, 0.2f * (float) std::sin (phase + 0.3));
        }
        processor.processBlock (block, midi);
    }

    SpecView page (processor);
    // The snapshots content takes ownership of the no-op dialogs.
    spec::SnapshotsWindowContent snapshots (page, std::make_unique<NoDialogs>());
    snapshots.setSize (520, 600);
    snapshots.setVisible (true);
    settings::SettingsPanel panel (processor);
    panel.setTrackInfo (3, "Mix Bus");
    juce::Image image;
    {
        // The window lives only inside this scope. The panel and the snapshots page are declared
        // earlier, so both outlive it.
        SettingsWindow window (panel, snapshots, {});
        window.setTopLeftPosition (0, 0);
        window.setSize (536, 360);
        window.setVisible (true);
        environment.addScreen (window);
        environment.advance (200.0);
        arrange (window, panel);
        environment.advance (60.0);
        image = window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);
        // The window is removed from the simulated screen while it still exists.
        environment.removeScreen (window);
    }
    return image;
}

WEK_GALLERY_PAGE ("settings-window-expanded")
{
    return renderWindow (environment, [] (SettingsWindow&, settings::SettingsPanel&) {});
}

WEK_GALLERY_PAGE ("settings-window-slots-search-hit")
{
    return renderWindow (environment, [&environment] (SettingsWindow& window, settings::SettingsPanel& panel)
    {
        std::vector<ui::SettingsSearch::Result> results;
        // The panel's extra search results are scanned for one display text, and that result is
        // followed if found. With no match the window stays as it is.
        panel.extraSearchResults (results);
        for (auto& result : results)
            if (result.displayText == "SLOTS / SLOT 12 AL")
                panel.onSearchResult (result);
        juce::ignoreUnused (window);
        environment.advance (20.0); // inside the first blink
    });
}

WEK_GALLERY_PAGE ("settings-window-snapshots-invert-show")
{
    return renderWindow (environment, [] (SettingsWindow&, settings::SettingsPanel& panel) { panel.onShowSnapshots(); });
}

WEK_GALLERY_PAGE ("settings-window-about")
{
    return renderWindow (environment, [] (SettingsWindow& window, settings::SettingsPanel&) { window.getContent().showAboutPage(); });
}

WEK_GALLERY_PAGE ("settings-window-choice-list")
{
    return renderWindow (environment, [&environment] (SettingsWindow& window, settings::SettingsPanel& panel)
    {
        // Opens the choice list for the mode control, then runs 400 ms on the simulated clock
        // before the renderer adds its own 60 ms.
        window.getContent().showChoicePrompt (panel.modeControl);
        environment.advance (400.0);
    });
}
} // namespace
