#!/usr/bin/env python3
"""Merges the per-script WOFF2 subsets of the UI font package into one TrueType file.

Usage: merge_ui_font.py <package tarball> <sha512 hex> <output ttf> <output licence>

The tarball is the one `npm pack @fontsource/iosevka-charon-mono@<version>` writes. Its digest is
checked before anything is read from it, so a changed package never reaches the build silently.
"""

import hashlib
import io
import sys
import tarfile

from fontTools.merge import Merger
from fontTools.ttLib import TTFont

# Weight 700, upright; the scripts the interface shows (Latin, Cyrillic and Greek text, the
# symbols of the readouts).
SUBSETS = ["latin", "latin-ext", "cyrillic", "cyrillic-ext", "greek", "symbols"]
MEMBER = "package/files/iosevka-charon-mono-{}-700-normal.woff2"
LICENCE_MEMBER = "package/LICENSE"
EXPECTED_FAMILY = "Iosevka Charon Mono"


def fail(message):
    sys.stderr.write("merge_ui_font: " + message + "\n")
    sys.exit(1)


def main(argv):
    if len(argv) != 5:
        fail("usage: merge_ui_font.py <tarball> <sha512> <out.ttf> <out-licence.txt>")
    tarball, expected_digest, out_font, out_licence = argv[1:]

    with open(tarball, "rb") as f:
        data = f.read()
    digest = hashlib.sha512(data).hexdigest()
    if digest != expected_digest.lower():
        fail("digest of %s is %s, expected %s" % (tarball, digest, expected_digest))

    ttf_streams = []
    stamps = None
    with tarfile.open(fileobj=io.BytesIO(data), mode="r:gz") as archive:
        for subset in SUBSETS:
            member = archive.extractfile(MEMBER.format(subset))
            if member is None:
                fail("the package has no subset " + subset)
            font = TTFont(io.BytesIO(member.read()))
            font.flavor = None  # WOFF2 to plain sfnt
            if stamps is None:
                stamps = (font["head"].created, font["head"].modified)
            stream = io.BytesIO()
            font.save(stream)
            stream.seek(0)
            ttf_streams.append(stream)
        licence = archive.extractfile(LICENCE_MEMBER)
        if licence is None:
            fail("the package has no licence text")
        licence_text = licence.read()

    merged = Merger().merge(ttf_streams)
    family = merged["name"].getDebugName(1) or ""
    if not family.startswith(EXPECTED_FAMILY):
        fail("unexpected family name " + repr(family))
    if "OS/2" in merged and merged["OS/2"].usWeightClass != 700:
        fail("unexpected weight %d" % merged["OS/2"].usWeightClass)

    # Keep the package's own timestamps (the merge stamps the current time), so that the same
    # package always gives the same bytes.
    merged["head"].created, merged["head"].modified = stamps
    merged.recalcTimestamp = False
    merged.save(out_font)
    with open(out_licence, "wb") as f:
        f.write(licence_text)


if __name__ == "__main__":
    main(sys.argv)
