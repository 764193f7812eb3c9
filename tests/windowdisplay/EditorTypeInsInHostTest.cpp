// Every type-in the editor opens on a click, embedded in a host's window whose keyboard focus is
// elsewhere when the click comes: the type-in takes the keys typed with the pointer over the editor,
// Return applies what was typed, Escape drops it, a click elsewhere in the editor ends it and does
// what it does, and the keys go back to the host once it closed. Its COPY/PASTE pop-up (a right
// click in it) closes as a menu does, on Escape or on a click elsewhere, which then does what it
// does to the type-in. The type-ins are found by walking each page of the editor, realtime and
// offline, so one added later is covered too.
#include "AnalyzerPages.h"
#include "EditorInHostRig.h"
#include "../settings/SettingsWindowRig.h"
#include "../views/CorrLvlsTestSupport.h"
#include "../views/OfflineViewTestSupport.h"
#include "ui/ChoicePopup.h"
#include "ui/ControlButton.h"
#include "ui/CopyPasteTextEditor.h"
#include "ui/ParameterControl.h"
#include "views/SnapshotsWindowContent.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace
{
using namespace wek::test;

/** Whether a single click on a component opens a type-in over it: an editable label, or a value
    box that types in (one that steps through choices or runs an action has a step count). */
bool opensTypeIn (juce::Component& c)
{
    if (auto* label = dynamic_cast<juce::Label*> (&c))
        return label->isEditableOnSingleClick() && label->isEnabled();
    if (auto* box = dynamic_cast<wek::ui::NumericValueBox*> (&c))
        return box->stepCount == 0 && box->interactionEnabled && box->isEnabled();
    return false;
}

/** The value a type-in's opener shows. */
juce::String shownValue (juce::Component& opener)
{
    if (auto* label = dynamic_cast<juce::Label*> (&opener))
        return label->getText();
    if (auto* box = dynamic_cast<wek::ui::NumericValueBox*> (&opener))
        return box->valueText ? box->valueText() : box->slider.getTextFromValue (box->slider.getValue());
    if (auto* tile = dynamic_cast<ControlButton*> (&opener))
        return tile->valueText ? tile->valueText() : tile->getButtonText();
    return {};
}

/** Whether a click on a component of the settings window opens a type-in: as in the editor, or a
    button beside a hidden text field of its parent (a value tile whose click opens that field over
    it). */
bool opensTypeInOfSettings (juce::Component& c)
{
    if (opensTypeIn (c))
        return true;
    auto* button = dynamic_cast<juce::Button*> (&c);
    if (button == nullptr || ! button->isEnabled() || button->getParentComponent() == nullptr)
        return false;
    bool clicks = false, childClicks = false;
    button->getInterceptsMouseClicks (clicks, childClicks);
    if (! clicks)
        return false;
    for (auto* sibling : button->getParentComponent()->getChildren())
        if (dynamic_cast<juce::TextEditor*> (sibling) != nullptr && ! sibling->isVisible())
            return true;
    return false;
}

/** Scrolls every viewport that holds a component so that it shows, innermost first. */
void scrollIntoView (juce::Component& c)
{
    for (auto* p = c.getParentComponent(); p != nullptr; p = p->getParentComponent())
        if (auto* viewport = dynamic_cast<juce::Viewport*> (p); viewport != nullptr && viewport->getViewedComponent() != nullptr)
        {
            const auto area = viewport->getViewedComponent()->getLocalArea (&c, c.getLocalBounds());
            viewport->setViewPosition (area.getX() - juce::jmax (0, (viewport->getViewWidth() - area.getWidth()) / 2),
                                       area.getY() - juce::jmax (0, (viewport->getViewHeight() - area.getHeight()) / 2));
        }
}

/** For a value box, the value "12" typed into it gives (its slider's reading, kept in its range),
    after moving the box to another value when it holds that one already, so that applying it shows. */
std::optional<double> prepareForTwelve (juce::Component& opener)
{
    auto* box = dynamic_cast<wek::ui::NumericValueBox*> (&opener);
    if (box == nullptr)
        return std::nullopt;
    auto& slider = box->slider;
    const auto target = juce::jlimit (slider.getMinimum(), slider.getMaximum(), slider.getValueFromText ("12"));
    if (juce::approximatelyEqual (slider.getValue(), target))
        slider.setValue (target == slider.getMinimum() ? slider.getMaximum() : slider.getMinimum(), juce::sendNotificationSync);
    return target;
}

/** Opens a type-in the way its owner does without a click (a label's or a value box's own call,
    a stepped box's step or the box's click action, or a button's click as a keyboard or a host
    would trigger it). */
void openWithoutClick (juce::Component& opener)
{
    if (auto* label = dynamic_cast<juce::Label*> (&opener))
        label->showEditor();
    else if (auto* box = dynamic_cast<wek::ui::NumericValueBox*> (&opener))
    {
        if (box->isStepped() && box->onStep)
            box->onStep (1);
        else
            box->onClick ? box->onClick() : box->showEditor();
    }
    else if (auto* button = dynamic_cast<juce::Button*> (&opener))
        button->triggerClick();
}

/** One showing type-in opener of each kind (its class inside its parent's class) in a window,
    as a test picks them. */
std::vector<juce::Component*> findTypeIns (juce::Component& window, const std::function<bool (juce::Component&)>& picks)
{
    std::map<std::string, juce::Component*> kinds;
    std::function<void (juce::Component&)> walk = [&] (juce::Component& parent) {
        for (auto* child : parent.getChildren())
        {
            if (! child->isShowing() || child->getLocalBounds().isEmpty()) // an empty one clips all it holds
                continue;
            if (picks (*child))
                kinds.emplace (std::string (typeid (*child).name()) + " in " + typeid (parent).name(), child);
            walk (*child);
        }
    };
    walk (window);
    std::vector<juce::Component*> found;
    for (const auto& [kind, opener] : kinds)
        found.push_back (opener);
    return found;
}

/** One showing type-in opener of each kind that a click in the editor reaches. */
std::vector<juce::Component*> findTypeIns (PluginEditor& editor)
{
    return findTypeIns (editor, [&] (juce::Component& c) { return opensTypeIn (c) && pointOn (editor, c).has_value(); });
}

/** How a row opens a type-in: with a click, or with a click after a press on its opener that was
    held past the framework's long-press time (a user holding the button a little long). */
enum class Opening
{
    click,
    clickAfterLongPress
};

/** With the pointer over an opener, makes the press that comes before the opening click, if any:
    a held press opens nothing on most openers (the press may leave the opener focused, as an
    editable label takes the focus on a press); a type-in it opens all the same (a tile's field)
    must have the keys, and Escape closes it. */
::testing::AssertionResult pressBeforeClick (EditorInHostRig& f, juce::Component& opener, Opening how, juce::Component* inWindow = nullptr)
{
    if (how == Opening::click)
        return ::testing::AssertionSuccess();
    if (auto held = f.longPressOn (opener); ! held)
        return held;
    if (! EditorInHostRig::typeInOpen())
        return ::testing::AssertionSuccess();
    if (f.waitForTypeIn (inWindow) == nullptr)
        return ::testing::AssertionFailure() << "the type-in the long press opened does not have the keys" << f.seen();
    f.user.type ({ XK_Escape });
    if (! f.user.settle ([&] { return ! EditorInHostRig::typeInOpen(); }))
        return ::testing::AssertionFailure() << "the type-in the long press opened stays open" << f.seen();
    return ::testing::AssertionSuccess();
}

/** Opens a type-in with a click while the host has the keys, and checks that it took them. */
::testing::AssertionResult openTypeIn (EditorInHostRig& f, juce::Component& opener, juce::TextEditor*& field, Opening how = Opening::click)
{
    if (auto focused = f.hostTakesFocus(); ! focused)
        return focused;
    const auto point = pointOn (*f.editor, opener);
    if (! point)
        return ::testing::AssertionFailure() << "no point of the editor reaches it";
    if (auto moved = f.moveOnto (*point); ! moved)
        return moved;
    if (auto pressed = pressBeforeClick (f, opener, how); ! pressed)
        return pressed;
    return f.clickOpensTypeIn (opener, field);
}

/** Types "12" into an open type-in: the field shows it and the host gets none of it. */
::testing::AssertionResult typeTwelve (EditorInHostRig& f, juce::TextEditor& field)
{
    const auto hostKeys = f.host->keys().size();
    f.keys->follow();
    f.user.type ({ XK_1, XK_2 });
    if (! f.user.settle ([&] { return EditorInHostRig::typeInOpen() && field.getText() == "12"; }))
        return ::testing::AssertionFailure() << "the field shows \""
                                             << (EditorInHostRig::typeInOpen() ? field.getText() : juce::String ("(closed)")) << "\""
                                             << f.seen();
    if (f.host->keys().size() != hostKeys)
        return ::testing::AssertionFailure() << "the host got a key typed into the field" << f.seen();
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult hostGetsSpaceOverEditor (EditorInHostRig& f);

/** The COPY/PASTE pop-up of a type-in's field (the program's text field), or null. */
juce::Component* copyPastePopupOf (juce::TextEditor* field)
{
    auto* editor = dynamic_cast<wek::ui::CopyPasteTextEditor*> (field);
    return editor != nullptr ? editor->getCopyPastePopup() : nullptr;
}

/** A right click into an open type-in's field (in the editor, or in another window of the
    plug-in) opens its COPY/PASTE pop-up, and the field keeps the keys. */
::testing::AssertionResult rightClickOpensCopyPaste (EditorInHostRig& f, juce::TextEditor& field, juce::Component* inWindow)
{
    if (dynamic_cast<wek::ui::CopyPasteTextEditor*> (&field) == nullptr)
        return ::testing::AssertionFailure() << describe (field) << " is not the program's text field";
    auto& window = inWindow != nullptr ? *inWindow : static_cast<juce::Component&> (*f.editor);
    const auto point = pointOn (window, field);
    if (! point)
        return ::testing::AssertionFailure() << "no point of the window reaches the type-in's field";
    if (auto moved = f.moveOnto (*point, inWindow); ! moved)
        return moved;
    if (auto clicked = f.rightClickOn (field); ! clicked)
        return clicked;
    if (! f.user.settle ([&] { return copyPastePopupOf (&field) != nullptr && copyPastePopupOf (&field)->isShowing(); }))
        return ::testing::AssertionFailure() << "the right click opened no COPY/PASTE pop-up" << f.seen();
    if (f.waitForTypeIn (inWindow) != &field)
        return ::testing::AssertionFailure() << "the field lost the keys to its pop-up" << f.seen();
    return ::testing::AssertionSuccess();
}

/** The rows for the COPY/PASTE pop-up of one type-in, in the editor or in the settings window
    (inWindow), opened with a click while the host has the keys (open): a right click into the
    field opens the pop-up; Escape closes it and leaves the type-in open with the keys, its text
    and its selection, and a second Escape closes the type-in. Opened again, a right click and then
    a click on the settings button in the editor: the pop-up closes, the click ends the type-in as
    a plain click does and toggles the settings window, and nothing stays modal. After each a space
    typed with the pointer over the editor reaches the host; then restore puts the settings window
    back as it was. */
void copyPastePopupRows (EditorInHostRig& f, const std::function<::testing::AssertionResult (juce::TextEditor*&)>& open,
                         juce::Component* inWindow, const std::function<void()>& restore)
{
    juce::TextEditor* field = nullptr;
    {
        SCOPED_TRACE ("a right click, Escape, Escape");
        ASSERT_TRUE (open (field));
        const juce::Component::SafePointer<juce::TextEditor> opened (field);
        const auto text = field->getText();
        const auto selection = field->getHighlightedRegion();
        ASSERT_TRUE (rightClickOpensCopyPaste (f, *field, inWindow));
        f.user.type ({ XK_Escape });
        ASSERT_TRUE (f.user.settle ([&] { return opened == nullptr || copyPastePopupOf (opened) == nullptr; }))
            << "Escape left the pop-up open" << f.seen();
        ASSERT_NE (opened.getComponent(), nullptr) << "Escape closed the type-in with its pop-up";
        ASSERT_EQ (f.waitForTypeIn (inWindow), field) << "the type-in does not have the keys again" << f.seen();
        EXPECT_EQ (field->getText(), text);
        EXPECT_EQ (field->getHighlightedRegion(), selection);
        f.user.type ({ XK_Escape });
        ASSERT_TRUE (f.user.settle ([&] { return ! EditorInHostRig::typeInOpen(); })) << "the type-in stays open" << f.seen();
        ASSERT_TRUE (hostGetsSpaceOverEditor (f));
    }
    {
        SCOPED_TRACE ("a right click, then a click on the settings button");
        ASSERT_TRUE (open (field));
        ASSERT_TRUE (rightClickOpensCopyPaste (f, *field, inWindow));
        const juce::Component::SafePointer<juce::Component> popup (copyPastePopupOf (field));
        ASSERT_TRUE (f.clickSettingsButton (! f.editor->isSettingsShown()));
        ASSERT_TRUE (f.user.settle ([&] { return popup == nullptr; })) << "the pop-up stays open" << f.seen();
        EXPECT_FALSE (EditorInHostRig::typeInOpen()) << f.seen();
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr)
            << describe (juce::Component::getCurrentlyModalComponent()) << " stays modal";
        ASSERT_TRUE (f.hostGetsSpace());
        restore();
    }
}

/** Each type-in of each page, opened with a click while the host has the keys: "12" and Escape
    leave the value, also when a press held past the long-press time came before the click; "12"
    and Return apply it; a click on the settings button ends it and opens the settings window.
    Opened by its owner while the host has the keys, it takes them too. After each a space typed
    over the editor reaches the host. */
void typeIntoEveryTypeIn (EditorInHostRig& f, const char* mode, int& found)
{
    auto& editor = *f.editor;
    for (const auto& page : analyzerPages)
    {
        SCOPED_TRACE (juce::String (mode) + " " + page.name);
        editor.showAnalyzerPage (page.page, false);
        ASSERT_TRUE (f.user.settle ([&] { return editor.getCurrentPage() == page.page; })) << f.seen();
        for (auto* opener : findTypeIns (editor))
        {
            ++found;
            SCOPED_TRACE (describe (*opener));
            juce::TextEditor* field = nullptr;
            {
                // The host takes the keys while the pointer rests over the editor (a host's own
                // shortcut, say), and the type-in opens with no click in the editor's window.
                SCOPED_TRACE ("opened without a click, 12, Escape");
                ASSERT_TRUE (f.moveOnto (pointOn (editor, *opener).value()));
                ASSERT_TRUE (f.hostTakesFocus());
                openWithoutClick (*opener);
                field = f.waitForTypeIn();
                ASSERT_NE (field, nullptr) << "the type-in does not have the keys" << f.seen();
                ASSERT_TRUE (typeTwelve (f, *field));
                f.user.type ({ XK_Escape });
                ASSERT_TRUE (f.user.settle ([&] { return ! EditorInHostRig::typeInOpen(); })) << "the type-in stays open" << f.seen();
                ASSERT_TRUE (f.hostGetsSpace());
            }
            // A press held a little long before the click leaves the opener focused (an editable
            // label takes the focus on a press), and the framework gives it the focus again when
            // it sees its window's focus come in, after the click has opened the type-in.
            for (const auto how : { Opening::click, Opening::clickAfterLongPress })
            {
                SCOPED_TRACE (how == Opening::click ? "12, Escape" : "a long press, then a click, 12, Escape");
                const auto before = shownValue (*opener);
                ASSERT_TRUE (openTypeIn (f, *opener, field, how));
                ASSERT_TRUE (typeTwelve (f, *field));
                f.user.type ({ XK_Escape });
                ASSERT_TRUE (f.user.settle ([&] { return ! EditorInHostRig::typeInOpen(); })) << "the type-in stays open" << f.seen();
                EXPECT_EQ (shownValue (*opener), before);
                ASSERT_TRUE (f.hostGetsSpace());
            }
            {
                SCOPED_TRACE ("12, Return");
                const auto target = prepareForTwelve (*opener);
                const auto before = shownValue (*opener);
                ASSERT_TRUE (openTypeIn (f, *opener, field));
                ASSERT_TRUE (typeTwelve (f, *field));
                // A click into the open field: a window manager offers the host's window the focus
                // for it, and the host takes it when it handles that offer.
                ASSERT_TRUE (f.clickOn (*field));
                f.host->keys();
                f.user.settle ([] { return false; }, 5);
                ASSERT_TRUE (f.waitForTypeIn() == field) << "the field lost the keys to a click into it" << f.seen();
                f.user.type ({ XK_Return });
                ASSERT_TRUE (f.user.settle ([&] { return ! EditorInHostRig::typeInOpen(); })) << "the type-in stays open" << f.seen();
                EXPECT_NE (shownValue (*opener), before) << "the typed value was not applied";
                if (target)
                {
                    const auto& slider = dynamic_cast<wek::ui::NumericValueBox&> (*opener).slider;
                    EXPECT_NEAR (slider.getValue(), *target, std::max (slider.getInterval(), 1e-9 * (slider.getMaximum() - slider.getMinimum())));
                }
                ASSERT_TRUE (f.hostGetsSpace());
            }
            {
                SCOPED_TRACE ("a click on the settings button");
                ASSERT_TRUE (openTypeIn (f, *opener, field));
                ASSERT_TRUE (f.clickSettingsButton (true));
                EXPECT_FALSE (EditorInHostRig::typeInOpen()) << f.seen();
                ASSERT_TRUE (f.hostGetsSpace());
                ASSERT_TRUE (f.clickSettingsButton (false));
                ASSERT_TRUE (f.hostGetsSpace());
            }
            copyPastePopupRows (
                f, [&] (juce::TextEditor*& typeIn) { return openTypeIn (f, *opener, typeIn); }, nullptr,
                [&] {
                    ASSERT_TRUE (f.clickSettingsButton (false));
                    ASSERT_TRUE (f.hostGetsSpace());
                });
            if (::testing::Test::HasFatalFailure())
                return;
        }
    }
}

/** Opens a type-in of the settings window with a click while the host has the keys, and checks
    that it took them. */
::testing::AssertionResult openSettingsTypeIn (EditorInHostRig& f, juce::Component& opener, juce::TextEditor*& field,
                                               Opening how = Opening::click)
{
    auto& window = *f.editor->getSettingsWindow();
    if (auto focused = f.hostTakesFocus(); ! focused)
        return focused;
    scrollIntoView (opener);
    const auto point = pointOn (window, opener);
    if (! point)
    {
        juce::String chain;
        for (auto* c = &opener; c != nullptr && c != &window; c = c->getParentComponent())
            chain << " < " << typeid (*c).name() << " " << c->getBounds().toString();
        const auto centre = window.getLocalArea (&opener, opener.getLocalBounds()).getCentre();
        auto* hit = window.getComponentAt (centre);
        return ::testing::AssertionFailure() << "no point of the settings window reaches it (at "
                                             << window.getLocalArea (&opener, opener.getLocalBounds()).toString() << " in a window of "
                                             << window.getLocalBounds().toString() << ";" << chain << "; its centre hits "
                                             << (hit != nullptr ? juce::String (typeid (*hit).name()) + " \"" + hit->getName() + "\"" : juce::String ("nothing"))
                                             << ")";
    }
    if (auto moved = f.moveOnto (*point, &window); ! moved)
        return moved;
    if (auto pressed = pressBeforeClick (f, opener, how, &window); ! pressed)
        return pressed;
    return f.clickOpensTypeIn (opener, field, &window);
}

/** The pointer goes back over the editor, and a space typed then reaches the host. */
::testing::AssertionResult hostGetsSpaceOverEditor (EditorInHostRig& f)
{
    const auto background = findBackground (*f.editor);
    if (background.component == nullptr)
        return ::testing::AssertionFailure() << "the editor shows no background";
    if (auto moved = f.moveOnto (background.point); ! moved)
        return moved;
    return f.hostGetsSpace();
}

/** A type-in of the settings window as the rows drive it: what a click opens it from, and what
    shows its value (the opener itself, or the label whose editor an action tile opens). */
struct SettingsTypeIn
{
    juce::Component& opener;
    juce::Component& value;
};

/** The rows for one type-in of the settings window, opened with a click while the host has the
    keys: it takes them; "12" and Return apply the value; "12" and Escape leave it (also when a
    press held past the long-press time came before the click); a click on the editor's background
    reaches it and ends the type-in; a click on the settings button ends it and hides the window,
    and once a second click shows the window (and its page is opened again, as closing the window
    closes the page) its type-ins take the keys again.
    Opened by its owner without a click while the host has the keys, it takes them too. After each
    a space typed with the pointer over the editor reaches the host. */
void typeIntoSettingsTypeIn (EditorInHostRig& f, SettingsTypeIn typeIn, const std::function<void()>& openPage = {})
{
    auto& window = *f.editor->getSettingsWindow();
    auto& opener = typeIn.opener;
    auto& value = typeIn.value;
    SCOPED_TRACE (describe (opener) + (&value != &opener ? " opening " + describe (value) : juce::String()));
    juce::TextEditor* field = nullptr;
    {
        // The host takes the keys while the pointer rests over the type-in, and its owner opens it
        // with no click in the window.
        SCOPED_TRACE ("opened without a click, 12, Escape");
        scrollIntoView (opener);
        const auto point = pointOn (window, opener);
        ASSERT_TRUE (point.has_value()) << "no point of the settings window reaches it";
        ASSERT_TRUE (f.moveOnto (*point, &window));
        ASSERT_TRUE (f.hostTakesFocus());
        openWithoutClick (opener);
        field = f.waitForTypeIn (&window);
        ASSERT_NE (field, nullptr) << "the type-in does not have the keys" << f.seen();
        ASSERT_TRUE (typeTwelve (f, *field));
        f.user.type ({ XK_Escape });
        ASSERT_TRUE (f.user.settle ([&] { return ! EditorInHostRig::typeInOpen(); })) << "the type-in stays open" << f.seen();
        ASSERT_TRUE (hostGetsSpaceOverEditor (f));
    }
    {
        SCOPED_TRACE ("12, Return");
        const auto target = prepareForTwelve (value);
        // A box that reads "12" in a unit of its own may show it still: moved to an end, it
        // shows another.
        if (auto* box = dynamic_cast<wek::ui::NumericValueBox*> (&value); box != nullptr && shownValue (value) == "12")
            box->slider.setValue (box->slider.getValue() == box->slider.getMinimum() ? box->slider.getMaximum() : box->slider.getMinimum(),
                                  juce::sendNotificationSync);
        const auto before = shownValue (value);
        ASSERT_TRUE (openSettingsTypeIn (f, opener, field));
        ASSERT_TRUE (typeTwelve (f, *field));
        f.user.type ({ XK_Return });
        ASSERT_TRUE (f.user.settle ([&] { return ! EditorInHostRig::typeInOpen(); })) << "the type-in stays open" << f.seen();
        // A value box reads "12" in its own unit (a scroll tile in rows of its strip, say): that
        // the value moved off the one it was moved to shows it applied.
        EXPECT_NE (shownValue (value), before) << "the typed value was not applied";
        if (! target)
            EXPECT_EQ (shownValue (value), "12");
        ASSERT_TRUE (hostGetsSpaceOverEditor (f));
    }
    for (const auto how : { Opening::click, Opening::clickAfterLongPress })
    {
        SCOPED_TRACE (how == Opening::click ? "12, Escape" : "a long press, then a click, 12, Escape");
        prepareForTwelve (value);
        const auto before = shownValue (value);
        ASSERT_TRUE (openSettingsTypeIn (f, opener, field, how));
        ASSERT_TRUE (typeTwelve (f, *field));
        f.user.type ({ XK_Escape });
        ASSERT_TRUE (f.user.settle ([&] { return ! EditorInHostRig::typeInOpen(); })) << "the type-in stays open" << f.seen();
        EXPECT_EQ (shownValue (value), before);
        ASSERT_TRUE (hostGetsSpaceOverEditor (f));
    }
    {
        SCOPED_TRACE ("a click on the editor's background");
        ASSERT_TRUE (openSettingsTypeIn (f, opener, field));
        const auto background = findBackground (*f.editor);
        ASSERT_NE (background.component, nullptr) << "the editor shows no background";
        ASSERT_TRUE (f.moveOnto (background.point));
        ASSERT_TRUE (f.clickOn (*background.component));
        ASSERT_TRUE (f.user.settle ([&] { return ! EditorInHostRig::typeInOpen(); })) << "the type-in stays open" << f.seen();
        ASSERT_TRUE (f.hostGetsSpace());
    }
    // The settings button hides the window (its open type-in ends) and shows it again: the keys
    // typed over the editor still reach the host, and the window's type-ins take them again. Under
    // openbox the focus passes through places between clients on the way (the window under the
    // pointer, openbox's 1 x 1 check window), which must not be taken for the host's.
    {
        SCOPED_TRACE ("a click on the settings button, then another");
        ASSERT_TRUE (openSettingsTypeIn (f, opener, field));
        ASSERT_TRUE (f.clickSettingsButton (false));
        EXPECT_FALSE (EditorInHostRig::typeInOpen()) << f.seen();
        ASSERT_TRUE (f.hostGetsSpace());
        ASSERT_TRUE (f.clickSettingsButton (true));
        ASSERT_TRUE (hostGetsSpaceOverEditor (f));
        if (openPage)
        {
            // Closing the window closed its page as well: it opens again over the panel.
            openPage();
            ASSERT_TRUE (f.user.settle ([&] { return opener.isShowing(); })) << "the page does not open again" << f.seen();
        }
        ASSERT_TRUE (openSettingsTypeIn (f, opener, field));
        ASSERT_TRUE (typeTwelve (f, *field));
        f.user.type ({ XK_Escape });
        ASSERT_TRUE (f.user.settle ([&] { return ! EditorInHostRig::typeInOpen(); })) << "the type-in stays open" << f.seen();
        ASSERT_TRUE (hostGetsSpaceOverEditor (f));
    }
    copyPastePopupRows (
        f, [&] (juce::TextEditor*& typeIn) { return openSettingsTypeIn (f, opener, typeIn); }, &window,
        [&] {
            ASSERT_TRUE (f.clickSettingsButton (true));
            ASSERT_TRUE (hostGetsSpaceOverEditor (f));
            if (openPage)
            {
                openPage();
                ASSERT_TRUE (f.user.settle ([&] { return opener.isShowing(); })) << "the page does not open again" << f.seen();
            }
        });
}

/** The label of a part of the plug-in's windows whose editor is open, if any. */
juce::Label* labelEditing (juce::Component& part)
{
    if (auto* label = dynamic_cast<juce::Label*> (&part); label != nullptr && label->isBeingEdited())
        return label;
    for (auto* child : part.getChildren())
        if (auto* label = labelEditing (*child))
            return label;
    return nullptr;
}

/** The type-ins that action tiles of a part of the settings window open (a tile that renames the
    selected item opens its name's editor, say): each showing action tile runs its action once, and
    one that leaves a label's editor open is kept with that label (the editor is closed again). No
    window may come up meanwhile. */
std::vector<SettingsTypeIn> findActionTypeIns (juce::Component& part)
{
    std::vector<juce::Component::SafePointer<wek::ui::NumericValueBox>> tiles;
    std::function<void (juce::Component&)> walk = [&] (juce::Component& parent) {
        for (auto* child : parent.getChildren())
        {
            if (! child->isShowing() || child->getLocalBounds().isEmpty())
                continue;
            if (auto* box = dynamic_cast<wek::ui::NumericValueBox*> (child); box != nullptr && box->runsAction())
                tiles.emplace_back (box);
            walk (*child);
        }
    };
    walk (part);
    std::vector<SettingsTypeIn> found;
    for (auto& tile : tiles)
    {
        if (tile == nullptr || ! tile->isEnabled() || ! tile->interactionEnabled)
            continue;
        const auto windows = juce::ComponentPeer::getNumPeers();
        openWithoutClick (*tile);
        EXPECT_EQ (juce::ComponentPeer::getNumPeers(), windows) << describe (tile.getComponent()) << " opened a window";
        if (auto* label = labelEditing (part))
        {
            found.push_back ({ *tile, *label });
            label->hideEditor (true);
        }
    }
    return found;
}

/** Every type-in of the settings window: the panel's and the dock's (wherever its viewports have
    them scrolled: each is scrolled into view before its click), then those of each page the
    panel's tiles open over it (slots, snapshots, about), each page open in turn; and in each, the
    type-ins its action tiles open. */
void typeIntoEverySettingsTypeIn (HostFocus how)
{
    EditorInHostRig f (how);
    ASSERT_TRUE (f.user.available) << "the X server has no XTest";
    // The snapshots page's file dialogs are stand-ins (running its action tiles opens none), and
    // its store holds two snapshots, so that the tiles that act on the selected one are enabled.
    auto& snapshots = *f.editor->getSnapshotsContent();
    snapshots.dialogs = std::make_unique<SilentSnapshotDialogs>();
    for (int i = 0; i < 2 && snapshots.specView.snapshotStore.snapshots.size() < 2; ++i)
        snapshots.addSnapshotRow();
    ASSERT_GE (snapshots.specView.snapshotStore.snapshots.size(), 2u);

    ASSERT_TRUE (f.clickSettingsButton (true));
    auto& window = *f.editor->getSettingsWindow();
    const auto openers = findTypeIns (window, opensTypeInOfSettings);
    ASSERT_FALSE (openers.empty()) << "the settings window shows no type-in";
    int actionTypeIns = 0;
    const auto typeIntoActionTypeIns = [&] (juce::Component& part, const std::function<void()>& openPage) {
        for (const auto& typeIn : findActionTypeIns (part))
        {
            ++actionTypeIns;
            typeIntoSettingsTypeIn (f, typeIn, openPage);
            if (::testing::Test::HasFatalFailure())
                return;
            // A snapshot's name typed in is the one its slot keeps.
            if (auto* tile = typeIn.value.findParentComponentOfClass<wek::spec::SnapshotNameTile>())
                EXPECT_EQ (snapshots.specView.snapshotStore.snapshots.at ((size_t) tile->slot).name, "12") << "the typed name was not stored";
        }
    };
    for (auto* opener : openers)
    {
        typeIntoSettingsTypeIn (f, { *opener, *opener });
        if (::testing::Test::HasFatalFailure())
            return;
    }
    typeIntoActionTypeIns (window, {});
    if (::testing::Test::HasFatalFailure())
        return;

    auto& panel = f.editor->getSettingsPanel();
    auto& content = window.getContent();
    const std::pair<const char*, std::function<void()>> pages[] = {
        { "slots", [&] { panel.onShowSlots(); } },
        { "snapshots", [&] { panel.onShowSnapshots(); } },
        { "about", [&] { content.showAboutPage(); } },
    };
    for (const auto& [name, open] : pages)
    {
        SCOPED_TRACE (name);
        open();
        ASSERT_TRUE (f.user.settle ([&] { return content.getCurrentPage() != nullptr && content.getCurrentPage()->isShowing(); }))
            << "the page does not open" << f.seen();
        auto& page = *content.getCurrentPage();
        for (auto* opener : findTypeIns (page, opensTypeInOfSettings))
        {
            typeIntoSettingsTypeIn (f, { *opener, *opener }, open);
            if (::testing::Test::HasFatalFailure())
                return;
            ASSERT_EQ (content.getCurrentPage(), &page) << "the page closed";
        }
        typeIntoActionTypeIns (page, open);
        if (::testing::Test::HasFatalFailure())
            return;
        ASSERT_EQ (content.getCurrentPage(), &page) << "the page closed";
    }
    EXPECT_GT (actionTypeIns, 0) << "no action tile of the settings window opened a type-in";
}

/** An offline session on a two-minute timeline whose every analysis gives a scope result. */
struct OfflineTimeline
{
    OfflineTimeline() : session (3.0f)
    {
        session.answer = [] (std::uint64_t generation) { return scopeResult (generation, 600, 6, 0.0, 120.0); };
    }
    OfflineSession session;
};

void typeIntoEveryTypeInOfEveryPage (HostFocus how)
{
    int found = 0;
    {
        EditorInHostRig f (how);
        ASSERT_TRUE (f.user.available) << "the X server has no XTest";
        typeIntoEveryTypeIn (f, "realtime", found);
        if (::testing::Test::HasFatalFailure())
            return;
    }
    OfflineTimeline offline;
    EditorInHostRig f (how, &offline.session.processor);
    ASSERT_TRUE (f.user.settle ([&] { return f.editor->getScopView().getOfflineView().getShownResult() != nullptr; }))
        << "the offline scope shows no result";
    typeIntoEveryTypeIn (f, "offline", found);
    EXPECT_GT (found, 0) << "no page showed a type-in";
}

// Every type-in of every page, realtime and offline, on a bare display and under openbox, for a
// host that keeps its keys in a focus window and for one that focuses its top-level window: opened
// with a click while the host has the keys, it takes them (also after a press held a little long
// on its opener); Escape keeps the value, Return applies the typed one, a click on the settings
// button closes it and opens the settings window, and a space typed over the editor afterwards
// reaches the host. Opened without a click (as its owner may open it) while the host's window has
// the server's focus, it takes the keys as well. Its COPY/PASTE pop-up closes on Escape, leaving
// the type-in open, and on a click on the settings button, which then works as a plain click.
TEST (EditorTypeInsInHost, EveryTypeInTakesTheKeysAndEndsOnReturnEscapeOrAClickElsewhere)
{
    WEK_REQUIRE_DISPLAY();
    forEachDisplayAndHost (typeIntoEveryTypeInOfEveryPage);
}
/** Where the framework's last pointer event put the pointer (a move, a drag, a press or a
    release), in screen pixels, while it exists. */
struct PointerSeen final : juce::MouseListener
{
    PointerSeen() { juce::Desktop::getInstance().addGlobalMouseListener (this); }
    ~PointerSeen() override { juce::Desktop::getInstance().removeGlobalMouseListener (this); }
    void mouseMove (const juce::MouseEvent& e) override { at = e.getScreenPosition(); }
    void mouseDrag (const juce::MouseEvent& e) override { at = e.getScreenPosition(); }
    void mouseDown (const juce::MouseEvent& e) override { at = e.getScreenPosition(); }
    void mouseUp (const juce::MouseEvent& e) override { at = e.getScreenPosition(); }
    std::optional<juce::Point<int>> at;
};

/** A window manager that takes a click in a host's window first and passes it on once it has
    focused that window (openbox's click-to-focus grab) holds the press while the editor's tick
    runs, and the tick runs again after the server has the release but before the framework has
    read the click: the framework gets one press and one release, on the type-in's opener; the
    type-in opens and takes "12". */
void clickHeldByWindowManager (HostFocus how)
{
    EditorInHostRig f (how);
    ASSERT_TRUE (f.user.available) << "the X server has no XTest";
    auto& editor = *f.editor;
    editor.showAnalyzerPage (wek::AnalyzerPage::scope, false);
    ASSERT_TRUE (f.user.settle ([&] { return editor.getCurrentPage() == wek::AnalyzerPage::scope; })) << f.seen();
    juce::Label* label = nullptr;
    for (auto* opener : findTypeIns (editor))
        if (label == nullptr)
            label = dynamic_cast<juce::Label*> (opener);
    ASSERT_NE (label, nullptr) << "the scope page shows no editable label";
    const auto point = pointOn (editor, *label).value();
    const auto beside = point + juce::Point<int> (label->getScreenBounds().contains (editor.localPointToGlobal (point) + juce::Point<int> (1, 0)) ? 1 : -1, 0);
    ASSERT_TRUE (f.moveOnto (point));
    ASSERT_TRUE (f.hostTakesFocus());

    auto* d = f.user.display;
    XGrabButton (d, Button1, AnyModifier, f.host->window, False, ButtonPressMask | ButtonReleaseMask, GrabModeSync, GrabModeAsync, None, None);
    XSync (d, False);
    Presses presses;
    PointerSeen seen;
    // The pointer moves a pixel and the button goes down at once: the framework reads the move
    // while the window manager holds the press.
    const auto movedTo = f.movePointer (beside);
    XTestFakeButtonEvent (d, 1, True, CurrentTime);
    XSync (d, False);
    editor.timerCallback();
    ASSERT_TRUE (f.user.settle ([&] { return seen.at == movedTo; })) << "the framework did not see the move" << f.seen();
    // The window manager passes the click on; the editor ticks before the framework reads it.
    XTestFakeButtonEvent (d, 1, False, CurrentTime);
    XAllowEvents (d, ReplayPointer, CurrentTime);
    XUngrabButton (d, Button1, AnyModifier, f.host->window);
    XSync (d, False);
    editor.timerCallback();

    auto* field = f.waitForTypeIn();
    ASSERT_NE (field, nullptr) << "the click opened no type-in that has the keys" << f.seen();
    // A move after the click: once the framework has seen it, it has handled the click too.
    const auto back = f.movePointer (point);
    ASSERT_TRUE (f.user.settle ([&] { return seen.at == back; })) << "the framework did not see the move" << f.seen();
    EXPECT_EQ (presses.downs, 1) << "presses on " << presses.describePressed();
    EXPECT_EQ (presses.ups, 1);
    EXPECT_TRUE (presses.reached (*label)) << "presses on " << presses.describePressed();
    ASSERT_TRUE (typeTwelve (f, *field));
    f.user.type ({ XK_Escape });
    ASSERT_TRUE (f.user.settle ([&] { return ! EditorInHostRig::typeInOpen(); })) << "the type-in stays open" << f.seen();
    ASSERT_TRUE (f.hostGetsSpace());
}

// A click that a window manager holds back before passing it on (while the editor's tick reads the
// held keys and buttons) reaches the type-in's opener once, and the type-in it opens takes the
// keys, for both kinds of host.
TEST (EditorTypeInsInHost, AClickAWindowManagerHoldsBackReachesTheOpenerOnce)
{
    WEK_REQUIRE_DISPLAY();
    for (const auto how : { HostFocus::focusWindow, HostFocus::topLevel })
    {
        SCOPED_TRACE (how == HostFocus::topLevel ? "the host focuses its top-level window" : "the host keeps its keys in a focus window");
        clickHeldByWindowManager (how);
        if (::testing::Test::HasFatalFailure())
            return;
    }
}
// Every type-in of the settings window (its value tiles' boxes, the fields its tiles open, those of
// the pages its tiles open over it), on a bare display and under openbox, for both kinds of host:
// opened with a click while the host has the keys, it takes them (also after a press held a little
// long on its opener); Return applies the typed value, Escape keeps the old one, a click on the
// editor's background reaches it and ends the type-in, a click on the settings button ends it and
// hides the window (shown again by a second click, its type-ins take the keys again); opened by
// its owner without a click, it takes the keys as well; and a space typed with the pointer over
// the editor afterwards reaches the host. The type-ins that action tiles open (the snapshot's
// RENAME) are rows of the table as well. Each type-in's COPY/PASTE pop-up closes on Escape, leaving
// the type-in open, and on a click on the settings button in the editor, which then ends the
// type-in and hides the window as a plain click does.
TEST (EditorTypeInsInHost, EverySettingsWindowTypeInTakesTheKeysAndEndsOnReturnEscapeOrAClickOnTheEditor)
{
    WEK_REQUIRE_DISPLAY();
    forEachDisplayAndHost (typeIntoEverySettingsTypeIn);
}

// The settings window shown by the settings button under a window manager that takes it in late,
// and moved by the rig meanwhile (where it covers no control of the editor): the pointer put on a
// type-in of it reaches that type-in where the window ends up.
TEST (EditorTypeInsInHost, ThePointerReachesTheSettingsWindowWhereALatePlacingWindowManagerEndsItsMove)
{
    WEK_REQUIRE_DISPLAY();
    XLatePlacingWindowManager manager;
    ASSERT_TRUE (manager.started()) << "another window manager runs on the display";
    EditorInHostRig f (HostFocus::topLevel);
    ASSERT_TRUE (f.user.available) << "the X server has no XTest";
    ASSERT_TRUE (f.clickSettingsButton (true));
    auto& window = *f.editor->getSettingsWindow();
    const auto openers = findTypeIns (window, opensTypeInOfSettings);
    ASSERT_FALSE (openers.empty()) << "the settings window shows no type-in";
    scrollIntoView (*openers.front());
    const auto point = pointOn (window, *openers.front());
    ASSERT_TRUE (point.has_value()) << "no point of the settings window reaches " << describe (openers.front());
    EXPECT_TRUE (f.moveOnto (*point, &window));
}

/** The first showing tile of the settings window whose click opens the list of its choices. */
ParameterControl* findChoiceTile (juce::Component& window)
{
    ParameterControl* found = nullptr;
    std::function<void (juce::Component&)> walk = [&] (juce::Component& parent) {
        for (auto* child : parent.getChildren())
        {
            if (found != nullptr || ! child->isShowing() || child->getLocalBounds().isEmpty())
                continue;
            if (auto* tile = dynamic_cast<ParameterControl*> (child);
                tile != nullptr && tile->onChoiceClick && tile->isInteractionEnabled() && tile->isEnabled()
                && dynamic_cast<juce::AudioParameterChoice*> (tile->getParameter()) != nullptr
                && pointOn (window, tile->getValueBox()).has_value())
                found = tile;
            walk (*child);
        }
    };
    walk (window);
    return found;
}

/** The list of a choice tile in the settings window, opened with a click while the host has the
    keys: Escape closes it and leaves the value; opened again, a click on the editor's background
    closes it, leaves the value and the settings window; after each a space typed with the pointer
    over the editor reaches the host. */
void valueListOfAChoice (HostFocus how)
{
    EditorInHostRig f (how);
    ASSERT_TRUE (f.user.available) << "the X server has no XTest";
    ASSERT_TRUE (f.clickSettingsButton (true));
    auto& window = *f.editor->getSettingsWindow();
    auto& content = window.getContent();
    auto* tile = findChoiceTile (window);
    ASSERT_NE (tile, nullptr) << "the settings window shows no choice tile";
    SCOPED_TRACE (describe (*tile));
    const auto value = tile->getSlider().getValue();
    const auto openList = [&]() -> ::testing::AssertionResult {
        if (auto focused = f.hostTakesFocus(); ! focused)
            return focused;
        if (auto moved = f.moveOnto (pointOn (window, tile->getValueBox()).value(), &window); ! moved)
            return moved;
        if (auto clicked = f.clickOn (tile->getValueBox()); ! clicked)
            return clicked;
        if (! f.user.settle ([&] { return content.getChoicePopup() != nullptr && ! content.getChoicePopup()->isClosing(); }))
            return ::testing::AssertionFailure() << "the click opened no list" << f.seen();
        return ::testing::AssertionSuccess();
    };
    {
        SCOPED_TRACE ("Escape");
        ASSERT_TRUE (openList());
        f.user.type ({ XK_Escape });
        ASSERT_TRUE (f.user.settle ([&] { return content.getChoicePopup() == nullptr; })) << "Escape left the list open" << f.seen();
        EXPECT_EQ (tile->getSlider().getValue(), value);
        ASSERT_TRUE (hostGetsSpaceOverEditor (f));
    }
    {
        SCOPED_TRACE ("a click on the editor's background");
        ASSERT_TRUE (openList());
        const auto background = findBackground (*f.editor);
        ASSERT_NE (background.component, nullptr) << "the editor shows no background";
        ASSERT_TRUE (f.moveOnto (background.point));
        ASSERT_TRUE (f.clickOn (*background.component));
        ASSERT_TRUE (f.user.settle ([&] { return content.getChoicePopup() == nullptr; })) << "the list stays open" << f.seen();
        EXPECT_EQ (tile->getSlider().getValue(), value);
        EXPECT_TRUE (f.editor->isSettingsShown());
        ASSERT_TRUE (f.hostGetsSpace());
    }
}

// The list a choice tile of the settings window opens is closed by Escape and by a click in the
// editor, on a bare display and under openbox, for both kinds of host, and the keys go back to the
// host afterwards.
TEST (EditorTypeInsInHost, AChoiceListClosesOnEscapeOrAClickInTheEditor)
{
    WEK_REQUIRE_DISPLAY();
    forEachDisplayAndHost (valueListOfAChoice);
}
} // namespace
