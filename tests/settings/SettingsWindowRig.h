#pragma once

#include "processor/PluginProcessor.h"
#include "settings/SettingsPanel.h"
#include "settings/SettingsWindow.h"
#include "views/SnapshotsWindowContent.h"
#include "views/SpecView.h"

#include <memory>

namespace wek::test
{
/** No file dialogs in tests. */
struct SilentSnapshotDialogs : wek::spec::SnapshotFileDialogs
{
    void choose (const Chooser&, std::function<void (const juce::Array<juce::File>&)>) override {}
    void inform (const juce::String&, const juce::String&) override {}
    void confirm (const juce::String&, const juce::String&, std::function<void (bool)>) override {}
};

/** The editor's parts the settings window is built from, on a real processor; the window itself
    is made on demand so that a test can prepare the state first. */
struct SettingsWindowRig
{
    PluginProcessor processor;
    SpecView page { processor };
    wek::spec::SnapshotsWindowContent snapshots { page, std::make_unique<SilentSnapshotDialogs>() };
    wek::settings::SettingsPanel panel { processor };
    std::unique_ptr<SettingsWindow> window;
    int closes = 0;

    SettingsWindowRig()
    {
        snapshots.setSize (520, 600);
        snapshots.setVisible (true);
    }
    ~SettingsWindowRig()
    {
        if (window != nullptr && window->isOnDesktop())
            window->removeFromDesktop();
        window.reset();
    }

    SettingsWindow& make()
    {
        window = std::make_unique<SettingsWindow> (panel, snapshots, [this] { ++closes; });
        return *window;
    }

    juce::ValueTree state() { return processor.parameters.state; }

    void setDockCount (int slots)
    {
        auto* parameter = processor.parameters.getParameter ("unit/main/dock-count");
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) slots));
    }
};
} // namespace wek::test
