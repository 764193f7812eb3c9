#include "processor/StateChunk.h"

#include "ui/Utf8.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <system_error>
#include <optional>
#include <string_view>
#include <vector>

namespace wek::state
{
namespace
{
const juce::Identifier parameterType ("PARAM");
const juce::Identifier idKey ("id");
const juce::Identifier valueKey ("value");
constexpr std::string_view namedCharacters[] { "amp;", "lt;", "gt;", "quot;", "apos;" };

/** The whole text as one finite number, read the same way in every C locale; nothing otherwise. */
std::optional<double> parseNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return {};

    // std::from_chars rather than the framework's reader, whose exponent overflows an int on a
    // long run of exponent digits and then yields an arbitrary number. It takes no '+'.
    const auto utf8 = trimmed.toStdString();
    const auto* first = utf8.data();
    const auto* last = first + utf8.size();
    if (*first == '+' && last - first > 1 && first[1] != '-' && first[1] != '+')
        ++first;

    double value = 0.0;
    const auto [end, error] = std::from_chars (first, last, value);
    if (error != std::errc() || end != last || ! std::isfinite (value) || ! std::isfinite ((float) value))
        return {};
    return value;
}

/** True when an '&' in the text starts anything but a whole reference of the forms a save writes:
    one of the five characters XML names ("&amp;") or a character reference ("&#65;", "&#x41;").
    The framework's XML reader steps over whatever character ends a character reference's digits,
    so one cut off by the end of the text reads on past its end, and one cut off by a '<' or a
    quote swallows that character; a name it does not know it reads as text, and text that starts
    with '<' it parses as elements. */
bool hasReferenceASaveDoesNotWrite (const char* text, std::size_t length)
{
    const auto startsWith = [&] (std::size_t at, std::string_view form)
    { return length - at >= form.size() && std::string_view (text + at, form.size()) == form; };

    for (std::size_t i = 0; i < length && text[i] != 0; ++i)
    {
        if (text[i] != '&')
            continue;

        if (const auto named = std::find_if (std::begin (namedCharacters), std::end (namedCharacters),
                                             [&] (std::string_view form) { return startsWith (i + 1, form); });
            named != std::end (namedCharacters))
        {
            i += named->size();
            continue;
        }

        if (! startsWith (i + 1, "#"))
            return true;

        auto end = i + 2;
        const auto hex = end < length && (text[end] == 'x' || text[end] == 'X');
        if (hex)
            ++end;
        const auto digitsStart = end;
        while (end < length
               && (hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) text[end]) >= 0
                       : (text[end] >= '0' && text[end] <= '9')))
            ++end;

        if (end == digitsStart || end >= length || text[end] != ';')
            return true;
        i = end;
    }
    return false;
}

/** True when some element of the tree names one property twice. XML forbids repeated attributes,
    but the parser keeps both: the tree then reads the first and a save writes the last, so such a
    state could not restore to itself. */
bool hasRepeatedProperty (const juce::ValueTree& tree)
{
    // Identifiers are pooled: equal names are the same pointer. Elements carry few attributes.
    const auto count = tree.getNumProperties();
    for (int index = 1; index < count; ++index)
        for (int earlier = 0; earlier < index; ++earlier)
            if (tree.getPropertyName (index) == tree.getPropertyName (earlier))
                return true;

    for (const auto& child : tree)
        if (hasRepeatedProperty (child))
            return true;
    return false;
}
} // namespace

void writeChunk (const juce::XmlElement& xml, juce::MemoryBlock& destination)
{
    juce::MemoryBlock chunk;
    {
        juce::MemoryOutputStream out (chunk, false);
        out.writeInt ((int) chunkMagic);
        out.writeInt (0);
        out.writeString (xml.toString (juce::XmlElement::TextFormat().singleLine())); // text and zero byte
    }

    const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) (chunk.getSize() - 9));
    chunk.copyFrom (&length, 4, sizeof (length));
    destination.swapWith (chunk);
}

std::unique_ptr<juce::XmlElement> readChunk (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8)
        return {};

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != chunkMagic)
        return {};

    const auto declared = (std::size_t) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (declared == 0)
        return {};

    const auto length = juce::jmin (declared, (std::size_t) sizeInBytes - 8);
    const auto* text = bytes + 8;
    // Strictly well-formed: the framework's own check lets overlong forms through and its decoder
    // turns them into other characters, so such a state would not save back to itself.
    if (! wek::ui::isWellFormedUtf8 (reinterpret_cast<const std::uint8_t*> (text), length))
        return {};

    if (hasReferenceASaveDoesNotWrite (text, length))
        return {};

    const auto xmlText = juce::String::fromUTF8 (text, (int) length);
    if (xmlText.isEmpty())
        return {};

    // A state holds one processing instruction, the XML declaration at its very start. The
    // framework's XML reader never returns from a processing instruction inside an element that
    // text follows (it steps back over it and reads it again), so a chunk with another one is
    // damaged and is refused before it reaches the reader.
    if (xmlText.indexOf (1, "<?") >= 0)
        return {};

    return juce::XmlDocument::parse (xmlText);
}

juce::ValueTree buildParameterTree (const juce::XmlElement& xml, const juce::AudioProcessorValueTreeState& state)
{
    auto parsed = juce::ValueTree::fromXml (xml);
    if (! parsed.isValid() || hasRepeatedProperty (parsed))
        return {};

    juce::ValueTree tree (state.state.getType());
    tree.copyPropertiesFrom (parsed, nullptr);

    // From the last child back, so that of two entries for one parameter the later one counts,
    // as it would when the parameter state read them in order. The parsed tree is ours alone, so
    // its children move over instead of being copied.
    std::vector<bool> seen ((size_t) state.processor.getParameters().size());
    for (auto index = parsed.getNumChildren(); --index >= 0;)
    {
        auto child = parsed.getChild (index);
        parsed.removeChild (index, nullptr);

        if (child.hasType (parameterType))
        {
            const auto id = child.getProperty (idKey).toString();
            auto* parameter = state.getParameter (id);
            const auto parameterIndex = parameter != nullptr ? parameter->getParameterIndex() : -1;
            if (! juce::isPositiveAndBelow (parameterIndex, (int) seen.size()) || seen[(size_t) parameterIndex])
                continue;

            // A parameter without its entry would fall back to its default, so a value that is
            // no finite number is replaced by the current one instead. The entry then holds the
            // number read here, not the outside text: the parameter state reads the text again with
            // the framework's reader, whose exponent overflows an int on a long run of exponent
            // digits even where the number is plainly zero ("0e4888..."). It holds the number as
            // the single-precision value the parameter takes from it: a save writes a number with
            // a fixed count of digits (13 decimals at 250.8...), which reads back as a neighbouring
            // double but always as the same float, so only then does a save restore to itself.
            const auto& range = parameter->getNormalisableRange();
            const auto value = parseNumber (child.getProperty (valueKey).toString());
            const auto held = ! value.has_value() ? state.getRawParameterValue (id)->load()
                                                  : juce::jlimit (range.start, range.end, (float) *value);
            child.setProperty (valueKey, held, nullptr);

            seen[(size_t) parameterIndex] = true;
        }

        tree.addChild (child, 0, nullptr);
    }

    return tree;
}
} // namespace wek::state
