#include "editor/Animation.h"
#include "editor/EditorRules.h"
#include "ui/SimulatedUiEnvironment.h"

#include <gtest/gtest.h>

namespace
{
using Action = wek::editor::AnimationIdleStart::Action;

TEST (AnimationTimeBase, StepsAreTheElapsedTimeClampedTo50Ms)
{
    struct Step
    {
        double nowMs;
        bool showing;
        double expectedSeconds;
    };
    // Starts at 10 s picture time, clock at 1000 ms.
    const std::array<Step, 9> steps { {
        { 1033.0, true, 10.033 },   // a normal 30 Hz tick
        { 2033.0, true, 10.083 },   // a one-second stall of the message thread: only 50 ms
        { 2083.0, true, 10.133 },   // exactly the limit
        { 2050.0, true, 10.133 },   // a clock that went backwards adds nothing
        { 2060.0, false, 10.133 },  // hidden: time stands still...
        { 9060.0, false, 10.133 },
        { 9070.0, true, 10.143 },   // ...and restarts from the last hidden tick, not from the stall
        { 9070.0, true, 10.143 },
        { 9070.5, true, 10.1435 },
    } };
    AnimationTimeBase time (10.0, 1000.0);
    for (const auto& step : steps)
    {
        EXPECT_EQ (time.tick (step.nowMs, step.showing), step.showing);
        EXPECT_NEAR (time.seconds(), step.expectedSeconds, 1e-9) << "at " << step.nowMs << " ms";
    }
}

TEST (AnimationArtwork, TimeRunsAt30HzOnlyWhileShowing)
{
    wek::ui::SimulatedUiEnvironment environment;
    juce::Component window;
    window.setBounds (0, 0, 200, 100);
    window.setVisible (true);
    AnimationArtwork artwork (std::make_shared<AnimationSettings>());
    window.addAndMakeVisible (artwork);
    artwork.setBounds (window.getLocalBounds());

    const auto start = artwork.getTimeSeconds();
    EXPECT_GE (start, 0.0);
    EXPECT_LT (start, 80.0);

    environment.advance (2000.0);   // not on a screen
    EXPECT_EQ (artwork.getTimeSeconds(), start);

    environment.addScreen (window);
    environment.advance (1000.0);
    EXPECT_NEAR (artwork.getTimeSeconds() - start, 1.0, 0.04);

    artwork.setVisible (false);
    const auto hiddenAt = artwork.getTimeSeconds();
    environment.advance (5000.0);
    EXPECT_EQ (artwork.getTimeSeconds(), hiddenAt);

    artwork.setVisible (true);
    environment.advance (100.0);
    EXPECT_NEAR (artwork.getTimeSeconds() - hiddenAt, 0.1, 0.034);
    environment.removeScreen (window);
}

TEST (AnimationArtwork, InstancesStartAtDifferentPictureTimes)
{
    wek::ui::SimulatedUiEnvironment environment;
    const auto settings = std::make_shared<AnimationSettings>();
    AnimationArtwork a (settings), b (settings), c (settings);
    EXPECT_FALSE (a.getTimeSeconds() == b.getTimeSeconds() && b.getTimeSeconds() == c.getTimeSeconds());
}

//==============================================================================
/** The editor's tick around the automatic start: the host's transport, the "screensaver" switch
    and the shown state, with the calls the tick makes into the editor. */
struct IdleRig
{
    wek::ui::SimulatedUiEnvironment environment { 5000.0 };
    wek::editor::AnimationIdleStart autoStart { [] { return wek::ui::uiEnvironment().nowMs(); } };
    bool playOnPause = true;
    int delayMs = 1000;
    int playing = 1;
    /** The "screensaver" parameter and whether the animation shows. */
    bool screensaver = false, visible = false;
    int shows = 0, hides = 0;

    /** One 15 Hz editor tick: the automatic start, then following "screensaver". */
    void tick()
    {
        switch (autoStart.update (screensaver, playOnPause, delayMs, playing))
        {
            case Action::show: show (true); break;
            case Action::hide: show (false); break;
            case Action::none: break;
        }
        if (screensaver != visible)
            show (screensaver);
    }
    /** The editor's showAnimation: hiding tells the automatic start; both write "screensaver". */
    void show (bool on)
    {
        if (! on)
            autoStart.noteHidden();
        screensaver = visible = on;
        ++(on ? shows : hides);
    }
    /** Stops the host and waits just past the default delay: the automatic show has come. */
    void stopUntilShown()
    {
        playing = 0;
        run (1100.0);
        ASSERT_EQ (shows, 1);
        ASSERT_TRUE (visible);
    }
    /** Ticks for ms at 15 Hz. */
    void run (double ms)
    {
        for (double t = 0.0; t < ms; t += 1000.0 / 15.0)
        {
            tick();
            environment.advance (1000.0 / 15.0);
        }
    }
};

TEST (AnimationIdleStart, StartsAfterThePauseDelayAndStopsWhenPlaybackResumes)
{
    IdleRig rig;
    rig.run (500.0);
    EXPECT_EQ (rig.shows, 0);

    rig.playing = 0;
    rig.run (990.0);
    EXPECT_EQ (rig.shows, 0) << "shown before the delay";
    rig.run (80.0);
    EXPECT_EQ (rig.shows, 1);
    EXPECT_TRUE (rig.autoStart.isAutoShown());
    rig.run (3000.0);
    EXPECT_EQ (rig.shows, 1) << "shown more than once in one pause";

    rig.playing = 1;
    rig.tick();
    EXPECT_EQ (rig.hides, 1);
    EXPECT_FALSE (rig.screensaver);
    EXPECT_LT (rig.autoStart.getPauseStartMs(), 0.0);

    // The next pause counts from its own start.
    rig.playing = 0;
    rig.run (900.0);
    EXPECT_EQ (rig.shows, 1);
    rig.run (200.0);
    EXPECT_EQ (rig.shows, 2);
}

TEST (AnimationIdleStart, SwitchingAnAutomaticShowOffKeepsItOffUntilPlaybackRuns)
{
    IdleRig rig;
    rig.stopUntilShown();

    rig.screensaver = false;   // the tile turned off; the editor hides on its next tick
    rig.run (5000.0);
    EXPECT_EQ (rig.shows, 1);
    EXPECT_EQ (rig.hides, 1);
    EXPECT_TRUE (rig.autoStart.isAutoSuppressed());

    rig.playing = 1;
    rig.run (200.0);
    EXPECT_FALSE (rig.autoStart.isAutoSuppressed());
    rig.playing = 0;
    rig.run (1100.0);
    EXPECT_EQ (rig.shows, 2);
}

TEST (AnimationIdleStart, HidingWithAClickWhilePausedKeepsItFromStartingAgain)
{
    IdleRig rig;
    rig.stopUntilShown();
    rig.show (false);   // left press on the animation
    rig.run (5000.0);
    EXPECT_EQ (rig.shows, 1);

    // Also while still counting: a user show and hide before the delay ends the count.
    IdleRig counting;
    counting.playing = 0;
    counting.run (300.0);
    counting.show (true);
    counting.show (false);
    counting.run (3000.0);
    EXPECT_EQ (counting.shows, 1);
}

TEST (AnimationIdleStart, NeverStartsWithoutTransportOrWithPlayOnPauseOff)
{
    struct Case
    {
        int playing;
        bool playOnPause;
    };
    for (const auto c : { Case { -1, true }, Case { 1, true }, Case { 0, false }, Case { -1, false } })
    {
        IdleRig rig;
        rig.playing = c.playing;
        rig.playOnPause = c.playOnPause;
        rig.run (10000.0);
        EXPECT_EQ (rig.shows, 0) << "playing " << c.playing << " play-on-pause " << c.playOnPause;
        EXPECT_LT (rig.autoStart.getPauseStartMs(), 0.0);
    }
}

TEST (AnimationIdleStart, AUserShowStopsOnPlaybackOnlyWithPlayOnPause)
{
    for (const auto playOnPause : { true, false })
    {
        IdleRig rig;
        rig.playOnPause = playOnPause;
        rig.playing = 1;
        rig.show (true);   // ABOUT right press while playing
        rig.run (1000.0);
        EXPECT_EQ (rig.hides, playOnPause ? 1 : 0) << "play-on-pause " << playOnPause;
        EXPECT_EQ (rig.screensaver, ! playOnPause);
    }
    // An unknown transport is not playing: a user show stays.
    IdleRig rig;
    rig.playing = -1;
    rig.show (true);
    rig.run (1000.0);
    EXPECT_EQ (rig.hides, 0);
}

TEST (AnimationIdleStart, AShowTheUserStartedWhilePausedIsNotTakenOverByTheCount)
{
    IdleRig rig;
    rig.playing = 0;
    rig.run (200.0);
    rig.show (true);
    rig.run (3000.0);
    EXPECT_EQ (rig.shows, 1) << "started again over a running show";
    EXPECT_FALSE (rig.autoStart.isAutoShown());
    rig.playing = 1;
    rig.tick();
    EXPECT_EQ (rig.hides, 1) << "play-on-pause stops a show when playback resumes";
}
} // namespace
