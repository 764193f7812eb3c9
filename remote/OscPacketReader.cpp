/*
 * Decodes one OSC datagram by recursive descent over a bounds-checked Cursor. read first refuses
 * sizes that are zero or not a multiple of four. readElement then chooses readMessage on '/' or
 * readBundle on '#'. readBundle slices each element into its own Cursor with take and calls
 * readElement again, one level deeper. Each reader returns nothing at the first rule broken, so
 * one bad element refuses the whole packet. The framework's address pattern may throw
 * OSCException, which read turns into nothing.
 */
#include "remote/OscPacketReader.h"

#include "ui/Utf8.h"

#include <cstdint>
#include <cstring>

namespace wek::osc
{
namespace
{

/** A bounded cursor over the datagram; every read reports failure instead of running past the end. */
class Cursor
{
public:
    // end is the byte count; pos counts from begin and stays at or below end.
    Cursor (const std::uint8_t* begin, std::size_t size) : data (begin), end (size) {}

    std::size_t position() const noexcept { return pos; }
    std::size_t remaining() const noexcept { return end - pos; }
    // Unchecked: callers test remaining() first.
    std::uint8_t peek() const noexcept { return data[pos]; }

    bool readUint32 (std::uint32_t& value) noexcept
    {
        if (remaining() < 4)
            return false;
        // Big-endian: bytes 00 00 01 02 give 258.
        value = (std::uint32_t (data[pos]) << 24) | (std::uint32_t (data[pos + 1]) << 16) | (std::uint32_t (data[pos + 2]) << 8)
              | std::uint32_t (data[pos + 3]);
        pos += 4;
        return true;
    }

    bool readUint64 (std::uint64_t& value) noexcept
    {
        std::uint32_t high = 0, low = 0;
        // The up-front size test means a failure never consumes just the high word.
        if (remaining() < 8 || ! readUint32 (high) || ! readUint32 (low))
            return false;
        value = (std::uint64_t (high) << 32) | low;
        return true;
    }

    /** Reads a zero-terminated, zero-padded string as raw bytes. */
    bool readRawString (const char*& text, std::size_t& length) noexcept
    {
        const auto* start = data + pos;
        // The search is bounded by remaining(), so a missing terminator fails instead of reading
        // past the datagram.
        const auto* terminator = static_cast<const std::uint8_t*> (std::memchr (start, 0, remaining()));
        if (terminator == nullptr)
            return false;

        length = std::size_t (terminator - start);
        text = reinterpret_cast<const char*> (start);
        // The terminator counts toward the padding: "/a" takes 3 bytes and pads to 4, and that
        // fourth byte must be zero.
        return skipPadded (length + 1);
    }

    bool readString (juce::String& value)
    {
        const char* text = nullptr;
        std::size_t length = 0;
        // UTF-8 is checked on the raw bytes before any juce::String is built from them.
        if (! readRawString (text, length) || ! wek::ui::isWellFormedUtf8 (reinterpret_cast<const std::uint8_t*> (text), length))
            return false;
        value = juce::String (juce::CharPointer_UTF8 (text), juce::CharPointer_UTF8 (text + length));
        return true;
    }

    bool readBlob (juce::MemoryBlock& value)
    {
        std::uint32_t size = 0;
        // The declared size is checked against what follows the size word before any copy.
        if (! readUint32 (size) || size > remaining())
            return false;
        value = juce::MemoryBlock (data + pos, size);
        return skipPadded (size);
    }

    /** Moves past n bytes and the zero padding that rounds them up to a multiple of four. */
    bool skipPadded (std::size_t n) noexcept
    {
        // Rounds up to a multiple of four: 5 becomes 8, 4 stays 4 and 0 stays 0. Each pad byte
        // must be zero.
        const auto padded = (n + 3) & ~std::size_t (3);
        if (padded > remaining())
            return false;
        for (auto i = n; i < padded; ++i)
            if (data[pos + i] != 0)
                return false;
        pos += padded;
        return true;
    }

    /** A cursor over the next n bytes; this cursor moves past them. */
    Cursor take (std::size_t n) noexcept
    {
        // The caller must make sure n fits; readBundle checks the element size against remaining()
        // before calling this.
        Cursor part (data + pos, n);
        pos += n;
        return part;
    }

private:
    const std::uint8_t* data;
    std::size_t end;
    std::size_t pos = 0;
};

std::optional<juce::OSCBundle::Element> readElement (Cursor& in, int depth);

std::optional<juce::OSCMessage> readMessage (Cursor& in)
{
    // The framework's address type drops trailing slashes: "/wek/scop/time/" would name scop/time.
    juce::String address;
    // Addresses must be valid UTF-8 and start with '/'.
    if (! in.readString (address) || ! address.startsWithChar ('/') || address.endsWithChar ('/'))
        return std::nullopt;

    const char* tags = nullptr;
    std::size_t numTags = 0;
    // The tag string has to follow the address at once; remaining() is tested before peek.
    if (in.remaining() == 0 || in.peek() != ',' || ! in.readRawString (tags, numTags))
        return std::nullopt;

    // Built only after the tags are read, so the throw can come only from the address characters;
    // read catches it.
    juce::OSCMessage message { juce::OSCAddressPattern (address) }; // throws on characters an address may not hold

    // numTags includes the leading comma, so ",if" gives 3 and reads one int and then one float.
    for (std::size_t i = 1; i < numTags; ++i)
    {
        std::uint32_t word = 0;
        switch (tags[i])
        {
            case 'i':
                if (! in.readUint32 (word))
                    return std::nullopt;
                // The cast keeps the bits, so 0xFFFFFFFF becomes -1.
                message.addInt32 ((juce::int32) word);
                break;
            case 'f':
            {
                if (! in.readUint32 (word))
                    return std::nullopt;
                float value = 0.0f;
                // Copies the big-endian word's bits, already put in host order by readUint32, into
                // an IEEE float.
                std::memcpy (&value, &word, sizeof (value));
                message.addFloat32 (value);
                break;
            }
            case 's':
            {
                juce::String text;
                if (! in.readString (text))
                    return std::nullopt;
                message.addString (text);
                break;
            }
            case 'b':
            {
                juce::MemoryBlock blob;
                if (! in.readBlob (blob))
                    return std::nullopt;
                message.addBlob (std::move (blob));
                break;
            }
            case 'r':
                if (! in.readUint32 (word))
                    return std::nullopt;
                message.addColour (juce::OSCColour::fromInt32 (word));
                break;
            // Any tag outside these five refuses the message.
            default:
                return std::nullopt;
        }
    }

    // The cursor here is the whole packet or one bundle element's slice, so trailing bytes refuse
    // the message.
    if (in.remaining() != 0)
        return std::nullopt;
    return message;
}

std::optional<juce::OSCBundle> readBundle (Cursor& in, int depth)
{
    // The top level is depth 1, so at most maxBundleDepth bundles nest and one more level is
    // refused.
    if (depth > OscPacketReader::maxBundleDepth)
        return std::nullopt;

    const char* marker = nullptr;
    std::size_t markerLength = 0;
    std::uint64_t timeTag = 0;
    // "#bundle" plus its terminator fills exactly 8 bytes, and the 64-bit time tag follows.
    if (! in.readRawString (marker, markerLength) || markerLength != 7 || std::memcmp (marker, "#bundle", 7) != 0
        || ! in.readUint64 (timeTag))
        return std::nullopt;

    juce::OSCBundle bundle { juce::OSCTimeTag (timeTag) };
    // A bundle with no elements after its time tag is accepted.
    while (in.remaining() > 0)
    {
        std::uint32_t size = 0;
        // Each element size must be nonzero, a multiple of four, and fit in the bytes left.
        if (! in.readUint32 (size) || size == 0 || size % 4 != 0 || size > in.remaining())
            return std::nullopt;

        // The element gets exactly size bytes: a message must use all of them, and a nested bundle
        // reads until its slice is empty.
        auto content = in.take (size);
        auto element = readElement (content, depth + 1);
        if (! element)
            return std::nullopt;
        bundle.addElement (*element);
    }
    return bundle;
}

/** Reads one element that must fill the cursor exactly. */
std::optional<juce::OSCBundle::Element> readElement (Cursor& in, int depth)
{
    if (in.remaining() == 0)
        return std::nullopt;

    // The first byte chooses the form; anything other than '/' or '#' is refused.
    if (in.peek() == '/')
    {
        if (auto message = readMessage (in))
            return juce::OSCBundle::Element (std::move (*message));
        return std::nullopt;
    }

    if (in.peek() == '#')
    {
        if (auto bundle = readBundle (in, depth))
            return juce::OSCBundle::Element (std::move (*bundle));
    }
    return std::nullopt;
}
} // namespace

std::optional<juce::OSCBundle::Element> OscPacketReader::read (const void* data, std::size_t size)
{
    // Refuses null, empty and unaligned datagrams before any parsing.
    if (data == nullptr || size == 0 || size % 4 != 0)
        return std::nullopt;

    try
    {
        Cursor in (static_cast<const std::uint8_t*> (data), size);
        return readElement (in, 1);
    }
    catch (const juce::OSCException&)
    {
        return std::nullopt;
    }
}
} // namespace wek::osc
