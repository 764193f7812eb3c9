/*
 * Tests DockScreenset, which gives each plug-in instance a named screenset entry in REAPER so the
 * host can save and restore the settings window's visibility, dock flags and position.
 * FakeReaperHost records registrations and unregistrations, while FakeEditor and
 * FakeSettingsWindow play the editor's and window's roles and log each request the screenset
 * makes. Instance builds a processor, an editor and a screenset in that order and tears the
 * screenset down first. The tests cover the pipe-separated record format, the per-instance
 * identifier and its reuse, registration retries, the callback's answers to each action, and the
 * deferred apply of a loaded record on a two-display desktop.
 */
#include "platform/reaper/FakeReaperHost.h"
#include "platform/window/NativeWindowSystem.h"
#include "processor/PluginProcessor.h"
#include "settings/DockScreenset.h"

#include <gtest/gtest.h>

#include <climits>
#include <regex>

namespace
{
using wek::settings::DockScreenset;
using wek::settings::DockScreensetRecord;

// State property holding the instance's identifier; the registered name is "WEK_DOCK_" followed by
// this value.
const juce::Identifier idKey { "wek.settings.dock.screensetId" };

/** The settings window as the screenset drives it: records what it was asked to do. */
struct FakeSettingsWindow : wek::settings::DockScreensetWindow
{
    explicit FakeSettingsWindow (juce::ValueTree s) : state (std::move (s)) {}

    bool isWindowVisible() const override { return visible; }
    void* getTopLevelNativeHandle() const override { return handle; }
    juce::Rectangle<int> getWindowBounds() const override { return bounds; }
    void setWindowBounds (juce::Rectangle<int> r) override { bounds = r; }
    void applyDockMode() override { calls.push_back ("applyDockMode"); }
    void setPositionInitialised() override { calls.push_back ("positionInitialised"); }
    // Dock-only mode is read straight from the shared parameter state, so a load that writes
    // "wek.dock.only" is seen through the window.
    bool isDockOnly() const override { return (bool) state.getProperty ("wek.dock.only", false); }
    void rememberExpandedHeight (int height) override { rememberedHeight = height; }
    void fitToContent() override { calls.push_back ("fitToContent"); }
    // Only this call and the editor make the window visible. The calls log lets tests check the
    // order of steps in a load.
    void showWithoutFocus() override
    {
        visible = true;
        calls.push_back ("show");
    }
    void rememberDockGeometry() override { calls.push_back ("rememberDockGeometry"); }
    void scheduleDockMouseRegionSync() override { calls.push_back ("mouseRegionSync"); }

    juce::ValueTree state;
    bool visible = false;
    // A fixed handle wider than 32 bits, so the get-window action can be checked for returning the
    // full pointer width.
    void* handle = reinterpret_cast<void*> (std::intptr_t { 0x7fff12345678 });
    // Starting bounds. A load whose position fits no display leaves the window here, and a save
    // from a shown window reports these values.
    juce::Rectangle<int> bounds { 700, 50, 520, 400 };
    // -1 means never remembered; only expanded (not dock-only) loads set it.
    int rememberedHeight = -1;
    std::vector<std::string> calls;
};

/** The editor's side: shows and hides the window, creating it on the first show. */
struct FakeEditor : wek::settings::DockScreensetOwner
{
    explicit FakeEditor (PluginProcessor& p) : processor (p) {}

    // Records every request in shows, creates the window on the first show only, and on hide keeps
    // the window but marks it invisible. This lets tests tell a never-created window from a hidden
    // one.
    void showAnalyzerSettings (bool show) override
    {
        shows.push_back (show);
        shown = show;
        if (show && window == nullptr)
            window = std::make_unique<FakeSettingsWindow> (processor.parameters.state);
        if (window != nullptr)
            window->visible = show;
    }
    bool isAnalyzerSettingsShown() const override { return shown; }
    wek::settings::DockScreensetWindow* getDockScreensetWindow() override { return window.get(); }

    PluginProcessor& processor;
    bool shown = false;
    std::vector<bool> shows;
    std::unique_ptr<FakeSettingsWindow> window;
};

/** One plug-in instance in REAPER with an editor's screenset registration. */
struct Instance
{
    // Restores the given state before attaching the host. A null reaper leaves the processor with
    // no host, which the tests use for a host not yet known.
    explicit Instance (wek::reaper::FakeReaperHost* reaper, const juce::MemoryBlock* state = nullptr)
    {
        if (state != nullptr)
            processor.setStateInformation (state->getData(), (int) state->getSize());
        if (reaper != nullptr)
            processor.setIHostApplication (reaper);
    }

    // The destructor body runs before members are destroyed. Resetting the screenset here destroys
    // it while the processor still has its host, so its unregistration reaches the fake host.
    ~Instance()
    {
        screenset.reset();
        processor.setIHostApplication (nullptr);
    }

    std::string storedId() const { return processor.parameters.state.getProperty (idKey).toString().toStdString(); }

    // Declaration order matters: editor and screenset are each built from the members declared
    // above them.
    PluginProcessor processor;
    FakeEditor editor { processor };
    std::unique_ptr<DockScreenset> screenset = std::make_unique<DockScreenset> (processor, editor);
};

// Invokes the static callback as the host does, passing the registered name and the screenset as
// its parameter.
std::intptr_t call (DockScreenset& s, int action, void* data = nullptr, int size = 0)
{
    return DockScreenset::dockScreensetCallback (action, s.dockScreensetName.c_str(), &s, data, size);
}

// The size includes the terminating null. The callback returns 0, and the record takes effect only
// once the message loop runs, hence the 20 ms dispatch.
void load (DockScreenset& s, const char* record)
{
    std::string text (record);
    EXPECT_EQ (call (s, DockScreenset::actionLoad, text.data(), (int) text.size() + 1), 0);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

// Matches 32 lowercase hex digits with a 4 in position 13 and one of 8, 9, a or b in position 17.
// This is the layout of a random (version 4) UUID without hyphens.
bool isVersion4Identifier (const std::string& id)
{
    return std::regex_match (id, std::regex ("[0-9a-f]{12}4[0-9a-f]{3}[89ab][0-9a-f]{15}"));
}

// Record text is version|visible|dockOnly|vertical|x|y|width|height. A number may have a leading
// space or plus sign and stops at the first non-digit: "12abc" reads 12, while "x" and an empty
// field read 0. Values beyond int range clamp to INT_MAX or INT_MIN. The version must be exactly
// "1" with no padding, and there must be exactly eight fields.
TEST (DockScreensetRecord, ReadsOnlyVersionOneWithEightFieldsAndSaturates)
{
    const struct
    {
        const char* text;
        bool valid;
        DockScreensetRecord expected;
    } cases[] {
        { "1|1|1|0|100|200|400|300", true, { 1, 1, 0, 100, 200, 400, 300 } },
        { "1|0|0|1|-40| 7|+8|x", true, { 0, 0, 1, -40, 7, 8, 0 } },
        { "1|1|0|0|99999999999999999999|-99999999999999999999|0|0", true, { 1, 0, 0, INT_MAX, INT_MIN, 0, 0 } },
        { "1|1|0|0|2147483648|-2147483648|12abc|", true, { 1, 0, 0, INT_MAX, INT_MIN, 12, 0 } },
        { "2|1|0|0|0|0|0|0", false, {} },
        { "1|1|0|0|0|0|0", false, {} },
        { "1|1|0|0|0|0|0|0|0", false, {} },
        { " 1|1|0|0|0|0|0|0", false, {} },
        { "", false, {} },
    };
    for (const auto& c : cases)
    {
        const auto record = DockScreensetRecord::parse (c.text);
        ASSERT_EQ (record.has_value(), c.valid) << c.text;
        if (! record)
            continue;
        EXPECT_EQ (record->visible, c.expected.visible) << c.text;
        EXPECT_EQ (record->dockOnly, c.expected.dockOnly) << c.text;
        EXPECT_EQ (record->vertical, c.expected.vertical) << c.text;
        EXPECT_EQ (record->x, c.expected.x) << c.text;
        EXPECT_EQ (record->y, c.expected.y) << c.text;
        EXPECT_EQ (record->width, c.expected.width) << c.text;
        EXPECT_EQ (record->height, c.expected.height) << c.text;
    }
    // format puts the version first, so the seven-field struct {1, 0, 1, ...} comes out as visible
    // 1, dockOnly 0, vertical 1.
    EXPECT_EQ ((DockScreensetRecord { 1, 0, 1, -5, 6, 7, 8 }.format()), "1|1|0|1|-5|6|7|8");
}

/** Counts writes of the stored identifier. */
struct IdWriteCounter : juce::ValueTree::Listener
{
    // Counts only changes to the identifier key, so a test can show that repeated registration
    // writes it once.
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& key) override { writes += key == idKey ? 1 : 0; }
    int writes = 0;
};

TEST (DockScreensetRegistration, AFreshInstanceStoresAnIdentifierOnceAndRegistersWhenReaperAnswers)
{
    wek::reaper::FakeReaperHost reaper;
    Instance instance (nullptr);
    IdWriteCounter counter;
    instance.processor.parameters.state.addListener (&counter);

    // REAPER is not known yet: an identifier is made and kept, nothing registers.
    instance.screenset->registerDockScreenset();
    // The first attempt runs with no host yet, and the identifier is already stored.
    const auto id = instance.storedId();
    EXPECT_TRUE (isVersion4Identifier (id)) << id;
    EXPECT_FALSE (instance.screenset->dockScreensetRegistered);

    // Ticks retry with the same identifier; once REAPER answers, one of them registers.
    instance.screenset->registerDockScreenset();
    EXPECT_FALSE (instance.screenset->dockScreensetRegistered);
    instance.processor.setIHostApplication (&reaper);
    instance.screenset->registerDockScreenset();
    instance.screenset->registerDockScreenset();

    EXPECT_TRUE (instance.screenset->dockScreensetRegistered);
    if (reaper.registeredScreensets.size() == 1u)
    {
        const auto& registration = reaper.registeredScreensets.front();
        // 41 characters: the nine of "WEK_DOCK_" plus the 32-digit identifier.
        EXPECT_EQ (registration.id, "WEK_DOCK_" + id);
        EXPECT_EQ (registration.id.size(), 41u);
        EXPECT_EQ (registration.param, instance.screenset.get());
        EXPECT_EQ (registration.callback, &DockScreenset::dockScreensetCallback);
    }
    else
        ADD_FAILURE() << reaper.registeredScreensets.size() << " registrations";
    EXPECT_EQ (instance.storedId(), id);
    // Four registration calls but one write: later attempts reuse the stored identifier.
    EXPECT_EQ (counter.writes, 1);
    EXPECT_EQ (DockScreenset::registeredWekDockIds().count ("WEK_DOCK_" + id), 1u);

    instance.processor.parameters.state.removeListener (&counter);
    auto* const registered = instance.screenset.get();
    instance.screenset.reset();
    // Destroying the screenset unregisters it with the host and removes its name from the
    // process-wide set of registered names.
    EXPECT_EQ (reaper.unregisteredScreensetOwners, std::vector<void*> { registered });
    EXPECT_EQ (DockScreenset::registeredWekDockIds().count ("WEK_DOCK_" + id), 0u);
}

// With the host's screenset_registerNew missing, registration fails without error but the
// identifier is kept. Destruction sends no unregistration because nothing was registered.
TEST (DockScreensetRegistration, AReaperWithoutTheScreensetFunctionIsRetriedWithoutANewIdentifier)
{
    wek::reaper::FakeReaperHost reaper;
    reaper.removeFunction ("screenset_registerNew");
    Instance instance (&reaper);
    instance.screenset->registerDockScreenset();
    const auto id = instance.storedId();
    instance.screenset->registerDockScreenset();
    EXPECT_FALSE (instance.screenset->dockScreensetRegistered);
    EXPECT_EQ (instance.storedId(), id);
    EXPECT_TRUE (reaper.registeredScreensets.empty());
    EXPECT_EQ (DockScreenset::registeredWekDockIds().count ("WEK_DOCK_" + id), 0u);
    instance.screenset.reset();
    EXPECT_TRUE (reaper.unregisteredScreensetOwners.empty());
}

TEST (DockScreensetRegistration, WithoutReaperAFreshInstanceStillStoresItsIdentifier)
{
    Instance instance (nullptr);
    instance.screenset->registerDockScreenset();
    EXPECT_TRUE (isVersion4Identifier (instance.storedId()));
    EXPECT_FALSE (instance.screenset->dockScreensetRegistered);
}

// Two instances restored from one saved state start with the same identifier. The second to
// register must take a new one and store it, so the host never sees two entries with one name.
TEST (DockScreensetRegistration, TwoInstancesFromOneStateNeverShareAName)
{
    wek::reaper::FakeReaperHost reaper;
    juce::MemoryBlock state;
    {
        Instance first (nullptr);
        // Registering before saving makes the saved state carry an identifier.
        first.screenset->registerDockScreenset();
        first.processor.getStateInformation (state);
    }
    Instance a (&reaper, &state), b (&reaper, &state);
    const auto storedId = a.storedId();
    ASSERT_EQ (b.storedId(), storedId);

    a.screenset->registerDockScreenset();
    b.screenset->registerDockScreenset();

    ASSERT_EQ (reaper.registeredScreensets.size(), 2u);
    EXPECT_EQ (reaper.registeredScreensets[0].id, "WEK_DOCK_" + storedId);
    EXPECT_NE (reaper.registeredScreensets[1].id, reaper.registeredScreensets[0].id);
    EXPECT_EQ (reaper.registeredScreensets[1].id, "WEK_DOCK_" + b.storedId());
    EXPECT_TRUE (isVersion4Identifier (b.storedId()));
}

TEST (DockScreensetRegistration, ARestoredIdentifierReRegistersUnderTheNewName)
{
    wek::reaper::FakeReaperHost reaper;
    Instance instance (&reaper);
    instance.screenset->registerDockScreenset();
    const auto oldName = instance.screenset->dockScreensetName;

    // Writing the identifier, as a state restore would, changes the name. The next registration
    // unregisters the old entry before registering under the new one.
    instance.processor.parameters.state.setProperty (idKey, "0123456789abcdef4123456789abcdef", nullptr);
    instance.screenset->registerDockScreenset();

    EXPECT_EQ (reaper.unregisteredScreensetOwners, std::vector<void*> { instance.screenset.get() });
    ASSERT_EQ (reaper.registeredScreensets.size(), 2u);
    EXPECT_EQ (reaper.registeredScreensets[1].id, "WEK_DOCK_0123456789abcdef4123456789abcdef");
    EXPECT_EQ (DockScreenset::registeredWekDockIds().count (oldName), 0u);
}

TEST (DockScreensetCallback, AnswersEachActionAsReaperExpects)
{
    Instance instance (nullptr);
    auto& s = *instance.screenset;
    // A null parameter gets 0 even for a query. With the screenset as parameter, a query answers
    // 256, and actions 1 and 259 answer 0.
    EXPECT_EQ (DockScreenset::dockScreensetCallback (DockScreenset::actionQuery, "x", nullptr, nullptr, 0), 0);
    EXPECT_EQ (call (s, DockScreenset::actionQuery), 256);
    EXPECT_EQ (call (s, 1), 0);
    EXPECT_EQ (call (s, 259), 0);

    // No window yet, then a hidden one: no handle. A shown one: its full pointer-sized handle.
    EXPECT_EQ (call (s, DockScreenset::actionGetWindow), 0);
    instance.editor.showAnalyzerSettings (true);
    instance.editor.showAnalyzerSettings (false);
    EXPECT_EQ (call (s, DockScreenset::actionGetWindow), 0);
    instance.editor.showAnalyzerSettings (true);
    EXPECT_EQ (call (s, DockScreenset::actionGetWindow), std::intptr_t { 0x7fff12345678 });
}

TEST (DockScreensetCallback, SaveWritesTheRecordWhenItFits)
{
    Instance instance (nullptr);
    auto& state = instance.processor.parameters.state;
    state.setProperty ("wek.dock.only", true, nullptr);
    state.setProperty ("wek.settings.dock.x", 31, nullptr);
    state.setProperty ("wek.settings.dock.y", -12, nullptr);

    // Never created: hidden, the stored dock position, no size.
    char buffer[64];
    std::memset (buffer, '#', sizeof (buffer));
    // "1|0|1|0|31|-12|0|0" is 18 characters, so 19 is returned with its terminator. With no
    // window, the dock-only flag and position come from the state.
    ASSERT_EQ (call (*instance.screenset, DockScreenset::actionSave, buffer, (int) sizeof (buffer)), 19);
    EXPECT_STREQ (buffer, "1|0|1|0|31|-12|0|0");

    // Too small by one (the terminator does not fit): nothing copied; no buffer: nothing.
    std::memset (buffer, '#', sizeof (buffer));
    EXPECT_EQ (call (*instance.screenset, DockScreenset::actionSave, buffer, 18), 0);
    EXPECT_EQ (buffer[0], '#');
    EXPECT_EQ (call (*instance.screenset, DockScreenset::actionSave, nullptr, 64), 0);
    EXPECT_EQ (call (*instance.screenset, DockScreenset::actionSave, buffer, 0), 0);

    instance.editor.showAnalyzerSettings (true);
    state.setProperty ("wek.dock.vertical", true, nullptr);
    // Once the window is shown, position and size come from its bounds, and vertical from the
    // state.
    ASSERT_GT (call (*instance.screenset, DockScreenset::actionSave, buffer, (int) sizeof (buffer)), 0);
    EXPECT_STREQ (buffer, "1|1|1|1|700|50|520|400");
}

/** Two displays side by side; the second is smaller and starts lower. */
struct DockScreensetLoad : ::testing::Test
{
    DockScreensetLoad()
    {
        // Display one is 1920x1080 at the origin with a usable 1920x1040. Display two sits to its
        // right at 1920, 200, 1280x800, with a usable 1280x760.
        desktop.displays = { { { 0, 0, 1920, 1080 }, { 0, 0, 1920, 1040 } }, { { 1920, 200, 1280, 800 }, { 1920, 200, 1280, 760 } } };
    }

    wek::window_geometry::FakeDesktop desktop;
    // Installs the fake desktop for the fixture's lifetime; it is declared before instance, so it
    // exists before the screenset is built.
    wek::window_geometry::ScopedWindowSystem scope { desktop };
    Instance instance { nullptr };
    DockScreenset& s = *instance.screenset;
    juce::ValueTree state = instance.processor.parameters.state;
};

TEST_F (DockScreensetLoad, ADockOnlyRecordShowsTheWindowThereWithoutRememberingItsHeight)
{
    load (s, "1|1|1|0|100|200|400|300");
    EXPECT_TRUE ((bool) state.getProperty ("wek.dock.only"));
    EXPECT_FALSE ((bool) state.getProperty ("wek.dock.vertical"));
    ASSERT_NE (instance.editor.window, nullptr);
    auto& window = *instance.editor.window;
    EXPECT_EQ (window.bounds.getPosition(), juce::Point<int> (100, 200));
    EXPECT_EQ (window.rememberedHeight, -1);
    EXPECT_TRUE (window.visible);
    // Dock mode is applied and the position marked initialised before fitting and showing;
    // geometry is remembered and the mouse region synced only after the window is visible.
    EXPECT_EQ (window.calls, (std::vector<std::string> { "applyDockMode", "positionInitialised", "fitToContent", "show",
                                                         "rememberDockGeometry", "mouseRegionSync" }));
}

TEST_F (DockScreensetLoad, AnExpandedRecordRemembersItsHeightBeforeFitting)
{
    // The record's height of 300 is remembered because the record is not dock-only; the dock-only
    // test above shows that case leaves it at -1.
    load (s, "1|1|0|0|100|200|400|300");
    ASSERT_NE (instance.editor.window, nullptr);
    EXPECT_EQ (instance.editor.window->rememberedHeight, 300);
    EXPECT_FALSE ((bool) state.getProperty ("wek.dock.only"));
}

TEST_F (DockScreensetLoad, AHiddenRecordHidesAndLeavesTheDockFlags)
{
    state.setProperty ("wek.dock.only", false, nullptr);
    state.setProperty ("wek.dock.vertical", false, nullptr);
    instance.editor.showAnalyzerSettings (true);
    // The record sets dock-only and vertical, but a hidden record only hides the window and leaves
    // both flags false.
    load (s, "1|0|1|1|0|0|0|0");
    EXPECT_FALSE (instance.editor.shown);
    EXPECT_FALSE ((bool) state.getProperty ("wek.dock.only"));
    EXPECT_FALSE ((bool) state.getProperty ("wek.dock.vertical"));
}

TEST_F (DockScreensetLoad, RecordsThatAreNotVersionOneWithEightFieldsChangeNothing)
{
    // Wrong version, seven fields, nine fields and empty text: none shows the window or creates
    // the dock-only property.
    for (const auto* text : { "2|1|0|0|0|0|0|0", "1|1|0|0|0|0|0", "1|1|0|0|0|0|0|0|0", "" })
        load (s, text);
    EXPECT_TRUE (instance.editor.shows.empty());
    EXPECT_FALSE (state.hasProperty ("wek.dock.only"));

    // A record without its terminator inside the given size is read only as far as the size.
    std::string text ("1|1|0|0|10|20|30|40|garbage");
    // Only the first 15 characters, "1|1|0|0|10|20|3", are read; that is seven fields, so the
    // record is rejected.
    EXPECT_EQ (call (s, DockScreenset::actionLoad, text.data(), 15), 0);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_TRUE (instance.editor.shows.empty());
}

TEST_F (DockScreensetLoad, ALoadedPositionIsKeptOnTheDisplays)
{
    // The window keeps its 520x400 size. At 1700, 900 it is clamped into display one's usable
    // area, to 1920-520 = 1400 and 1040-400 = 640. At 3000, 150 it lies mostly on display two and
    // becomes 3200-520 = 2680 at that display's top of 200. Positions beyond every display leave
    // it at 700, 50.
    const struct
    {
        const char* record;
        juce::Point<int> expected;
    } cases[] {
        { "1|1|1|0|1700|900|400|300", { 1400, 640 } },            // hangs over the first display's corner
        { "1|1|1|0|3000|150|0|0", { 2680, 200 } },                // mostly on the second display, above its top
        { "1|1|1|0|99999999999|99999999999|0|0", { 700, 50 } },  // beyond every display: stays beside the editor
        { "1|1|1|0|-99999999999|-5|0|0", { 700, 50 } },
    };
    for (const auto& c : cases)
    {
        // Dropping the window makes each load create a fresh one at the fake's starting bounds, so
        // one case's result cannot affect the next.
        instance.editor.window.reset();
        instance.editor.shown = false;
        load (s, c.record);
        ASSERT_NE (instance.editor.window, nullptr) << c.record;
        EXPECT_EQ (instance.editor.window->bounds.getPosition(), c.expected) << c.record;
        EXPECT_EQ (instance.editor.window->bounds.getWidth(), 520) << c.record;
    }
}

TEST_F (DockScreensetLoad, ALoadArrivingAfterTheEditorIsGoneIsDropped)
{
    std::string text ("1|1|0|0|100|200|400|300");
    EXPECT_EQ (call (s, DockScreenset::actionLoad, text.data(), (int) text.size() + 1), 0);
    // The screenset is destroyed before the message loop runs, so the pending apply must be
    // dropped and no show may reach the editor.
    instance.screenset.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_TRUE (instance.editor.shows.empty());
}
} // namespace
