#!/usr/bin/env python3
"""The licence assembly as the builds drive it: a framework source tree with its own copies of
libraries and its VST3 SDK, an ARA SDK, libraries built outside the package system with the notices
their install prefix carries, a library from a package, and the GPL's text that ends every build's
notices. Whatever is compiled in or linked without a notice must stop the assembly."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources", "assemble_licenses.py")


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return path


class Tree:
    """A scratch folder holding a framework source tree, an ARA SDK and an install prefix."""

    def __init__(self, root):
        self.root = root
        self.modules = os.path.join(root, "JUCE", "modules")
        write(os.path.join(self.modules, "juce_core", "juce_core.h"), "// core\n")
        write(os.path.join(root, "JUCE", "LICENSE.md"), "JUCE is dual licensed: GPLv3 or commercial\n")
        sdk = os.path.join(self.modules, "juce_audio_processors", "format_types", "VST3_SDK")
        write(os.path.join(sdk, "LICENSE.txt"), "Steinberg VST3 SDK licence text\n")
        codecs = os.path.join(self.modules, "juce_audio_formats", "codecs")
        self.flac = write(os.path.join(codecs, "flac", "Flac Licence.txt"), "Copyright Josh Coalson FLAC\n")
        write(os.path.join(codecs, "flac", "all.h"), "// not a licence\n")
        self.ogg = write(os.path.join(codecs, "oggvorbis", "Ogg Vorbis Licence.txt"), "Copyright Xiph.Org Ogg Vorbis\n")
        # zlib and libjpeg keep their terms in their README, libpng in LICENSE.
        self.zlib = write(os.path.join(self.modules, "juce_core", "zip", "zlib", "README"),
                          "Copyright notice: (C) 1995-2004 Jean-loup Gailly and Mark Adler\n")
        write(os.path.join(self.modules, "juce_core", "zip", "zlib", "zlib.h"), "// not a licence\n")
        images = os.path.join(self.modules, "juce_graphics", "image_formats")
        self.png = write(os.path.join(images, "pnglib", "LICENSE"), "PNG Reference Library License version 2\n")
        write(os.path.join(images, "pnglib", "png.h"), "// not a licence\n")
        self.jpeg = write(os.path.join(images, "jpglib", "README"),
                          "LEGAL ISSUES: copyright (C) 1991-1998, Thomas G. Lane\n")
        write(os.path.join(images, "jpglib", "changes to libjpeg for JUCE.txt"), "not a licence either\n")
        self.ara = os.path.join(root, "ARA_SDK")
        write(os.path.join(self.ara, "ARA_API", "LICENSE.txt"), "ARA API Apache License 2.0\n")
        self.ara_library = write(os.path.join(self.ara, "ARA_Library", "LICENSE.txt"), "ARA Library Apache License 2.0\n")
        self.prefix = os.path.join(root, "fftw-mingw")
        self.fftw = write(os.path.join(self.prefix, "lib", "libfftw3f.a"), "!<arch>\n")
        self.fftw_threads = write(os.path.join(self.prefix, "lib", "libfftw3f_threads.a"), "!<arch>\n")
        write(os.path.join(self.prefix, "share", "doc", "fftw3", "COPYING"), "GNU GENERAL PUBLIC LICENSE Version 2\n")
        write(os.path.join(self.prefix, "share", "doc", "fftw3", "copyright"),
              "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
              "Upstream-Name: FFTW\n\nFiles: *\nCopyright: Matteo Frigo, Massachusetts Institute of Technology\n")
        self.lonely = write(os.path.join(self.prefix, "lib", "libquiet.a"), "!<arch>\n")
        self.font = write(os.path.join(root, "OFL.txt"), "SIL OPEN FONT LICENSE\n")
        self.gpl = write(os.path.join(root, "common-licenses", "GPL-3"),
                         "GNU GENERAL PUBLIC LICENSE\nVersion 3, 29 June 2007\nEND OF TERMS AND CONDITIONS\n")
        self.gpl2 = write(os.path.join(root, "common-licenses", "GPL-2"),
                          "GNU GENERAL PUBLIC LICENSE\nVersion 2, June 1991\n")

    def run(self, libraries, *extra):
        listing = write(os.path.join(self.root, "libraries.txt"), "\n".join(libraries) + "\n")
        output = os.path.join(self.root, "licenses.md")
        if os.path.exists(output):
            os.remove(output)
        result = subprocess.run([sys.executable, SCRIPT, output, "--framework", self.modules, "--libraries", listing,
                                 "--font-licence", self.font, "--gpl", self.gpl, *extra],
                                capture_output=True, text=True)
        text = ""
        if os.path.exists(output):
            with open(output, encoding="utf-8") as f:
                text = f.read()
        return result.returncode, text, result.stderr


class AssembleLicences(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.tree = Tree(self.scratch.name)

    def tearDown(self):
        self.scratch.cleanup()

    def test_cross_build_gets_every_notice_of_what_it_compiles_and_links(self):
        code, text, err = self.tree.run([self.tree.fftw, self.tree.fftw_threads], "--framework-copies")
        self.assertEqual(code, 0, err)
        self.assertNotIn(self.tree.root, text, "no folder of the machine that built it reaches the notices")
        for expected in ("## JUCE (application framework)", "GPLv3 or commercial",
                         "## Steinberg VST3 SDK", "Steinberg VST3 SDK licence text",
                         "## FLAC (the framework's own copy)", "Josh Coalson",
                         "## Ogg Vorbis", "Xiph.Org Ogg Vorbis",
                         "## zlib (the framework's own copy)", "Jean-loup Gailly and Mark Adler",
                         "## libpng (the framework's own copy)", "PNG Reference Library License version 2",
                         "## IJG libjpeg (the framework's own copy)", "Thomas G. Lane",
                         "based in part on the work of the Independent JPEG Group",
                         "## FFTW", "Linked as libfftw3f.a, libfftw3f_threads.a",
                         "notice from the install folder's share/doc/fftw3.",
                         "GNU GENERAL PUBLIC LICENSE Version 2", "Matteo Frigo",
                         "## Iosevka Charon Mono"):
            self.assertIn(expected, text)
        self.assertNotIn("not a licence", text)
        self.assertEqual(text.count("## FFTW"), 1, "libraries with one notice share one section")
        self.assertNotIn("ARA", text, "no ARA notice in a build without the ARA SDK")

    def test_ara_build_lists_the_ara_sdk(self):
        code, text, err = self.tree.run([], "--ara-sdk", self.tree.ara)
        self.assertEqual(code, 0, err)
        self.assertIn("## ARA SDK", text)
        self.assertIn("ARA API Apache License 2.0", text)
        self.assertIn("ARA Library Apache License 2.0", text)
        for copy in ("## FLAC", "## zlib", "## libpng", "## IJG libjpeg"):
            self.assertNotIn(copy, text, "the framework's copies are listed only where the framework compiles them")
        self.assertNotIn(self.tree.root, text, "no folder of the machine that built it reaches the notices")

    def test_every_build_ends_with_the_gpl_text(self):
        for name, extra in (("system framework", []), ("framework source tree", ["--framework-copies"]),
                            ("ARA SDK", ["--ara-sdk", self.tree.ara])):
            with self.subTest(name):
                code, text, err = self.tree.run([], *extra)
                self.assertEqual(code, 0, err)
                last = text[text.rindex("\n## "):]
                self.assertIn("## GNU General Public License version 3", last)
                self.assertIn("Version 3, 29 June 2007", last)
                self.assertIn("END OF TERMS AND CONDITIONS", last)

    def test_anything_compiled_in_or_linked_without_a_notice_stops_the_assembly(self):
        copies = lambda tree: ["--framework-copies"]
        # (case, notice file taken away, libraries linked, options, what the error names)
        cases = [
            ("unpackaged library", None, ["lonely"], lambda tree: [], "libquiet.a"),
            ("ARA library", "ara_library", [], lambda tree: ["--ara-sdk", tree.ara], "ARA_Library"),
            ("FLAC copy", "flac", [], copies, "flac"),
            ("zlib copy", "zlib", [], copies, "zlib"),
            ("libpng copy", "png", [], copies, "pnglib"),
            ("libjpeg copy", "jpeg", [], copies, "jpglib"),
            ("no GPL text", "gpl", [], lambda tree: [], "GPL version 3"),
            ("GPL text of another version", None, [], lambda tree: ["--gpl", tree.gpl2], "GPL version 3"),
        ]
        for name, removed, libraries, options, named in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                tree = Tree(root)
                if removed:
                    os.remove(getattr(tree, removed))
                code, text, err = tree.run([getattr(tree, lib) for lib in libraries], *options(tree))
                self.assertNotEqual(code, 0)
                self.assertIn(named, err)
                self.assertEqual(text, "", "no partial notices are left behind")

    def test_vst3_sdk_without_licence_stops_the_assembly(self):
        os.remove(os.path.join(self.tree.modules, "juce_audio_processors", "format_types", "VST3_SDK", "LICENSE.txt"))
        code, _, err = self.tree.run([])
        self.assertNotEqual(code, 0)
        self.assertIn("VST3", err)

    def test_packaged_library_gets_its_package_copyright(self):
        found = [p for p in ("/usr/lib/x86_64-linux-gnu/libz.so", "/lib/x86_64-linux-gnu/libz.so.1") if os.path.exists(p)]
        if not found:
            self.skipTest("no zlib on this machine")
        code, text, err = self.tree.run(found[:1])
        self.assertEqual(code, 0, err)
        self.assertIn("## zlib", text)
        self.assertIn("from the package zlib1g", text)


if __name__ == "__main__":
    unittest.main()
