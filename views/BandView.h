#pragma once

#include "engines/ScopEnvelope.h"
#include "views/ScopPlotImage.h"
#include "ui/ClickArmedSlider.h"
#include "ui/ControlButton.h"
#include "ui/EllipsisLabel.h"
#include "ui/SliderLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class PluginProcessor;

namespace wek::scop
{
namespace display
{
/** Captions of a lane's channel-mode buttons, left to right. */
inline constexpr std::array<const char*, 6> scopModeButtonNames { "ST", "LR", "L", "R", "MS", "M" };
/** The channel mode (0 L, 1 R, 2 M, 3 S, 4 L/R, 5 M/S, 6 ST) each mode button writes. */
inline constexpr std::array<int, 6> scopModeButtonModes { 6, 4, 0, 1, 5, 2 };

/** [any thread] A zoom in dB as "%+.2f"; magnitudes below 0.05 read +0.00. */
juce::String formatZoomValue (float zoomDb);

/** [any thread] The zoom in dB that brings a linear peak to full scale: 20 log10 (1 / peak), at
    least -100, rounded to 0.1 dB (halves away from zero) and clamped to -48..96; empty for a peak
    of 1e-6 or less. */
std::optional<float> normalisingGain (float peak);
} // namespace display

/** The band lanes shared by the realtime and offline scope views: one horizontal lane per
    crossover band with user-weighted heights and draggable separators, and per lane the channel-mode
    buttons, CLEAR, the single-band toggle, a vertical zoom slider with a typed readout and
    NORMALIZE. Keeps no settings of its own: modes, zooms and normalise switches are parameters
    (written in one begin/set/end gesture each), weights and the band shown alone are processor
    state. Subclasses draw the lanes and keep the history. Message thread only. */
class BandView : public juce::Component
{
public:
    /** [message thread] Reads the weights, the band shown alone and "scop/overall-full"; creates no
        controls (the owner calls createBandControls and then refreshBandModeButtons). */
    explicit BandView (PluginProcessor& processorToUse);

    /** [message thread] Creates the controls of all six lanes. */
    void createBandControls();
    /** [message thread] Brings every lane's controls up to date with the parameters and lays them
        out; repaints nothing itself. */
    void refreshBandModeButtons();
    /** [message thread] Re-reads the weights, ends a separator drag, resets the cursor, refreshes and
        repaints. */
    void refreshBandLayout();
    /** [message thread] The lane of `band` for `count` bands, in view pixels. */
    juce::Rectangle<float> getBandBounds (std::size_t band, std::size_t count) const;
    /** [message thread] Switches linked normalisation ("scop/normalize-all") on or off. */
    void applyLinkedNormalization (bool on);
    /** [message thread] Re-applies every active normalisation to the current envelopes. */
    void refreshActiveBandNormalizations();
    /** [message thread] The band's linear peak over the channels its mode shows; 0 without data. */
    float measureBandPeak (std::size_t band) const;

    /** [message thread] The band count: "scop/cross-count" rounded, clamped to 0..5, plus one. */
    std::size_t currentBandCount() const;

    /** Minimum lane height in px. */
    virtual int minimumBandHeight() const = 0;
    /** Forgets the band's drawn history (CLEAR). */
    virtual void clearBandHistory (std::size_t band) = 0;
    /** The band's envelope of channel 0 L, 1 R, 2 M, 3 S; null when there is none. */
    virtual const Envelope* getBandEnvelope (std::size_t band, std::size_t channel) const = 0;
    /** Whether NORMALIZE can act on the band. */
    virtual bool isBandNormalizationEnabled (std::size_t band) const;
    /** Creates additional per-band controls. */
    virtual void createBandExtras (std::size_t band);
    /** Lays out and shows or hides the additional controls of a band. */
    virtual void refreshBandExtras (std::size_t band, juce::Rectangle<int> lane, bool laneVisible, bool zoomStripShown);

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    /** The lane controls, for the owner's help texts and for tests. */
    ControlButton& getModeButton (std::size_t band, std::size_t index) { return *modeButtons[band][index]; }
    ControlButton& getClearButton (std::size_t band) { return *clearButtons[band]; }
    ControlButton& getFullButton (std::size_t band) { return *fullButtons[band]; }
    ui::ClickArmedSlider& getZoomSlider (std::size_t band) { return *zoomSliders[band]; }
    ui::EllipsisLabel& getZoomLabel (std::size_t band) { return *zoomLabels[band]; }
    ControlButton& getNormalizeButton (std::size_t band) { return *normalizeButtons[band]; }
    const std::array<float, 6>& getBandHeightWeights() const noexcept { return bandHeightWeights; }
    bool isFullSourceView() const noexcept { return fullSourceView; }
    int getSingleViewBand() const noexcept { return singleViewBand; }
    int getDraggedSeparator() const noexcept { return draggedSeparator; }

protected:
    ~BandView() override;

    /** [message thread] A parameter's value, or empty when the processor does not know it. */
    std::optional<float> readParameter (const char* id) const;
    /** [message thread] A switch: on at 0.5 and above; `fallback` when missing. */
    bool readSwitch (const char* id, bool fallback) const;
    /** [message thread] Channel mode 0..6 of a band (6 when missing). */
    int bandMode (std::size_t band) const;
    /** [message thread] The mode that decides the band's channels: "scop/overall-monitor" in the
        full-source view, else the band's own. */
    int shownMode (std::size_t band) const;
    /** [message thread] A band's zoom in dB, clamped to -48..96 (0 when missing). */
    float bandZoom (std::size_t band) const;
    /** [message thread] Writes a plain value in one begin/set/end gesture; a missing parameter is
        skipped. */
    void writeParameter (const char* id, float plainValue);
    /** [message thread] The separator within 5 px of y (lowest first), or -1. */
    int separatorAt (float y) const;

    /** [message thread] Unless a separator is being dragged, takes the processor's band height
        weights when they differ by more than 1e-4 from the view's own (normalised); true when it
        took them. */
    bool adoptStoredHeightWeights();
    /** [message thread] Follows "scop/overall-full": on a change the view takes it, switching it on
        ends the single-band view (here and in the processor), a separator drag ends and the
        controls are refreshed and repainted; true when it changed. */
    bool followFullSourceSwitch();
    /** [message thread] The colour of the traces by "scop/opacity": dark below 50 %, light below
        80 %, else white (also when missing). */
    juce::Colour traceColour() const;
    /** [message thread] Draws one lane's envelopes (left, right, mid, side) as its shown channel mode
        asks, with the lane's zoom, in the context's current colour: one channel over the lane, the
        pair of LR or MS in its halves, or the stereo extent of left and right. `area` is the lane
        less the zoom strip; start and end pick the shown columns (fractions 0..1). */
    void paintLaneEnvelopes (juce::Graphics& g, const std::array<Envelope, 4>& traces, std::size_t lane,
                             juce::Rectangle<float> laneBounds, juce::Rectangle<float> area, float start, float end,
                             bool filled) const;
    /** [message thread] The plot's scene: per lane shown, the envelopes of `traces (lane)` as the
        lane's shown channel mode and zoom ask (as paintLaneEnvelopes draws them) over a plot of
        `plotWidth` by the view's height. start and end pick the shown columns (fractions 0..1). */
    ScopPlotScene makePlotScene (const std::function<const std::array<Envelope, 4>* (std::size_t)>& traces, int plotWidth,
                                 float start, float end, juce::Colour background) const;
    /** [message thread] Draws the centre lines of every lane shown (dark, with the halves' white
        divide in LR and MS) and, while all lanes are shown, the white separators between lanes. */
    void paintLaneGuides (juce::Graphics& g, std::size_t count) const;

    PluginProcessor& processor;
    ui::SliderLookAndFeel sliderLookAndFeel;
    std::array<std::array<std::unique_ptr<ControlButton>, 6>, 6> modeButtons;
    std::array<std::unique_ptr<ControlButton>, 6> clearButtons, fullButtons;
    std::array<std::unique_ptr<ui::ClickArmedSlider>, 6> zoomSliders;
    std::array<std::unique_ptr<ui::EllipsisLabel>, 6> zoomLabels;
    std::array<std::unique_ptr<ControlButton>, 6> normalizeButtons;
    std::array<float, 6> bandHeightWeights {};
    bool updatingControls = false;
    bool fullSourceView = false;
    int singleViewBand = -1;
    int draggedSeparator = -1;

private:
    void modeClicked (std::size_t band, std::size_t button);
    void singleBandClicked (std::size_t band);
    void zoomSliderChanged (std::size_t band);
    void zoomTyped (std::size_t band);
    void normalizeClicked (std::size_t band);
    void updateCursor (float y);
    bool separatorsActive() const;
    /** The first lane's separator positions, weights floored at 0.001; count - 1 of them. */
    float separatorY (std::size_t separator, std::size_t count) const;

    /** Control widths in px, measured once when the controls are made. */
    struct CaptionWidths
    {
        std::array<int, 6> modes {};
        int clear = 0, full = 0, normalize = 0, readout = 0;
    } widths;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BandView)
};
} // namespace wek::scop
