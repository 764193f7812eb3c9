/*
 * Compares two source choices field by field. Texts are compared by their stored UTF-8 bytes,
 * counts and flags exactly, and the five timing and gain numbers through the engines' approximate
 * equality.
 */
#include "offline/SourceChoice.h"

#include "engines/ApproximatelyEqual.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace wek::offline
{
namespace
{
bool sameBytes (const juce::String& a, const juce::String& b) noexcept
{
    // juce::String keeps UTF-8, so comparing the raw bytes compares the texts as stored, without
    // any locale or normalisation.
    return std::strcmp (a.toRawUTF8(), b.toRawUTF8()) == 0;
}
} // namespace

bool SourceChoice::nearlyEqual (double a, double b) noexcept
{
    return wek::dsp::approximatelyEqual (a, b);
}

bool SourceChoice::operator== (const SourceChoice& other) const noexcept
{
    // The fingerprint is compared even when neither choice sets matchByFingerprint. Two choices
    // that differ only in that field are therefore unequal.
    return sameBytes (itemKey, other.itemKey)
        && sameBytes (takeId, other.takeId)
        && occurrence == other.occurrence
        && sameBytes (persistentId, other.persistentId)
        && sameBytes (filePath, other.filePath)
        && nearlyEqual (start, other.start)
        && nearlyEqual (length, other.length)
        && nearlyEqual (sourceOffset, other.sourceOffset)
        && nearlyEqual (rate, other.rate)
        && nearlyEqual (gain, other.gain)
        && hostTake == other.hostTake
        && usable == other.usable
        && fingerprint == other.fingerprint
        && matchByFingerprint == other.matchByFingerprint;
}
} // namespace wek::offline
