#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/** The plug-in state chunk: the magic "VC2!" (0x21324356), the 32-bit length n of the text, n bytes
    of single-line UTF-8 XML of the parameter-state tree, and a zero byte (integers little-endian). */
namespace wek::state
{
constexpr juce::uint32 chunkMagic = 0x21324356;

/** [any thread] Replaces the block's contents by the chunk holding the XML. */
void writeChunk (const juce::XmlElement& xml, juce::MemoryBlock& destination);

/** [any thread] The XML of a chunk, or null when the data is too short, has another magic, a zero
    length, text that is not UTF-8 or does not parse. A length past the end is clamped to the data. */
std::unique_ptr<juce::XmlElement> readChunk (const void* data, int sizeInBytes);

/** [message thread] The tree to restore from the chunk's XML, of the state's own tree type: root
    properties and non-parameter children as given; of the "PARAM" children only those naming a
    parameter of the state (of duplicates the last), with values clamped to the parameter's range
    and values that are no finite number replaced by the parameter's current value. Invalid when
    the XML does not make a tree. */
juce::ValueTree buildParameterTree (const juce::XmlElement& xml, const juce::AudioProcessorValueTreeState& state);
} // namespace wek::state
