#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

/** A row of the about page that knows its own height: the base of the link rows. */
class MarkdownRowComponent : public juce::Component
{
public:
    /** [message thread] The row's height in px for a width in px. */
    virtual int getPreferredHeight (int width) = 0;
};

/** A centred link of the about page. A "wek-licenses://" target (any case) is no web address: the
    button then writes the licence notices to the user's private folder and opens them. */
class MarkdownLinkRow : public MarkdownRowComponent
{
public:
    /** [message thread] caption: the link's text; target: a web address or "wek-licenses://". */
    MarkdownLinkRow (const juce::String& caption, const juce::String& target, const juce::Font& font);
    ~MarkdownLinkRow() override;

    void resized() override;
    /** Always 24 px. */
    int getPreferredHeight (int width) override;

    juce::HyperlinkButton button;
};

/** A centred, word-wrapped line of upper-case text on the about page. Transparent; it never takes
    the keyboard focus. Message thread only. */
class AboutTextRow : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit AboutTextRow (const juce::String& text);
    ~AboutTextRow() override;

    /** [message thread] Replaces the shown text; the layout is made again at the next use. */
    void setText (const juce::String& newText);
    const juce::String& getText() const noexcept { return text; }

    /** [message thread] Lays the text out for a row width in px: wrapped at the width less 16 (at
        least 1), in the interface font, white, centred. Nothing happens when the layout already
        has that wrap width. */
    void updateLayout (int width) const;
    const juce::TextLayout& getLayout() const noexcept { return layout; }
    /** The wrap width the layout was made for, in px; -1 when there is none. */
    int getLayoutWidth() const noexcept { return layoutWidth; }
    /** [message thread] The row's height for a width: the text's, rounded, at least 24 px. */
    int getPreferredHeight (int width) const;

    void paint (juce::Graphics& g) override;

private:
    juce::String text;
    mutable juce::TextLayout layout;
    mutable int layoutWidth = -1;
};

/** The about page: lines of the embedded about text, upper-cased and centred, with the WEB and
    LICENSES links in their places; an e-mail address in a line is copied (in lower case) on a
    click, and the line shows "COPIED" in its place for 1200 ms. The settings window shows it in a
    page that scrolls it. Message thread only. */
class AboutPanel : public juce::Component
{
public:
    /** Runs onMouseUp, when set, on any mouse release on the row it listens to. */
    class EmailCopyListener : public juce::MouseListener
    {
    public:
        ~EmailCopyListener() override;
        void mouseUp (const juce::MouseEvent&) override;
        std::function<void()> onMouseUp;
    };

    /** [message thread] The page of the embedded about text, with the build's web address. */
    AboutPanel();
    /** [message thread] The page of a markdown text (UTF-8) with the given web address. */
    AboutPanel (const juce::String& markdown, const juce::String& webAddress);
    ~AboutPanel() override;

    void resized() override;

    /** [message thread] The height the rows need at a width: each row's height, 8 px between rows. */
    int getPreferredHeight (int width) const;

    /** The address a line offers for copying: its first token (split at spaces and tabs) holding
        an at sign, without leading "(" and trailing characters among "),.;:"; empty for none. */
    static juce::String findAddress (const juce::String& line);
    /** A line with the address replaced by "COPIED", padded with spaces to the address's length
        (the smaller half on the left). */
    static juce::String confirmationText (const juce::String& shownLine, const juce::String& shownAddress);

    /** How long the confirmation stays, in ms. */
    static constexpr int confirmationMs = 1200;

    /** The rows in display order (links included). */
    const std::vector<juce::Component*>& getRows() const noexcept { return rows; }
    MarkdownLinkRow& getWebRow() noexcept { return webRow; }
    MarkdownLinkRow& getLicencesRow() noexcept { return licencesRow; }
    /** The copy listeners of the address rows, in row order. */
    const std::vector<std::unique_ptr<EmailCopyListener>>& getEmailCopyListeners() const noexcept { return emailCopyListeners; }

private:
    void addTextRow (const juce::String& line);
    void copyAddress (AboutTextRow& row, const juce::String& line, const juce::String& address);

    MarkdownLinkRow webRow, licencesRow;
    std::vector<std::unique_ptr<AboutTextRow>> ownedRows;
    std::vector<juce::Component*> rows;
    /** One listener per address row, so that each row copies its own address. */
    std::vector<std::unique_ptr<EmailCopyListener>> emailCopyListeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutPanel)
};
