// The whole settings panel on a real processor as the settings window shows it: the seven rows
// under the search box with the editor's four buttons adopted into MAIN; once in the realtime
// spectrum view, once narrow in offline mode with the signed correlation mode and scrolled rows.
#include "Gallery.h"

#include "processor/PluginProcessor.h"
#include "settings/SettingsPanel.h"
#include "tests/support/SetParameter.h"

namespace
{
using namespace wek;

juce::Image renderPanel (ui::SimulatedUiEnvironment& environment, PluginProcessor& processor, int width,
                         const std::function<void (SettingsPanel&)>& arrange)
{
    juce::Component window;
    window.setBounds (0, 0, width, 680);
    window.setVisible (true);
    environment.addScreen (window);

    ControlButton monitor ("MONITOR"), keepSecond ("KEEP\nSECOND"), refresh ("REFRESH"), about ("ABOUT");
    juce::Image image;
    {
        SettingsPanel panel (processor);
        window.addAndMakeVisible (panel);
        panel.setBounds (window.getLocalBounds());
        panel.attachMainControl (monitor, 0, true);
        panel.attachMainControl (keepSecond, 1, true);
        panel.attachMainControl (refresh, 2, true);
        panel.attachMainControl (about, 3, false);
        panel.setTrackInfo (7, "Bass");
        environment.advance (200.0);
        arrange (panel);
        image = window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);
    }
    environment.removeScreen (window);
    return image;
}

WEK_GALLERY_PAGE ("settings-panel")
{
    PluginProcessor processor;
    wek::test::setPlainValue (processor, "scop/cross-count", 3.0f);
    wek::test::setPlainValue (processor, "spec/freq/graph-2", 1.0f);
    return renderPanel (environment, processor, 1500, [] (SettingsPanel&) {});
}

WEK_GALLERY_PAGE ("settings-panel-offline-narrow")
{
    PluginProcessor processor;
    // A bridge with a catalogue makes offline analysis available, as in REAPER.
    processor.getActiveReaperBridge().haveCatalogue = true;
    wek::test::setPlainValue (processor, "mode", 1.0f);
    wek::test::setPlainValue (processor, "corr/mode", 2.0f);
    wek::test::setPlainValue (processor, "scop/time-base", 1.0f);
    return renderPanel (environment, processor, 900, [&environment] (SettingsPanel& panel)
                        {
                            environment.advance (100.0);
                            for (auto& row : panel.rows)
                                row->scrollSlider.setValue (0.5, juce::sendNotificationSync);
                        });
}
} // namespace
