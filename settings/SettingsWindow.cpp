#include "settings/SettingsWindow.h"

#include "editor/AboutPanel.h"
#include "settings/SettingsPanel.h"

SettingsWindowContent::SettingsWindowContent (wek::settings::SettingsPanel& panelToShow) : panel (panelToShow)
{
    addAndMakeVisible (panel);
}

void SettingsWindowContent::showChoicePrompt (ParameterControl& tile)
{
    resetPromptTile = nullptr;
    choicePromptTile = &tile;
}

void SettingsWindowContent::showResetPrompt (ParameterControl& tile)
{
    choicePromptTile = nullptr;
    resetPromptTile = &tile;
}

void SettingsWindowContent::showAboutPage()
{
    if (aboutPanel == nullptr)
    {
        aboutPanel = std::make_unique<AboutPanel>();
        addChildComponent (*aboutPanel);
    }
    aboutPanel->setVisible (true);
    aboutPanel->toFront (true);
    resized();
}

void SettingsWindowContent::closeShownPage()
{
    if (aboutPanel != nullptr)
        aboutPanel->setVisible (false);
    resized();
}

void SettingsWindowContent::resized()
{
    panel.setBounds (getLocalBounds());
    if (aboutPanel != nullptr)
        aboutPanel->setBounds (getLocalBounds().reduced (8));
}

//==============================================================================
SettingsWindow::SettingsWindow (wek::settings::SettingsPanel& panel, wek::spec::SnapshotsWindowContent&, std::function<void()> onClose)
    : wek::HostShortcutDocumentWindow ("WEK Settings"), content (panel), onCloseRequested (std::move (onClose))
{
    content.getProperties().set ("emptyEditorBackground", true);
    setContentNonOwned (&content, false);
    setSize (640, 480);
    // Only with a display: a headless run keeps the window off the desktop.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
        addToDesktop();
}

SettingsWindow::~SettingsWindow() { clearContentComponent(); }

void SettingsWindow::showFor (juce::Component& owner)
{
    if (! placedOnce)
    {
        const auto area = owner.getScreenBounds();
        setTopLeftPosition (area.getRight() + 8, area.getY());
        placedOnce = true;
    }
    setVisible (true);
}

void SettingsWindow::refreshFor (juce::Component& owner)
{
    content.choicePromptTile = nullptr;
    content.resetPromptTile = nullptr;
    showFor (owner);
    juce::Component::SafePointer<SettingsWindow> safe (this);
    juce::MessageManager::callAsync ([safe] {
        if (safe != nullptr && safe->isOnDesktop())
            safe->toFront (false);
    });
}

void SettingsWindow::hideWindow()
{
    content.choicePromptTile = nullptr;
    content.resetPromptTile = nullptr;
    content.closeShownPage();
    setVisible (false);
}

void SettingsWindow::applyDockMode() { content.resized(); }

void SettingsWindow::showWithoutFocus()
{
    setVisible (true);
    if (isOnDesktop())
        toFront (false);
}

void SettingsWindow::expandForPage()
{
    getContent().getProperties().set ("dockOnly", false);
    applyDockMode();
}

void SettingsWindow::closeButtonPressed()
{
    if (onCloseRequested)
        onCloseRequested();
}
