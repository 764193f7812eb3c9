/*
 * Checks how a PluginEditor ties the offline editor view to its processor, depending on the host
 * kind. Outside REAPER, creating the editor binds the view and picks up the selected clip's key.
 * Each timerCallback follows a new selection and stores the old clip's state in the controller.
 * Destroying the editor stores the current clip's state and unbinds. With REAPER as the host kind,
 * none of this happens.
 */
#include "ClipSession.h"
#include "editor/PluginEditor.h"
#include "offline/DocumentController.h"
#include "offline/EditorView.h"
#include "platform/host/HostKind.h"

#include <gtest/gtest.h>

using wek::host::HostKind;
using wek::offline::EditorView;

namespace
{
using EditorClipSession = wek::test::ClipSession;
constexpr auto rmsWindow = "lvls/peak-rms/rms-window";
} // namespace

TEST (PluginEditorClipState, EditorBindsFollowsAndFlushesTheSelectedClip)
{
    // The host kind holds only for this scope; HostKind::other takes the binding path tested here.
    const wek::host::ScopedHostKind other (HostKind::other);
    EditorClipSession s;
    ASSERT_NE (s.view, nullptr);
    s.host.select (*s.view, { s.regionA });

    auto editor = std::make_unique<PluginEditor> (s.processor);
    EXPECT_EQ (s.view->getBoundProcessor(), &s.processor);
    EXPECT_EQ (s.view->getCurrentClipKey(), "mod-a");

    // A change on clip A is kept for clip A when the tick follows the selection to clip B.
    s.setPlain (rmsWindow, 500.0f);
    s.host.select (*s.view, { s.regionB });
    editor->timerCallback();
    EXPECT_EQ (s.view->getCurrentClipKey(), "mod-b");
    EXPECT_FALSE (s.controller().getClipState ("mod-a").isEmpty());

    // Closing flushes clip B's state and lets go of the processor.
    s.setPlain (rmsWindow, 650.0f);
    editor.reset();
    EXPECT_EQ (s.view->getBoundProcessor(), nullptr);
    EXPECT_FALSE (s.controller().getClipState ("mod-b").isEmpty());
}

TEST (PluginEditorClipState, InReaperTheEditorNeitherBindsNorFlushes)
{
    const wek::host::ScopedHostKind reaper (HostKind::reaper);
    EditorClipSession s;
    s.host.select (*s.view, { s.regionA });
    {
        PluginEditor editor (s.processor);
        EXPECT_EQ (s.view->getBoundProcessor(), nullptr);
        s.setPlain (rmsWindow, 500.0f);
        editor.timerCallback();
    }
    EXPECT_TRUE (s.view->getCurrentClipKey().isEmpty());
    EXPECT_TRUE (s.controller().getClipState ("mod-a").isEmpty());
}
