// The offline pages on a real clip (OfflineClipSupport.h) analysed by the real worker, shown in the
// offline spectrum view (curves and map) and the offline scope view.
#include "Gallery.h"

#include "../views/OfflineClipSupport.h"
#include "ui/Palette.h"
#include "views/OfflineScopView.h"
#include "views/OfflineSpecView.h"

#include <functional>

namespace
{
using wek::test::OfflineClip;

// Shortens the setPlainParameter calls in the page settings below.
void set (PluginProcessor& processor, const char* id, float plain) { wek::test::setPlainParameter (processor, id, plain); }

// Builds a pointer event at (x, y) in the view's coordinates with no modifiers, no clicks and no
// drag. Its mouse-down position equals the current one, as for a plain move.
juce::MouseEvent mouseAt (juce::Component& view, float x, float y)
{
    return { juce::Desktop::getInstance().getMainMouseSource(), { x, y }, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &view,
             &view, juce::Time(), { x, y }, juce::Time(), 0, false };
}

// The view mode and the page's settings are applied to the clip's processor before the view exists
// and before analysis runs. The optional cursor is applied only after analysis has finished.
juce::Image renderSpectrum (bool map, const std::function<void (PluginProcessor&)>& settings, juce::Point<float> cursor = {})
{
    OfflineClip clip (0.0f);
    clip.processor.setSpecMapView (map);
    settings (clip.processor);
    std::vector<wek::spec::SpectrumSnapshot> snapshots;
    wek::spec::OfflineSpecView view (clip.processor, snapshots);
    // The view counts as showing even though it is never put on screen.
    view.isShowingTest = [] { return true; };
    view.getProperties().set ("topLeftOverlayWidth", 32);
    view.setSize (1000, 480);
    // analyse is given the view's tick as its callback.
    clip.analyse ([&] { view.tick(); });
    // A default (0, 0) cursor means no hover, so a hover at the exact origin cannot be requested.
    if (cursor != juce::Point<float>())
        view.mouseMove (mouseAt (view, cursor.x, cursor.y));
    return wek::gallery::snapshot (view);
}

juce::Image renderScope (const std::function<void (PluginProcessor&)>& settings)
{
    OfflineClip clip (3.0f);
    // Five crossovers are set before the page's own settings, so a page can still change the
    // count.
    set (clip.processor, "scop/cross-count", 5.0f);
    settings (clip.processor);
    juce::Component page;
    // The overlay properties go on the parent page, which the view then fills completely.
    page.getProperties().set ("topLeftOverlayWidth", 32);
    page.getProperties().set ("topLeftOverlayBottom", 32);
    page.setSize (1000, 720);
    OfflineScopView view (clip.processor);
    view.isShowingTest = [] { return true; };
    page.addAndMakeVisible (view);
    view.setBounds (page.getLocalBounds());
    clip.analyse ([&] { view.tick(); });
    // The scope page has no background of its own: the editor's shows through.
    juce::Image image (juce::Image::ARGB, page.getWidth(), page.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (wek::ui::background);
    page.paintEntireComponent (g, true);
    return image;
}
} // namespace

WEK_GALLERY_PAGE ("offline-spec-curves")
{
    // Only some pages pass a cursor; the rest are rendered without a hover.
    return renderSpectrum (false, [] (PluginProcessor& p) { set (p, "spec/freq/graph-1-type", 1.0f); }, { 520.0f, 160.0f });
}

WEK_GALLERY_PAGE ("offline-spec-curves-lr")
{
    return renderSpectrum (false, [] (PluginProcessor& p) { set (p, "spec/freq/monitor-mode", 1.0f); });
}

WEK_GALLERY_PAGE ("offline-spec-map")
{
    return renderSpectrum (true, [] (PluginProcessor&) {}, { 400.0f, 200.0f });
}

WEK_GALLERY_PAGE ("offline-spec-map-ms-grey")
{
    return renderSpectrum (true, [] (PluginProcessor& p)
    {
        set (p, "spec/freq/monitor-mode", 4.0f);
        set (p, "spec/map/palette", 1.0f);
    });
}

WEK_GALLERY_PAGE ("offline-spec-map-zoomed")
{
    return renderSpectrum (true, [] (PluginProcessor& p)
    {
        set (p, "spec/freq/monitor-mode", 2.0f);
        // The zoom narrows the map's time range to 0.3 to 0.6 and its frequency range to 500 to
        // 2000.
        set (p, "spec/map/time-range-start", 0.3f);
        set (p, "spec/map/time-range-end", 0.6f);
        set (p, "spec/freq/low", 500.0f);
        set (p, "spec/freq/high", 2000.0f);
    });
}

WEK_GALLERY_PAGE ("offline-scope-bands")
{
    return renderScope ([] (PluginProcessor&) {});
}

WEK_GALLERY_PAGE ("offline-scope-full-lr-zoomed")
{
    return renderScope ([] (PluginProcessor& p)
    {
        set (p, "scop/overall-full", 1.0f);
        set (p, "scop/overall-monitor", 4.0f);
        set (p, "scop/band-1/range-start", 0.4f);
        set (p, "scop/band-1/range-end", 0.45f);
    });
}
