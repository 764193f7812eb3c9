#pragma once

#include "editor/HostShortcutDocumentWindow.h"
#include "settings/DockScreenset.h"
#include "ui/ParameterControl.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace wek::settings
{
class SettingsPanel;
}
namespace wek::spec
{
class SnapshotsWindowContent;
}

/** The settings window's content: the panel, the open sub-page and the prompts over them. This
    build shows the panel and remembers the prompts it was asked for; pages, the control dock and
    the pop-ups come with the settings window itself. [message thread] */
class SettingsWindowContent : public juce::Component
{
public:
    explicit SettingsWindowContent (wek::settings::SettingsPanel& panel);

    /** Opens the choice list of a tile (closing an open one). */
    void showChoicePrompt (ParameterControl& tile);
    /** Opens the inline reset prompt over a tile's caption. */
    void showResetPrompt (ParameterControl& tile);
    /** Shows the About page over the panel (built on first use). */
    void showAboutPage();
    /** Closes the page shown, when there is one. */
    void closeShownPage();
    bool isAboutPageShown() const noexcept { return aboutPanel != nullptr && aboutPanel->isVisible(); }

    juce::Component::SafePointer<ParameterControl> choicePromptTile, resetPromptTile;

    void resized() override;

private:
    wek::settings::SettingsPanel& panel;
    std::unique_ptr<juce::Component> aboutPanel;
};

/** The separate settings window: shows the settings panel; closing it runs the close callback
    and leaves it alive, hidden. [message thread] */
class SettingsWindow : public wek::HostShortcutDocumentWindow, public wek::settings::DockScreensetWindow
{
public:
    SettingsWindow (wek::settings::SettingsPanel& panel, wek::spec::SnapshotsWindowContent& snapshots, std::function<void()> onClose);
    ~SettingsWindow() override;

    /** Shows the window beside a component (once placed, where it was). */
    void showFor (juce::Component& owner);
    /** Shows the window again for a component and brings it to the front. */
    void refreshFor (juce::Component& owner);
    /** Closes editors, pop-ups and the open page, then hides the window. */
    void hideWindow();
    /** Leaves dock-only mode before a page is shown. */
    void expandForPage();

    SettingsWindowContent& getContent() noexcept { return content; }

    // What a REAPER screenset load drives. This window has no dock mode of its own: the dock
    // layout calls lay the content out again.
    bool isWindowVisible() const override { return isOnDesktop() && isVisible(); }
    void* getTopLevelNativeHandle() const override { return getWindowHandle(); }
    juce::Rectangle<int> getWindowBounds() const override { return getBounds(); }
    void setWindowBounds (juce::Rectangle<int> bounds) override { setBounds (bounds); }
    void applyDockMode() override;
    void setPositionInitialised() override { placedOnce = true; }
    bool isDockOnly() const override { return false; }
    void rememberExpandedHeight (int) override {}
    void fitToContent() override { content.resized(); }
    void showWithoutFocus() override;
    void rememberDockGeometry() override {}
    void scheduleDockMouseRegionSync() override {}

    void closeButtonPressed() override;

private:
    SettingsWindowContent content;
    std::function<void()> onCloseRequested;
};
