/*
 * Shows a component it does not own inside a Viewport without scroll bars and keeps a VERTICAL
 * SCROLL value box in step with the scroll position in both directions. Moving the slider calls
 * scrollTo. The viewport's visibleAreaChanged and resizes of the shown component call syncScroll,
 * which writes the position back into the slider without notification and enables or disables the
 * tile. resized has two layouts: tiles above the viewport normally, or three columns while about
 * is set; both clamp the view position afterwards. Wheel input over the scroll tile becomes a
 * fraction step through wheelStep, because the viewport ignores the wheel.
 */
#include "settings/SettingsPage.h"

#include "editor/AboutPanel.h"
#include "platform/window/HostKeyFocus.h"
#include "ui/Palette.h"

#include <cmath>

SettingsPage::Viewport::~Viewport() = default;

void SettingsPage::Viewport::visibleAreaChanged (const juce::Rectangle<int>&)
{
    if (onVisibleAreaChanged)
        onVisibleAreaChanged();
}

SettingsPage::SettingsPage (juce::Component& componentToShow) : shown (componentToShow)
{
    // The page takes Escape (back) where its window holds the keys itself. Where only the window's
    // text fields take them, the page takes no focus: a click on one of its boxes would give the
    // page the focus the box's type-in is about to take, and the routing would hand the keys back
    // to the host under the type-in.
    setWantsKeyboardFocus (wek::platform::HostKeyFocus::takesFocusItself());

    back.setSquareStyle (true);
    back.showsToggleState = true;
    back.setSlotIndicatorVisible (false);
    back.onClick = [this] {
        if (onBack)
            onBack();
    };
    addAndMakeVisible (back);

    scrollSlider.setRange (0.0, 1.0, 0.0);
    // The fraction is shown as two digits from 00 to 99. For example, 0.5 becomes 49.5, which
    // rounds to "50", and 0.03 gives 2.97, shown as "03"; typed text is divided by 99 and clamped
    // to 0..1.
    scrollSlider.textFromValueFunction = [] (double v) { return juce::String (juce::roundToInt (v * 99.0)).paddedLeft ('0', 2); };
    scrollSlider.valueFromTextFunction = [] (const juce::String& text) { return juce::jlimit (0.0, 1.0, text.trim().getDoubleValue() / 99.0); };
    scrollSlider.onValueChange = [this] { scrollTo (scrollSlider.getValue()); };

    scrollBox.setName ("settings-page-vertical-scroll");
    scrollBox.setSquareStyle ([] { return juce::String ("VERTICAL\nSCROLL"); });
    // An inactive tile reads "00" whatever the slider holds.
    scrollBox.valueText = [this] { return scrollSlider.getTextFromValue (scrollActive ? scrollSlider.getValue() : 0.0); };
    scrollBox.setSlotIndicatorVisible (false);
    scrollBox.setDragScale (-0.5);
    scrollBox.onReset = [this] { scrollSlider.setValue (0.0, juce::sendNotificationSync); };
    scrollBox.resized();
    scrollBox.repaint();
    addAndMakeVisible (scrollBox);

    viewport.setScrollBarsShown (false, false, false, false);
    viewport.setWantsKeyboardFocus (false);
    // False means the viewport does not delete shown when it lets go of it.
    viewport.setViewedComponent (&shown, false);
    // A resize of shown changes the scroll range, so the tile has to resync; see
    // componentMovedOrResized.
    shown.addComponentListener (this);
    viewport.onVisibleAreaChanged = [this] { syncScroll(); };
    addAndMakeVisible (viewport);
}

SettingsPage::~SettingsPage()
{
    shown.removeComponentListener (this);
    // shown is detached from the viewport before the viewport member is destroyed, without being
    // deleted.
    viewport.setViewedComponent (nullptr, false);
}

void SettingsPage::enableInvertShow (bool initialState)
{
    // The bottom strip of the scroll tile is reserved for the toggle. resized places the toggle
    // only once it is visible, which is why resized is called after addAndMakeVisible.
    scrollBox.setBottomStripReserved (true);
    scrollBox.resized();
    invertShowToggle.setButtonText ("INVERT SHOW");
    invertShowToggle.repaint();
    invertShowToggle.setToggleState (initialState, juce::dontSendNotification);
    invertShowToggle.onClick = [this] {
        if (onInvertShow)
            onInvertShow (invertShowToggle.getToggleState());
    };
    addAndMakeVisible (invertShowToggle);
    resized();
}

void SettingsPage::scrollTo (double fraction)
{
    // For example, shown at 900 px in a 300 px viewport gives a range of 600, and 0.5 scrolls to y
    // = 300. A shown component shorter than the viewport gives a range of 0 and stays at the top.
    const auto range = juce::jmax (shown.getHeight() - viewport.getHeight(), 0);
    viewport.setViewPosition (0, juce::roundToInt (fraction * range));
}

void SettingsPage::syncScroll()
{
    // Not clamped here: a range of zero or less is what marks the page as not scrollable.
    const auto range = shown.getHeight() - viewport.getHeight();
    const bool scrollable = range > 0;
    const double v = scrollable ? juce::jlimit (0.0, 1.0, viewport.getViewPositionY() / (double) range) : 0.0;
    scrollSlider.setValue (v, juce::dontSendNotification);

    // This only runs when the state flips. When scrolling ends, an open drag or type-in is
    // cancelled before the tile is disabled.
    if (scrollable != scrollActive)
    {
        if (! scrollable)
        {
            scrollBox.cancelGesture();
            scrollBox.hideEditor (true);
        }
        scrollActive = scrollable;
        scrollBox.setInteractionEnabled (scrollable);
    }
    scrollBox.repaint();
}

double SettingsPage::wheelStep (float deltaY, int boxHeight, bool fine) noexcept
{
    // The travel of the tile's rail; a tile too small to have one takes no wheel.
    const auto travel = juce::jmax (boxHeight - 6, 0) - invertStripHeight;
    if (travel <= 0 || ! std::isfinite (deltaY))
        return 0.0;
    return (fine ? 0.1 : 1.0) * deltaY * -80.0 / (travel * 16.0);
}

void SettingsPage::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // The wheel does nothing while scrolling is inactive or the type-in editor is open.
    if (! scrollActive || scrollBox.getEditor() != nullptr)
        return;
    // The position is converted to page coordinates, because the event may come from a child, and
    // the wheel has to be over the scroll tile.
    if (! scrollBox.getBounds().contains (event.getEventRelativeTo (this).position.toInt()))
        return;
    const auto step = wheelStep (wheel.deltaY, scrollBox.getHeight(), event.mods.isShiftDown());
    if (step == 0.0)
        return;
    // The slider keeps the sum within 0..1, and its onValueChange moves the viewport.
    scrollSlider.setValue (scrollSlider.getValue() + step, juce::sendNotificationSync);
}

void SettingsPage::paint (juce::Graphics& g) { g.fillAll (wek::ui::square::panelBackground); }

bool SettingsPage::keyPressed (const juce::KeyPress& key)
{
    // While the about panel is shown, Escape is not consumed and goes on to the parent.
    if (about == nullptr && key == juce::KeyPress::escapeKey && onBack)
    {
        onBack();
        return true;
    }
    return false;
}

void SettingsPage::layOutAboutPanel()
{
    auto* panel = dynamic_cast<juce::Component*> (about);
    const auto width = viewport.getWidth();
    int total = 0;
    for (auto* row : about->getRows())
    {
        if (auto* text = dynamic_cast<AboutTextRow*> (row))
        {
            text->updateLayout (width);
            const auto height = text->getLayout().getHeight();
            // Text rows below 25 px take 32, others their height plus 8; other rows take 32. For
            // example, rows of 20 px text, 40.4 px text and one other give 32 + 48 + 32 = 112, and
            // dropping the trailing 8 leaves 104.
            total += height < 25.0f ? 32 : juce::roundToInt (height) + 8;
        }
        else
        {
            total += 32;
        }
    }
    panel->setSize (width, juce::jmax (total - 8, 0));
}

void SettingsPage::resized()
{
    // For example, a 400 x 300 page gives inner 284, w 384, h 276 and top 16. BACK goes at (8, 16,
    // 80, 80), the scroll tile at x 312 so that its right edge sits at 392, and the viewport at
    // (8, 104, 384, 188), ending at 292, which is 300 - 8.
    const auto inner = juce::jmax (getHeight() - 2 * margin, 0);
    const auto w = juce::jmax (getWidth() - 2 * margin, 0);
    const auto h = inner - juce::jmin (inner, margin);
    const int top = 2 * margin;

    if (about == nullptr)
    {
        const auto r = juce::jmin (h, tileSize);
        back.setBounds (margin, top, tileSize, r);
        scrollBox.setBounds (w - (tileSize - margin), top, tileSize, r);
        const auto gap = juce::jmin (h - r, margin);
        viewport.setBounds (margin, top + r + gap, w, h - r - gap);
    }
    else
    {
        // In the about layout, BACK takes the left column, the scroll tile the right column, and
        // the viewport takes the rest between them. With w 384 the viewport starts at x 96 and is
        // 384 - 160 - 16 = 208 wide.
        const auto b = juce::jmin (w, tileSize);
        const auto s = juce::jmin (w - b, tileSize);
        back.setBounds (margin, top, b, tileSize);
        scrollBox.setBounds (w - s + margin, top, s, tileSize);
        viewport.setBounds (b + 2 * margin, top, juce::jmax (w - b - s - 2 * margin, 0), h);
    }

    if (invertShowToggle.isVisible())
    {
        const auto box = scrollBox.getBounds();
        const auto inside = juce::jmax (box.getHeight() - 2 * invertStripInset, 0);
        const auto t = juce::jmin (inside, invertStripHeight);
        // The toggle sits at the bottom inside the scroll tile. An 80 px tile gives inside = 74,
        // so a 13 px strip starts 3 + 61 px below the tile's top.
        invertShowToggle.setBounds (box.getX() + invertStripInset, box.getY() + invertStripInset + inside - t,
                                    juce::jmax (box.getWidth() - 2 * invertStripInset, 0), t);
    }

    // The about panel is sized to its rows. Any other shown component takes only the viewport's
    // width and keeps its own height.
    if (about != nullptr)
        layOutAboutPanel();
    else
        shown.setSize (viewport.getWidth(), shown.getHeight());

    // A shrunk range can leave the old position past its end, so the position is clamped, and
    // syncScroll then updates the tile for the new sizes.
    const auto range = juce::jmax (shown.getHeight() - viewport.getHeight(), 0);
    const auto y = juce::jlimit (0, range, viewport.getViewPositionY());
    viewport.setViewPosition (0, y);
    syncScroll();
}

void SettingsPage::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    // A move alone does not change the scroll range.
    if (wasResized)
        syncScroll();
}
