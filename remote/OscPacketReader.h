#pragma once

#include <juce_osc/juce_osc.h>

#include <cstddef>
#include <optional>

namespace wek::osc
{
/** Decodes one OSC 1.0 datagram (a message or a bundle) into the framework's OSC types.

    The reader is strict and never trusts a length: strings must be terminated, well-formed UTF-8
    (no overlong forms or surrogates) and padded with zeros to four bytes; an address starts with
    '/' and does not end with one; the type tag string must start with ',' and hold only the
    types the framework represents (int32 'i', float32 'f', string 's', blob 'b', colour 'r');
    blob and bundle-element sizes must fit in what is left; every element must use exactly the
    bytes it declares; bundles may nest at most maxBundleDepth levels. Anything else is refused
    as a whole. */
class OscPacketReader
{
public:
    /** Bundles inside bundles deeper than this are refused, which bounds the recursion of both
        the reader and the code that walks a delivered bundle. */
    static constexpr int maxBundleDepth = 8;

    /** [any thread] The decoded packet, or nothing when the datagram is malformed. */
    static std::optional<juce::OSCBundle::Element> read (const void* data, std::size_t size);
};
} // namespace wek::osc
