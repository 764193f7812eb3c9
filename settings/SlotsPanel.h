#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class HostSlots;

/** The 64 host-automation slots of the slots page (reduced form: the named, searchable rows and the
    drag state the settings window cancels; dragging, swapping and the clipboard actions come with
    the full panel). [message thread] */
class SlotsPanel : public juce::Component
{
public:
    static constexpr int numRows = 64;
    static constexpr int pitch = 88;

    explicit SlotsPanel (HostSlots* slots);
    ~SlotsPanel() override;

    HostSlots* hostSlots = nullptr;
    /** Slot being dragged, -1 when none. */
    int dragSource = -1;
    /** Slot under the dragged mouse, -1 when none. */
    int dropTarget = -1;

    juce::Component* getRow (int index) const { return juce::isPositiveAndBelow (index, (int) rows.size()) ? rows[(size_t) index].get() : nullptr; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    std::vector<std::unique_ptr<juce::Component>> rows;
};
