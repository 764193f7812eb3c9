/*
 * Tests the OSC packet reader three ways: with hand-built bytes of known meaning, with round trips
 * through JUCE's own encoder, and with a long list of malformed datagrams that must each give an
 * empty result. Packets are put together with the Bytes builder, which writes big-endian integers
 * and zero-padded strings, so broken padding, sizes or markers can be made on purpose. Decoded
 * packets are compared through describe, which turns a message or bundle tree into one string, so
 * a whole tree is checked with a single equality.
 */
#include "remote/OscPacketReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using wek::osc::OscPacketReader;

namespace
{
/** Builds OSC bytes by hand, so malformed packets can be made on purpose. */
struct Bytes
{
    // The datagram bytes in order; every builder method appends here and returns the builder, so
    // calls chain.
    std::vector<std::uint8_t> data;

    // Appends each value cut to its low eight bits, for bytes the other helpers would pad or
    // reformat.
    Bytes& raw (std::initializer_list<int> bytes)
    {
        for (auto b : bytes)
            data.push_back ((std::uint8_t) b);
        return *this;
    }
    Bytes& text (const std::string& s, bool terminateAndPad = true)
    {
        data.insert (data.end(), s.begin(), s.end());
        // The do-while always adds at least one NUL, then pads the whole buffer to a multiple of
        // four: "/foo" becomes eight bytes and ",f" becomes four. With false the string is left
        // unterminated and unaligned.
        if (terminateAndPad)
            do
                data.push_back (0);
            while (data.size() % 4 != 0);
        return *this;
    }
    // Most significant byte first: 0x01020304 appends 1, 2, 3, 4.
    Bytes& u32 (std::uint32_t v) { return raw ({ int (v >> 24), int ((v >> 16) & 255), int ((v >> 8) & 255), int (v & 255) }); }
    Bytes& f32 (float f)
    {
        std::uint32_t v;
        // Copies the float's bit pattern instead of converting its value, so the bits go out
        // big-endian like an integer.
        std::memcpy (&v, &f, 4);
        return u32 (v);
    }
    Bytes& append (const Bytes& other)
    {
        data.insert (data.end(), other.data.begin(), other.data.end());
        return *this;
    }
    /** A bundle element: size, then content. */
    Bytes& element (const Bytes& content) { return u32 ((std::uint32_t) content.data.size()).append (content); }
};

// The marker "#bundle" padded to eight bytes, then the 64-bit time tag as its high and low 32-bit
// halves: 16 bytes with no elements yet.
Bytes bundleHeader (std::uint64_t timeTag = 1)
{
    Bytes b;
    return b.text ("#bundle").u32 ((std::uint32_t) (timeTag >> 32)).u32 ((std::uint32_t) timeTag);
}

// A valid 24-byte message: the 14-character address padded to 16 bytes, ",f" padded to 4, and one
// float.
Bytes simpleMessage (float value = 0.5f)
{
    Bytes b;
    return b.text ("/wek/scop/time").text (",f").f32 (value);
}

// An empty optional means the reader refused the whole datagram.
std::optional<juce::OSCBundle::Element> read (const Bytes& b) { return OscPacketReader::read (b.data.data(), b.data.size()); }

/** A canonical text of a decoded packet, for comparing structures. */
std::string describe (const juce::OSCBundle::Element& element)
{
    // Messages print as their address and typed arguments, each followed by a space; bundles print
    // their raw time tag and recurse into each element, so nesting shows as braces.
    std::string out;
    if (element.isMessage())
    {
        const auto& m = element.getMessage();
        out += m.getAddressPattern().toString().toStdString() + " [";
        for (const auto& a : m)
        {
            // Floats print with nine decimal places so values that differ only slightly still
            // compare unequal; colours print as their packed integer, blobs in hex.
            if (a.isInt32())
                out += "i:" + std::to_string (a.getInt32());
            else if (a.isFloat32())
                out += "f:" + juce::String (a.getFloat32(), 9).toStdString();
            else if (a.isString())
                out += "s:" + a.getString().toStdString();
            else if (a.isBlob())
                out += "b:" + juce::String::toHexString (a.getBlob().getData(), (int) a.getBlob().getSize()).toStdString();
            else if (a.isColour())
                out += "r:" + std::to_string (a.getColour().toInt32());
            out += " ";
        }
        return out + "]";
    }

    const auto& b = element.getBundle();
    out += "#bundle@" + std::to_string (b.getTimeTag().getRawTimeTag()) + " {";
    for (const auto& e : b)
        out += describe (e) + "; ";
    return out + "}";
}

/** Encodes with JUCE's OSC sender and reads the datagram back from a loopback socket. */
template <typename Packet>
Bytes encodeWithJuce (const Packet& packet)
{
    // Both sockets sit on loopback at ports the system picks; the sender writes from source to
    // target's bound port.
    juce::DatagramSocket target (false), source (false);
    target.bindToPort (0, "127.0.0.1");
    source.bindToPort (0, "127.0.0.1");

    juce::OSCSender sender;
    sender.connectToSocket (source, "127.0.0.1", target.getBoundPort());
    EXPECT_TRUE (sender.send (packet));

    Bytes bytes;
    // Waits up to five seconds; on a timeout or a failed read the result stays empty, which the
    // caller asserts against. The 64 KiB buffer holds any UDP datagram.
    if (target.waitUntilReady (true, 5000) == 1)
    {
        std::vector<std::uint8_t> buffer (65536);
        const auto n = target.read (buffer.data(), (int) buffer.size(), false);
        if (n > 0)
            bytes.data.assign (buffer.begin(), buffer.begin() + n);
    }
    return bytes;
}

// Builds depth bundles nested inside each other, each with a /wek/depth message carrying its own
// level; depth 3 gives levels 3, 2 and 1, and the innermost holds only its message.
juce::OSCBundle nestedBundle (int depth)
{
    juce::OSCBundle bundle;
    bundle.addElement (juce::OSCMessage ("/wek/depth", (juce::int32) depth));
    if (depth > 1)
        bundle.addElement (nestedBundle (depth - 1));
    return bundle;
}
} // namespace

// The byte examples of the OSC 1.0 protocol document, decoded field by field.
TEST (OscPacketReader, DecodesTheOscProtocolDocumentExamples)
{
    Bytes frequency;
    frequency.raw ({ 0x2f, 0x6f, 0x73, 0x63, 0x69, 0x6c, 0x6c, 0x61, 0x74, 0x6f, 0x72, 0x2f, 0x34, 0x2f, 0x66, 0x72,
                     0x65, 0x71, 0x75, 0x65, 0x6e, 0x63, 0x79, 0x00, 0x2c, 0x66, 0x00, 0x00, 0x43, 0xdc, 0x00, 0x00 });
    const auto first = read (frequency);
    ASSERT_TRUE (first.has_value());
    ASSERT_TRUE (first->isMessage());
    EXPECT_EQ (first->getMessage().getAddressPattern().toString(), "/oscillator/4/frequency");
    ASSERT_EQ (first->getMessage().size(), 1);
    EXPECT_EQ (first->getMessage()[0].getFloat32(), 440.0f);

    Bytes foo;
    foo.raw ({ 0x2f, 0x66, 0x6f, 0x6f, 0, 0, 0, 0, 0x2c, 0x69, 0x69, 0x73, 0x66, 0x66, 0, 0, 0, 0, 0x03, 0xe8, 0xff, 0xff,
               0xff, 0xff, 0x68, 0x65, 0x6c, 0x6c, 0x6f, 0, 0, 0, 0x3f, 0x9d, 0xf3, 0xb6, 0x40, 0xb5, 0xb2, 0x2d });
    const auto second = read (foo);
    ASSERT_TRUE (second.has_value());
    const auto& m = second->getMessage();
    EXPECT_EQ (m.getAddressPattern().toString(), "/foo");
    ASSERT_EQ (m.size(), 5);
    EXPECT_EQ (m[0].getInt32(), 1000);
    EXPECT_EQ (m[1].getInt32(), -1);
    EXPECT_EQ (m[2].getString(), "hello");
    EXPECT_EQ (m[3].getFloat32(), 1.234f);
    EXPECT_EQ (m[4].getFloat32(), 5.678f);
}

// Whatever JUCE's encoder writes, the reader gives back unchanged.
TEST (OscPacketReader, ReadsBackWhatTheFrameworkEncodes)
{
    // One argument of each supported type, including an empty string and an empty blob, whose zero
    // length and padding are edge cases; the non-ASCII string checks that UTF-8 passes through.
    juce::OSCMessage everyType ("/wek/all/types");
    everyType.addInt32 (-123456);
    everyType.addFloat32 (-0.0625f);
    everyType.addString ("ÄÖÜ utf-8");
    everyType.addString ("");
    everyType.addBlob (juce::MemoryBlock ("\x01\x02\x03\x04\x05", 5));
    everyType.addBlob (juce::MemoryBlock());
    everyType.addColour (juce::OSCColour::fromInt32 (0x11223344));

    // A time tag with bits set in both halves checks that the two 32-bit words are joined in
    // order.
    juce::OSCBundle bundle (juce::OSCTimeTag (0x0123456789abcdefull));
    bundle.addElement (juce::OSCMessage ("/wek/request"));
    bundle.addElement (everyType);
    bundle.addElement (nestedBundle (3));

    // A bare message, the all-types message, a mixed bundle four levels deep, an empty bundle, and
    // a bundle nested exactly to the reader's limit, which must still be accepted.
    const std::vector<juce::OSCBundle::Element> packets { juce::OSCMessage ("/a"), everyType, bundle, juce::OSCBundle(),
                                                          nestedBundle (OscPacketReader::maxBundleDepth) };
    for (const auto& packet : packets)
    {
        const auto expected = describe (packet);
        SCOPED_TRACE (expected);
        const auto bytes = packet.isMessage() ? encodeWithJuce (packet.getMessage()) : encodeWithJuce (packet.getBundle());
        ASSERT_FALSE (bytes.data.empty());

        const auto decoded = read (bytes);
        ASSERT_TRUE (decoded.has_value());
        // The decoded tree must match the source character for character, time tags and argument
        // types included.
        EXPECT_EQ (describe (*decoded), expected);
    }
}

// Every malformed datagram is refused as a whole.
TEST (OscPacketReader, RefusesMalformedDatagrams)
{
    struct Case
    {
        const char* name;
        Bytes bytes;
    };

    Bytes b;
    const auto msg = simpleMessage();
    // Each entry breaks one rule of an otherwise well-formed packet: size and alignment, address
    // form, type tags, argument lengths, strict UTF-8, blob size and padding, or bundle marker,
    // element size and content.
    std::vector<Case> cases {
        { "empty", Bytes {} },
        { "three bytes", Bytes {}.raw ({ '/', 'a', 0 }) },
        { "length not a multiple of four", Bytes {}.append (msg).raw ({ 0 }) },
        { "no leading slash", Bytes {}.text ("wek/x").text (",f").f32 (1) },
        { "address never terminated", Bytes {}.text ("/abcdefg", false) },
        { "address padding not zero", Bytes {}.raw ({ '/', 'a', 0, 'X' }).text (",f").f32 (1) },
        { "address with a space", Bytes {}.text ("/a b").text (",f").f32 (1) },
        // The framework's address type drops trailing slashes, which would make these name
        // scop/time and the report request.
        { "address ending in a slash", Bytes {}.text ("/wek/scop/time/").text (",f").f32 (1) },
        { "request ending in slashes", Bytes {}.text ("/wek/request//").text (",") },
        { "address of one slash", Bytes {}.text ("/").text (",") },
        { "address not UTF-8", Bytes {}.raw ({ '/', 0xc3, 0x28, 0 }).text (",f").f32 (1) },
        { "no type tag string", Bytes {}.text ("/foo") },
        { "type tags without comma", Bytes {}.text ("/foo").text ("f").f32 (1) },
        { "unsupported type tag", Bytes {}.text ("/foo").text (",d").f32 (1).f32 (1) },
        { "argument missing", Bytes {}.text ("/foo").text (",ii").u32 (1) },
        { "bytes after the arguments", Bytes {}.text ("/foo").text (",i").u32 (1).u32 (2) },
        { "string argument not terminated", Bytes {}.text ("/foo").text (",s").text ("abcd", false) },
        { "string argument not UTF-8", Bytes {}.text ("/foo").text (",s").raw ({ 0xff, 0xfe, 0, 0 }) },
        // Malformed UTF-8 that a lenient decoder turns into other characters: the text handled
        // would not be the bytes that came in (an overlong "s" reads as "s").
        { "address with an overlong character", Bytes {}.raw ({ '/', 'w', 'e', 'k', '/', 0xc1, 0xb3, 'c', 'o', 'p', '/', 't', 'i', 'm', 'e', 0 }).text (",f").f32 (1) },
        { "overlong NUL in a string", Bytes {}.text ("/foo").text (",s").raw ({ 'a', 0xc0, 0x80, 0 }) },
        { "three-byte overlong", Bytes {}.text ("/foo").text (",s").raw ({ 0xe0, 0x81, 0xaf, 0 }) },
        { "surrogate in a string", Bytes {}.text ("/foo").text (",s").raw ({ 0xed, 0xa0, 0x80, 0 }) },
        { "character above U+10FFFF", Bytes {}.text ("/foo").text (",s").raw ({ 0xf4, 0x90, 0x80, 0x80, 0, 0, 0, 0 }) },
        { "blob longer than the packet", Bytes {}.text ("/foo").text (",b").u32 (64).u32 (0) },
        { "blob with negative size", Bytes {}.text ("/foo").text (",b").u32 (0xffffffffu).u32 (0) },
        { "blob padding not zero", Bytes {}.text ("/foo").text (",b").u32 (1).raw ({ 7, 1, 0, 0 }) },
        { "bundle marker misspelt", Bytes {}.text ("#bundlX").u32 (0).u32 (1).element (msg) },
        { "bundle time tag cut short", Bytes {}.text ("#bundle").u32 (0) },
        { "bundle element of size zero", bundleHeader().u32 (0) },
        { "bundle element size not a multiple of four", bundleHeader().u32 (6).append (msg) },
        { "bundle element longer than the packet", bundleHeader().u32 ((std::uint32_t) msg.data.size() + 8).append (msg) },
        { "bundle element shorter than its message", bundleHeader().u32 ((std::uint32_t) msg.data.size() - 4).append (msg) },
        { "bundle element of another kind", bundleHeader().element (Bytes {}.text ("xyz")) },
        { "bundle with a malformed element after a good one",
          bundleHeader().element (msg).element (Bytes {}.text ("/foo").text (",i")) },
    };

    // Bundles nested one level too deep are refused; the deepest allowed level is read.
    auto deep = simpleMessage();
    // Wraps the message in maxBundleDepth bundles, the deepest nesting allowed; one more bundle
    // around it makes the refused case.
    for (int level = 0; level < OscPacketReader::maxBundleDepth; ++level)
        deep = bundleHeader().element (deep);
    EXPECT_TRUE (read (deep).has_value());
    cases.push_back ({ "bundles nested too deep", bundleHeader().element (deep) });

    // Every cut of a valid message is refused.
    for (size_t n = 1; n < msg.data.size(); ++n)
    {
        Bytes cut;
        // Every prefix of 1 to 23 bytes of the 24-byte message; the empty datagram is already a
        // case of its own.
        cut.data.assign (msg.data.begin(), msg.data.begin() + (std::ptrdiff_t) n);
        cases.push_back ({ "cut message", cut });
    }

    // The uncut message is accepted, so each refusal below comes from its damage alone.
    ASSERT_TRUE (read (msg).has_value());
    // Well-formed characters of every length, up to the last one there is, are read.
    const auto wide = read (Bytes {}.text ("/foo").text (",s").text ("\x7f\xc2\x80\xef\xbf\xbd\xf0\x9d\x84\x9e\xf4\x8f\xbf\xbf"));
    ASSERT_TRUE (wide.has_value());
    // The decoded text must equal JUCE's reading of the same bytes, so no character is changed or
    // dropped.
    EXPECT_EQ (wide->getMessage()[0].getString(), juce::String (juce::CharPointer_UTF8 ("\x7f\xc2\x80\xef\xbf\xbd\xf0\x9d\x84\x9e\xf4\x8f\xbf\xbf")));
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Refusal must be whole: an accepted prefix or a partly decoded bundle would show up here
        // as a value.
        EXPECT_FALSE (read (c.bytes).has_value());
    }
}
