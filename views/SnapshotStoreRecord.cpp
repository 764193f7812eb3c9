// The snapshot record: reading and writing one slot in its little-endian binary form.

#include "views/SnapshotStore.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace wek::spec
{
namespace
{
bool isValidGainDb (float gain) { return std::isfinite (gain) && std::abs (gain) <= SnapshotStore::maximumGainDb; }

bool isValidSampleRate (double rate) { return std::isfinite (rate) && rate > 0.0; }

/** Bytes left in a stream of known length, or -1 when its length is unknown. */
std::int64_t bytesLeft (juce::InputStream& stream)
{
    const auto total = stream.getTotalLength();
    // A negative total means an unknown length, which every reader here refuses.
    if (total < 0)
        return -1;
    return total - stream.getPosition();
}

/** Reads a counted curve of `expected` finite floats; checks the count and the bytes left before
    allocating anything. */
bool readCurve (juce::InputStream& stream, int expected, std::vector<float>& curve)
{
    if (bytesLeft (stream) < 4)
        return false;
    const auto count = stream.readInt();
    // Requiring the expected count bounds the allocation by the FFT size, whatever count the
    // stream holds.
    if (count < 0 || count != expected || bytesLeft (stream) < 4 * (std::int64_t) count)
        return false;

    std::vector<float> values ((size_t) count);
    const auto bytes = (int) (4 * (size_t) count);
    // An empty curve reads nothing; the bytes land in the floats as stored, little-endian.
    if (count > 0 && stream.read (values.data(), bytes) != bytes)
        return false;

    for (auto& value : values)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &value, 4);
        // Converts each stored little-endian word to host order, a no-op on little-endian hosts.
        bits = juce::ByteOrder::swapIfBigEndian (bits);
        std::memcpy (&value, &bits, 4);
        if (! std::isfinite (value))
            return false;
    }
    // curve is assigned only after every value passed, so a failure leaves it as it was.
    curve = std::move (values);
    return true;
}

/** Writes a counted curve as one block of little-endian bytes; false for a non-finite value. */
bool writeCurve (juce::OutputStream& stream, const std::vector<float>& curve)
{
    // Keeps 4 * size within int32 for both the count and the byte length.
    if (curve.size() > (size_t) std::numeric_limits<std::int32_t>::max() / 4)
        return false;

    juce::MemoryBlock bytes (curve.size() * 4);
    auto* out = static_cast<char*> (bytes.getData());
    for (const auto value : curve)
    {
        // A non-finite value fails before anything of this curve reaches the stream.
        if (! std::isfinite (value))
            return false;
        std::uint32_t bits;
        std::memcpy (&bits, &value, 4);
        bits = juce::ByteOrder::swapIfBigEndian (bits);
        std::memcpy (out, &bits, 4);
        out += 4;
    }

    // An empty curve writes only its count of 0.
    return stream.writeInt ((int) curve.size()) && (curve.empty() || stream.write (bytes.getData(), bytes.getSize()));
}
} // namespace

bool SnapshotStore::isValidFftSize (std::int64_t fftSize) noexcept
{
    // A power of two has one set bit, so x & (x - 1) is 0: 1024 & 1023 = 0, but 1536 & 1535 =
    // 1024.
    return fftSize >= 512 && fftSize <= 16384 && (fftSize & (fftSize - 1)) == 0;
}

std::int64_t SnapshotStore::recordLength (int fftSize, bool twoCurves) noexcept
{
    const auto curveBytes = 4 * (std::int64_t) curveLength (fftSize);
    // Header, count A, A's values, count B, B's values: FFT size 512 gives 22 + 4 + 1028 + 4 =
    // 1058 bytes with one curve and 2086 with two.
    return recordHeaderSize + 4 + curveBytes + 4 + (twoCurves ? curveBytes : 0);
}

bool SnapshotStore::readSnapshot (std::uint64_t index, juce::InputStream& stream)
{
    synchroniseState();
    if (index >= snapshots.size())
        return false;

    // The remaining length must be known, since it is compared with the exact record length below.
    const auto available = bytesLeft (stream);
    if (available < recordHeaderSize)
        return false;

    SpectrumSnapshot fresh;
    fresh.fftSize = stream.readInt();
    fresh.sampleRate = stream.readDouble();
    const auto secondCurveByte = (std::uint8_t) stream.readByte();
    fresh.colour = (std::uint32_t) stream.readInt();
    const auto visibleByte = (std::uint8_t) stream.readByte();
    fresh.gainDb = stream.readFloat();

    // All 22 header bytes (int32, double, byte, uint32, byte, float) are read before any check, as
    // the length check above already covers them.
    if (secondCurveByte > 1 || visibleByte > 1 || ! isValidFftSize (fresh.fftSize) || ! isValidGainDb (fresh.gainDb)
        || ! isValidSampleRate (fresh.sampleRate))
        return false;
    fresh.hasSecondCurve = secondCurveByte == 1;
    fresh.visible = visibleByte == 1;

    // The header fixes the whole length: refuse a mismatch before reading any curve.
    if (available != recordLength (fresh.fftSize, fresh.hasSecondCurve))
        return false;

    const auto expected = curveLength (fresh.fftSize);
    // Curve B's expected count is 0 without a second curve.
    if (! readCurve (stream, expected, fresh.curveA) || ! readCurve (stream, fresh.hasSecondCurve ? expected : 0, fresh.curveB))
        return false;
    if (stream.getPosition() != stream.getTotalLength())
        return false;

    fresh.hasData = true;
    // Only the name survives from the old slot, and the slot is replaced only after every check,
    // so a failure leaves it as it was.
    fresh.name = std::move (snapshots[(size_t) index].name);
    snapshots[(size_t) index] = std::move (fresh);
    persistState();
    return true;
}

bool SnapshotStore::writeSnapshot (std::uint64_t index, juce::OutputStream& stream) const
{
    if (index >= snapshots.size())
        return false;

    const auto& slot = snapshots[(size_t) index];
    if (! slot.hasData || ! isValidFftSize (slot.fftSize) || ! isValidSampleRate (slot.sampleRate)
        || ! isValidGainDb (slot.gainDb))
        return false;

    const auto expected = (size_t) curveLength (slot.fftSize);
    if (slot.curveA.size() != expected || slot.curveB.size() != (slot.hasSecondCurve ? expected : 0))
        return false;

    // The writes stop at the first failure; colour goes out as its raw 32-bit pattern through int.
    return stream.writeInt (slot.fftSize) && stream.writeDouble (slot.sampleRate)
        && stream.writeByte (slot.hasSecondCurve ? 1 : 0) && stream.writeInt ((int) slot.colour)
        && stream.writeByte (slot.visible ? 1 : 0) && stream.writeFloat (slot.gainDb) && writeCurve (stream, slot.curveA)
        && writeCurve (stream, slot.curveB);
}
} // namespace wek::spec
