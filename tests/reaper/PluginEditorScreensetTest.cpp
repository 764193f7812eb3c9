/*
 * Checks how the editor handles its dock screenset with the fake REAPER host. Building an editor
 * registers one screenset whose id starts with WEK_DOCK_, and a timer tick leaves it registered
 * once. Destroying the editor at the end of the inner scope unregisters it.
 */
#include "editor/PluginEditor.h"
#include "platform/reaper/FakeReaperHost.h"

#include <gtest/gtest.h>

TEST (PluginEditorScreenset, EditorRegistersItsSettingsWindowAndUnregistersAtClose)
{
    wek::reaper::FakeReaperHost reaper;
    PluginProcessor processor;
    processor.setIHostApplication (&reaper);
    {
        PluginEditor editor (processor);
        ASSERT_EQ (reaper.registeredScreensets.size(), 1u);
        EXPECT_EQ (reaper.registeredScreensets[0].id.rfind ("WEK_DOCK_", 0), 0u);
        EXPECT_TRUE (editor.isDockScreensetRegistered());
        editor.timerCallback(); // registered: the tick does not register again
        EXPECT_EQ (reaper.registeredScreensets.size(), 1u);
        EXPECT_TRUE (reaper.unregisteredScreensetOwners.empty());
    }
    EXPECT_EQ (reaper.unregisteredScreensetOwners.size(), 1u);
    // Unregistration names the same owner that was passed as param at registration.
    EXPECT_EQ (reaper.unregisteredScreensetOwners[0], reaper.registeredScreensets[0].param);
    processor.setIHostApplication (nullptr);
}
