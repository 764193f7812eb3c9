// The correlation and levels pages drawn from real audio through the real processor: a 1 kHz sine
// at -20 dBFS in both channels, in phase and in anti-phase.
#include "Gallery.h"

#include "../views/CorrLvlsTestSupport.h"
#include "views/CorrView.h"
#include "views/LvlsView.h"

namespace
{
/** A correlation page of the sine pair with the cursor over the plot; the second curve (the
    running minimum) shown when asked. */
juce::Image renderCorrelation (bool antiPhase, int mode, bool secondCurve)
{
    PluginProcessor processor;
    wek::test::setPlainParameter (processor, "module", 1.0f);
    processor.setCorrMode (mode);
    wek::test::feedStereoSine (processor, 2.0, 1000.0, 0.1, antiPhase);
    CorrView view (processor);
    view.setSize (900, 400);
    view.getProperties().set ("topLeftOverlayWidth", 32);
    if (secondCurve)
    {
        wek::test::setPlainParameter (processor, "corr/phase/graph-2", 1.0f);
        wek::test::setPlainParameter (processor, "corr/phase/graph-2-color", 0.0f);
    }
    view.refreshMode();
    view.tick();
    const juce::MouseEvent move (juce::Desktop::getInstance().getMainMouseSource(), { 420.0f, 120.0f }, {}, 1.0f, 0.0f,
                                 0.0f, 0.0f, 0.0f, &view, &view, juce::Time(), { 420.0f, 120.0f }, juce::Time(), 0, false);
    view.mouseMove (move);
    return wek::gallery::snapshot (view);
}

juce::Image renderLevels (int width, bool peakMode, bool msMode)
{
    PluginProcessor processor;
    wek::test::setPlainParameter (processor, "module", 2.0f);
    wek::test::setPlainParameter (processor, "lvls/peak-rms/mode", peakMode ? 1.0f : 0.0f);
    wek::test::setPlainParameter (processor, "lvls/peak-rms/ms-mode", msMode ? 1.0f : 0.0f);
    wek::test::feedStereoSine (processor, 3.0, 1000.0, 0.1, false);
    LvlsView view (processor);
    view.getProperties().set ("topLeftOverlayWidth", 32);
    view.setSize (width, 520);
    view.update();
    return wek::gallery::snapshot (view);
}
} // namespace

WEK_GALLERY_PAGE ("correlation-in-phase") { return renderCorrelation (false, 0, false); }
WEK_GALLERY_PAGE ("correlation-anti-phase") { return renderCorrelation (true, 0, true); }
WEK_GALLERY_PAGE ("correlation-anti-phase-freq") { return renderCorrelation (true, 1, false); }
WEK_GALLERY_PAGE ("levels-sine-peak") { return renderLevels (1300, true, false); }
WEK_GALLERY_PAGE ("levels-sine-rms-ms") { return renderLevels (1300, false, true); }
WEK_GALLERY_PAGE ("levels-sine-narrow") { return renderLevels (760, true, false); }
