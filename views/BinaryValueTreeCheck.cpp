#include "views/BinaryValueTreeCheck.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstring>

namespace wek::views
{
namespace
{
// Markers of the framework's binary var format.
enum : std::uint8_t
{
    markerInt = 1,
    markerBoolTrue = 2,
    markerBoolFalse = 3,
    markerDouble = 4,
    markerString = 5,
    markerInt64 = 6,
    markerArray = 7,
    markerBinary = 8
};

/** Walks the bytes the way juce::ValueTree::readFromStream reads them. */
class Scanner
{
public:
    /** The most properties a node may have: far more than any tree of ours holds. */
    static constexpr std::int64_t maximumProperties = 64;

    Scanner (const void* data, std::size_t size) : bytes (static_cast<const std::uint8_t*> (data)), remaining (size) {}

    bool tree (int depthLeft)
    {
        std::size_t typeLength = 0;
        if (! string (typeLength) || typeLength == 0)
            return false;

        std::int64_t properties = 0;
        if (! compressedInt (properties) || properties < 0 || (std::uint64_t) properties > remaining
            || properties > maximumProperties)
            return false;
        // The framework's writer never gives a node one name twice; its reader would set the value
        // again, comparing it with the one before (for two empty binary values, a comparison of
        // null blocks). Names are compared as the reader decodes them: two different runs of
        // bytes that are not UTF-8 can decode to one name.
        juce::StringArray names;
        for (std::int64_t i = 0; i < properties; ++i)
        {
            const auto* name = bytes;
            std::size_t nameLength = 0;
            if (! string (nameLength) || nameLength == 0)
                return false;
            const auto decoded = juce::String::fromUTF8 (reinterpret_cast<const char*> (name), (int) nameLength);
            if (names.contains (decoded))
                return false;
            names.add (decoded);
            if (! value())
                return false;
        }

        std::int64_t children = 0;
        if (! compressedInt (children) || children < 0 || (std::uint64_t) children > remaining)
            return false;
        if (children > 0 && depthLeft <= 0)
            return false;
        for (std::int64_t i = 0; i < children; ++i)
            if (! tree (depthLeft - 1))
                return false;
        return true;
    }

private:
    const std::uint8_t* bytes;
    std::size_t remaining;

    bool skip (std::size_t count) noexcept
    {
        if (count > remaining)
            return false;
        bytes += count;
        remaining -= count;
        return true;
    }

    /** A zero-terminated string; length excludes the terminator. */
    bool string (std::size_t& length) noexcept
    {
        const auto* end = static_cast<const std::uint8_t*> (std::memchr (bytes, 0, remaining));
        if (end == nullptr)
            return false;
        length = (std::size_t) (end - bytes);
        return skip (length + 1);
    }

    bool compressedInt (std::int64_t& result) noexcept
    {
        if (remaining < 1)
            return false;
        const auto sizeByte = *bytes;
        skip (1);
        const auto count = (std::size_t) (sizeByte & 0x7f);
        if (count > 4 || count > remaining)
            return false;
        std::uint32_t magnitude = 0;
        for (std::size_t i = 0; i < count; ++i)
            magnitude |= (std::uint32_t) bytes[i] << (8 * i);
        skip (count);
        const auto asInt = (std::int64_t) (std::int32_t) magnitude;
        result = (sizeByte & 0x80) != 0 ? -asInt : asInt;
        return true;
    }

    bool value() noexcept
    {
        std::int64_t size = 0;
        if (! compressedInt (size) || size < 0 || (std::uint64_t) size > remaining)
            return false;
        if (size == 0)
            return true; // a void value: no marker follows

        const auto marker = *bytes;
        skip (1);
        const auto body = (std::size_t) size - 1;
        switch (marker)
        {
            case markerInt: return body == 4 && skip (4);
            case markerBoolTrue:
            case markerBoolFalse: return body == 0;
            case markerDouble:
            case markerInt64: return body == 8 && skip (8);
            case markerArray: return false;
            case markerString:
            case markerBinary:
            default: return skip (body);
        }
    }
};
} // namespace

bool isWellFormedBinaryValueTree (const void* data, std::size_t size, int maxDepth)
{
    if (data == nullptr || size == 0)
        return false;
    return Scanner (data, size).tree (maxDepth);
}
} // namespace wek::views
