#pragma once

#include "processor/HostSlots.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

namespace wek::settings
{
/** The 64 host-automation slots of the slots page (reduced form: the named, searchable rows and the
    drag cancel the settings window uses; dragging, swapping and the clipboard actions come with the
    full panel). [message thread] */
class SlotsPanel : public juce::Component
{
public:
    static constexpr int numRows = HostSlots::numSlots;
    static constexpr int rowPitch = 88;
    static constexpr int panelHeight = numRows * rowPitch - 8;

    explicit SlotsPanel (HostSlots& hostSlots);
    ~SlotsPanel() override;

    /** [message thread] Ends a running drag without a swap. */
    void cancelDrag();
    int getDragSource() const noexcept { return dragSource; }
    int getDropTarget() const noexcept { return dropTarget; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    HostSlots* hostSlots;
    int dragSource = -1;
    int dropTarget = -1;
    std::array<std::unique_ptr<juce::Component>, numRows> rows;
};
} // namespace wek::settings

using wek::settings::SlotsPanel;
