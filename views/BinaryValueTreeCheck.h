#pragma once

#include <cstddef>

namespace wek::views
{
/** [any thread] Whether bytes hold exactly one value tree in the framework's binary format
    (juce::ValueTree::writeToStream) whose every count and size fits within the bytes, nested no
    deeper than maxDepth levels below the root, with no array values, no node with more than 64
    properties and none with two properties of one name (the framework's writer never writes
    one). Trailing bytes after the tree are allowed, as the framework's reader allows them.

    juce::ValueTree::readFromData trusts the counts it reads (it reserves room for a child count
    and allocates a binary value's stated size before reading it), so bytes from outside are
    checked with this first; a tree that passes is read without allocating more than a small
    multiple of its size. Reads nothing outside the bytes; allocates only the names it compares. */
bool isWellFormedBinaryValueTree (const void* data, std::size_t size, int maxDepth);
} // namespace wek::views
