/*
 * Connects an editor's settings window to REAPER's screensets through a callback registered under
 * namePrefix plus an identifier stored in the plug-in state. Registration checks a process-wide
 * set of names, so two editors never register the same one; an empty or clashing identifier is
 * replaced by a new UUID, which is written back to the state. On save, the callback writes a "1|…"
 * record describing the window. On load, it copies the text and posts it to the message thread,
 * where it is parsed and drives the owner and the window.
 */
#include "settings/DockScreenset.h"

#include "platform/window/WindowGeometry.h"
#include "processor/PluginProcessor.h"
#include "remote/ReaperHostBridge.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>

namespace wek::settings
{
namespace
{
const juce::Identifier screensetIdKey { "wek.settings.dock.screensetId" };
const juce::Identifier dockOnlyKey { "wek.dock.only" };
const juce::Identifier dockVerticalKey { "wek.dock.vertical" };
const juce::Identifier dockXKey { "wek.settings.dock.x" };
const juce::Identifier dockYKey { "wek.settings.dock.y" };

/** A decimal field of the record: optional leading white space and sign, then digits; no digits
    read 0. The record comes from outside, so the value saturates at the int range. */
int readField (const std::string& field)
{
    // Trailing text after the digits is ignored, so "12ab" reads 12, and an empty field or a bare
    // sign reads 0.
    size_t i = 0;
    while (i < field.size() && std::isspace ((unsigned char) field[i]))
        ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == '+' || field[i] == '-'))
        negative = field[i++] == '-';

    long long value = 0;
    for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i)
    {
        value = value * 10 + (field[i] - '0');
        // The cap is applied after each digit, which keeps value * 10 far from long long overflow.
        // It sits at INT_MAX + 1 so that "-2147483648" still reaches INT_MIN, while "99999999999"
        // returns INT_MAX.
        if (value > (long long) INT_MAX + 1)
            value = (long long) INT_MAX + 1;
    }
    if (negative)
        return (int) std::max (-value, (long long) INT_MIN);
    return (int) std::min (value, (long long) INT_MAX);
}

bool readFlag (const juce::ValueTree& state, const juce::Identifier& key)
{
    // A missing key reads false instead of a default-constructed var.
    return state.hasProperty (key) && (bool) state.getProperty (key);
}
} // namespace

std::string DockScreensetRecord::format() const
{
    char text[DockScreenset::saveBufferSize];
    // Seven ints of at most 11 characters each, plus the prefix and the bars, stay well inside
    // saveBufferSize.
    std::snprintf (text, sizeof (text), "1|%d|%d|%d|%d|%d|%d|%d", visible, dockOnly, vertical, x, y, width, height);
    return text;
}

std::optional<DockScreensetRecord> DockScreensetRecord::parse (const std::string& text)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;)
    {
        // Every '|' ends a field, so "a|" gives two fields with the second empty, and empty text
        // gives one empty field, which is rejected.
        const auto bar = text.find ('|', start);
        fields.push_back (text.substr (start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    // Field 0 is the format tag, and fields 1 to 7 fill the targets in order; for example,
    // "1|1|0|0|10|20|300|400" yields visible 1, x 10 and height 400.
    if (fields.size() != 8 || fields[0] != "1")
        return std::nullopt;

    DockScreensetRecord record;
    int* const targets[] { &record.visible, &record.dockOnly, &record.vertical, &record.x, &record.y, &record.width, &record.height };
    for (size_t i = 0; i < std::size (targets); ++i)
        *targets[i] = readField (fields[i + 1]);
    return record;
}

//==============================================================================
DockScreenset::DockScreenset (PluginProcessor& p, DockScreensetOwner& o) : processor (p), owner (o) {}

DockScreenset::~DockScreenset() { unregister(); }

std::set<std::string>& DockScreenset::registeredWekDockIds()
{
    // A function-local static, shared by every DockScreenset in the process.
    static std::set<std::string> names;
    return names;
}

std::string DockScreenset::makeIdentifier()
{
    // juce::Uuid is a random version-4 UUID; its text is 32 lower-case hexadecimal digits.
    return juce::Uuid().toString().toStdString();
}

void DockScreenset::registerDockScreenset()
{
    auto& state = processor.parameters.state;
    auto id = state.getProperty (screensetIdKey).toString().toStdString();
    auto name = namePrefix + id;

    // Re-registration under the same name is skipped; when the state's identifier has changed, the
    // old registration is dropped first.
    if (dockScreensetRegistered)
    {
        if (dockScreensetName == name)
            return;
        unregister();
    }

    auto& names = registeredWekDockIds();
    // A clash occurs when another open editor already holds this name, for instance after its
    // state was copied. The new identifier is stored so that later ticks and saves use it.
    if (id.empty() || names.count (name) != 0)
    {
        id = makeIdentifier();
        name = namePrefix + id;
        state.setProperty (screensetIdKey, juce::String (id), nullptr);
    }

    dockScreensetName = name;
    // The name enters the shared set only on success, so a refused name blocks no other editor,
    // and the next tick retries with the same identifier.
    dockScreensetRegistered = processor.getOwnTrackBridge().registerScreensetWindow (name.c_str(), &dockScreensetCallback, this);
    if (dockScreensetRegistered)
        names.insert (name);
}

void DockScreenset::unregister()
{
    if (! dockScreensetRegistered)
        return;
    processor.getOwnTrackBridge().unregisterScreensetWindow (this);
    // Erasing the name lets another editor register it.
    registeredWekDockIds().erase (dockScreensetName);
    dockScreensetRegistered = false;
}

std::intptr_t DockScreenset::dockScreensetCallback (int action, const char*, void* param, void* data, int dataSize)
{
    if (param == nullptr)
        return 0;
    auto& self = *static_cast<DockScreenset*> (param);

    switch (action)
    {
        case actionGetWindow:
        {
            auto* window = self.owner.getDockScreensetWindow();
            // Only a visible window hands out its native handle; otherwise the callback returns 0.
            if (window != nullptr && window->isWindowVisible())
                return reinterpret_cast<std::intptr_t> (window->getTopLevelNativeHandle());
            return 0;
        }
        case actionLoad:
        {
            std::string record;
            if (data != nullptr && dataSize > 0)
            {
                const auto* text = static_cast<const char*> (data);
                // The length is bounded by strnlen to dataSize in case the buffer has no
                // terminator. Null or empty data gives an empty record, which applyLoadedRecord
                // ignores.
                record.assign (text, ::strnlen (text, (size_t) dataSize));
            }
            self.handleDockScreenset (std::move (record));
            return 0;
        }
        case actionSave:
            return self.writeSaveRecord (static_cast<char*> (data), dataSize);
        case actionQuery:
            return 256;
        default:
            return 0;
    }
}

int DockScreenset::writeSaveRecord (char* data, int dataSize) const
{
    const auto& state = processor.parameters.state;
    auto* window = owner.getDockScreensetWindow();

    DockScreensetRecord record;
    // The record counts as visible only when the editor wants the window shown and the window
    // exists and is on screen.
    record.visible = owner.isAnalyzerSettingsShown() && window != nullptr && window->isWindowVisible() ? 1 : 0;
    record.dockOnly = readFlag (state, dockOnlyKey) ? 1 : 0;
    record.vertical = readFlag (state, dockVerticalKey) ? 1 : 0;
    if (window != nullptr)
    {
        const auto bounds = window->getWindowBounds();
        record.x = bounds.getX();
        record.y = bounds.getY();
        record.width = bounds.getWidth();
        record.height = bounds.getHeight();
    }
    else
    {
        // Without a window, the position comes from the stored dock keys and width and height stay
        // 0.
        record.x = (int) state.getProperty (dockXKey, 0);
        record.y = (int) state.getProperty (dockYKey, 0);
    }

    const auto text = record.format();
    const auto length = (int) text.size();
    // Room for the terminator is required, so a 20-character record needs a dataSize of at least
    // 21.
    if (data == nullptr || dataSize <= 0 || length >= dataSize)
        return 0;
    std::memcpy (data, text.c_str(), (size_t) length + 1);
    return length + 1;
}

void DockScreenset::handleDockScreenset (std::string record)
{
    juce::WeakReference<DockScreenset> weak (this);
    // The lambda owns its own copy of the text, and the weak reference drops the load if this
    // object is destroyed before it runs.
    juce::MessageManager::callAsync ([weak, record = std::move (record)]
                                     {
                                         if (auto* self = weak.get())
                                             self->applyLoadedRecord (record);
                                     });
}

void DockScreenset::applyLoadedRecord (const std::string& text)
{
    if (text.empty())
        return;
    const auto record = DockScreensetRecord::parse (text);
    if (! record)
        return;

    // A hidden record only hides the window; it leaves the stored dock flags untouched.
    if (record->visible == 0)
    {
        owner.showAnalyzerSettings (false);
        return;
    }

    auto& state = processor.parameters.state;
    // The flags are stored before the window is shown and laid out, so applyDockMode uses the
    // record's mode and orientation.
    state.setProperty (dockOnlyKey, record->dockOnly != 0, nullptr);
    state.setProperty (dockVerticalKey, record->vertical != 0, nullptr);

    owner.showAnalyzerSettings (true);
    auto* window = owner.getDockScreensetWindow();
    if (window == nullptr)
        return;

    window->applyDockMode();
    window->setPositionInitialised();
    // A height below 1 and any dock-only record leave the remembered expanded height unchanged.
    if (record->height >= 1 && ! window->isDockOnly())
        window->rememberExpandedHeight (record->height);

    // The record is outside input and the displays may have changed since it was saved: the
    // window goes where the record says only as far as that lies on a display.
    // Coordinates far beyond any display are held where rectangle arithmetic cannot overflow.
    constexpr int farAway = 1 << 24;
    const auto current = window->getWindowBounds();
    // With farAway at 1 << 24, an x of INT_MAX becomes 16777216 before display placement.
    const auto wanted = current.withPosition (juce::jlimit (-farAway, farAway, record->x), juce::jlimit (-farAway, farAway, record->y));
    window->setWindowBounds (wek::window_geometry::placeOnDisplays (wanted, wek::window_geometry::nativeWindowSystem().getDisplays(), current));
    window->fitToContent();
    window->setWindowBounds (window->getWindowBounds());
    window->showWithoutFocus();

    const auto placed = window->getWindowBounds();
    // Geometry is remembered only for a window that is visible and has a positive size.
    if (window->isWindowVisible() && placed.getWidth() > 0 && placed.getHeight() > 0)
        window->rememberDockGeometry();
    window->scheduleDockMouseRegionSync();
}
} // namespace wek::settings
