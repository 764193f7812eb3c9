/*
 * Builds the about page from a markdown text: each non-blank line becomes an upper-cased,
 * word-wrapped text row or one of two link rows, stacked top to bottom with 8 px gaps. Text rows
 * cache their layout per wrap width, so the height queries made during layout and the paint calls
 * share one layout. A line holding an address gets its own mouse listener. A click on that line
 * copies the address and swaps it for "COPIED" until a delayed call restores the line.
 */
#include "editor/AboutPanel.h"

#include "editor/LicencesFile.h"
#include "ui/Font.h"
#include "ui/Palette.h"
#include "ui/Text.h"
#include "ui/UiEnvironment.h"

#include <BinaryData.h>

#include <cmath>

namespace
{
constexpr int linkHeight = 24;
constexpr int minimumTextHeight = 24;
constexpr int rowGap = 8;
constexpr const char* licencesScheme = "wek-licenses://";
} // namespace

// ---------------------------------------------------------------------------------------------

MarkdownLinkRow::MarkdownLinkRow (const juce::String& caption, const juce::String& target, const juce::Font& font)
    : button (caption, target.startsWithIgnoreCase (licencesScheme) ? juce::URL() : juce::URL (target))
{
    // The initializer gives a licence-scheme target an empty URL, so the button opens no web
    // address by itself; the click handler set below shows the licences instead.
    button.setFont (font, false, juce::Justification::centred);
    button.setColour (juce::HyperlinkButton::textColourId, wek::ui::white);
    button.setWantsKeyboardFocus (false);
    button.setMouseClickGrabsKeyboardFocus (false);
    // The width is the caption's measured width rounded up, plus 6 px, and the height is a fixed
    // 24 px; e.g. a caption 40.2 px wide gives a 47 × 24 button.
    button.setSize (static_cast<int> (std::ceil (font.getStringWidthFloat (caption))) + 6, linkHeight);

    if (target.startsWithIgnoreCase (licencesScheme))
        button.onClick = [] { wek::ui::LicencesFile::show(); };

    // The row itself lets clicks pass through, while the button inside still receives them.
    setInterceptsMouseClicks (false, true);
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    addAndMakeVisible (button);
}

MarkdownLinkRow::~MarkdownLinkRow() = default;

void MarkdownLinkRow::resized()
{
    // Centres the button using integer halves; e.g. a 300 px row and a 47 px button give x = 150 −
    // 23 = 127.
    button.setTopLeftPosition (getWidth() / 2 - button.getWidth() / 2, getHeight() / 2 - button.getHeight() / 2);
}

int MarkdownLinkRow::getPreferredHeight (int)
{
    return linkHeight;
}

// ---------------------------------------------------------------------------------------------

AboutTextRow::AboutTextRow (const juce::String& textToShow) : text (textToShow)
{
    setOpaque (false);
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

AboutTextRow::~AboutTextRow() = default;

void AboutTextRow::setText (const juce::String& newText)
{
    text = newText;
    // Resets the cached wrap width so that the next updateLayout rebuilds the layout even when the
    // width has not changed.
    layoutWidth = -1;
    repaint();
}

void AboutTextRow::updateLayout (int width) const
{
    // The wrap width is the row width less 8 px on each side, never below 1; e.g. 300 px wraps at
    // 284, and anything under 18 px wraps at 1. The layout is rebuilt only when this value
    // changes.
    const auto wrapWidth = width < 18 ? 1 : width - 16;
    if (wrapWidth == layoutWidth)
        return;

    juce::AttributedString attributed;
    attributed.setJustification (juce::Justification::centred);
    attributed.setWordWrap (juce::AttributedString::byWord);
    attributed.append (text, wek::ui::makeFont(), wek::ui::white);
    layout.createLayout (attributed, static_cast<float> (wrapWidth), 1.0e7f);
    layoutWidth = wrapWidth;
}

int AboutTextRow::getPreferredHeight (int width) const
{
    updateLayout (width);
    return juce::jmax (minimumTextHeight, juce::roundToInt (layout.getHeight()));
}

void AboutTextRow::paint (juce::Graphics& g)
{
    updateLayout (getWidth());
    // The drawing area has the layout's wrap width and height and is centred in the row, so short
    // text also sits in the middle vertically.
    const auto area = juce::Rectangle<float> (static_cast<float> (layoutWidth), layout.getHeight())
                          .withCentre (getLocalBounds().toFloat().getCentre());
    layout.draw (g, area);
}

// ---------------------------------------------------------------------------------------------

AboutPanel::EmailCopyListener::~EmailCopyListener() = default;

void AboutPanel::EmailCopyListener::mouseUp (const juce::MouseEvent&)
{
    if (onMouseUp)
        onMouseUp();
}

AboutPanel::AboutPanel()
    : AboutPanel (juce::String::fromUTF8 (BinaryData::about_md, BinaryData::about_mdSize), WEK_MAKER_WEBSITE)
{
}

AboutPanel::AboutPanel (const juce::String& markdown, const juce::String& webAddress)
    : webRow ("WEB", webAddress, wek::ui::makeFont()),
      licencesRow ("LICENSES", licencesScheme, wek::ui::makeFont())
{
    setMouseClickGrabsKeyboardFocus (false);
    addAndMakeVisible (webRow);
    addAndMakeVisible (licencesRow);

    for (const auto& rawLine : juce::StringArray::fromLines (markdown))
    {
        const auto line = rawLine.trim();
        if (line.isEmpty())
            continue;
        if (line.startsWith ("[WEB]"))
            rows.push_back (&webRow);
        else if (line.startsWith ("[LICENSES]"))
            rows.push_back (&licencesRow);
        else
            addTextRow (line);
    }
}

AboutPanel::~AboutPanel()
{
    // Detaches every copy listener from every owned row here in the body, because the listeners
    // vector is declared after the rows and is therefore destroyed before them.
    for (auto& row : ownedRows)
        for (auto& listener : emailCopyListeners)
            row->removeMouseListener (listener.get());
}

void AboutPanel::addTextRow (const juce::String& line)
{
    // The row shows the upper-cased line, but the address is searched for in the original line.
    auto row = std::make_unique<AboutTextRow> (uppercaseText (line));
    addAndMakeVisible (*row);
    rows.push_back (row.get());

    if (line.containsChar ('@'))
    {
        if (const auto address = findAddress (line); address.isNotEmpty())
        {
            row->setTooltip ("CLICK TO COPY");
            row->setMouseCursor (juce::MouseCursor::PointingHandCursor);
            auto listener = std::make_unique<EmailCopyListener>();
            // The callback holds raw pointers to this panel and to the row, both of which own or
            // outlive the listener; the destructor unhooks the listeners before anything is freed.
            listener->onMouseUp = [this, target = row.get(), line, address] { copyAddress (*target, line, address); };
            row->addMouseListener (listener.get(), false);
            emailCopyListeners.push_back (std::move (listener));
        }
    }
    ownedRows.push_back (std::move (row));
}

juce::String AboutPanel::findAddress (const juce::String& line)
{
    juce::StringArray tokens;
    tokens.addTokens (line, " \t", {});
    for (const auto& token : tokens)
        if (token.containsChar ('@'))
        {
            auto address = token;
            while (address.startsWithChar ('('))
                address = address.substring (1);
            while (address.isNotEmpty() && juce::String ("),.;:").containsChar (address.getLastCharacter()))
                address = address.dropLastCharacters (1);
            return address;
        }
    return {};
}

juce::String AboutPanel::confirmationText (const juce::String& shownLine, const juce::String& shownAddress)
{
    const juce::String copied ("COPIED");
    // The padding keeps the line's length when the address has at least six characters; e.g. an
    // 11-character address gives spare 5, with two spaces on the left and three on the right. A
    // shorter address gets "COPIED" with no padding.
    const auto spare = juce::jmax (0, shownAddress.length() - copied.length());
    const auto left = spare / 2;
    const auto replacement = juce::String::repeatedString (" ", left) + copied + juce::String::repeatedString (" ", spare - left);
    return shownLine.replaceFirstOccurrenceOf (shownAddress, replacement);
}

void AboutPanel::copyAddress (AboutTextRow& row, const juce::String& line, const juce::String& address)
{
    auto& environment = wek::ui::uiEnvironment();
    environment.copyTextToClipboard (address.toLowerCase());

    const auto shownLine = uppercaseText (line);
    // The confirmation is built from a fresh upper-cased copy of the line rather than from the
    // row's current text. A second click during a confirmation therefore never stacks
    // replacements, and the restore always brings back the same line.
    row.setText (confirmationText (shownLine, uppercaseText (address)));

    // Each copy restores on its own; the row may be gone by then.
    environment.callAfterDelay (confirmationMs, [weak = juce::Component::SafePointer<AboutTextRow> (&row), shownLine]
    {
        if (auto* target = weak.getComponent())
            target->setText (shownLine);
    });
}

void AboutPanel::resized()
{
    const auto width = getWidth();
    auto y = 0;
    for (auto* row : rows)
    {
        // Both the row height and the gap are clamped to the space left, so y never passes the
        // bottom; e.g. a 100 px panel with rows wanting 24, 24 and 60 lays them at 0–24, 32–56 and
        // 64–100, the last one cut to 36 px.
        const auto remaining = juce::jmax (0, getHeight() - y);
        int wanted = linkHeight;
        if (auto* text = dynamic_cast<AboutTextRow*> (row))
            wanted = text->getPreferredHeight (width);
        else if (auto* link = dynamic_cast<MarkdownRowComponent*> (row))
            wanted = link->getPreferredHeight (width);

        const auto height = juce::jmin (wanted, remaining);
        row->setBounds (0, y, width, height);
        y += height;
        y += juce::jmin (rowGap, juce::jmax (0, getHeight() - y));
    }
}

int AboutPanel::getPreferredHeight (int width) const
{
    auto total = 0;
    for (auto* row : rows)
    {
        if (auto* text = dynamic_cast<AboutTextRow*> (row))
            total += text->getPreferredHeight (width);
        else if (auto* link = dynamic_cast<MarkdownRowComponent*> (row))
            total += link->getPreferredHeight (width);
        total += rowGap;
    }
    // A gap follows each row and the last one is taken back; e.g. rows of 24, 24 and 48 give
    // 24+8+24+8+48 = 112, and no rows give 0.
    return juce::jmax (0, total - rowGap);
}
