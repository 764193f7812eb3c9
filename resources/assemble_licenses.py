#!/usr/bin/env python3
"""Assembles the licence notices of what the plug-in links into one markdown document.

usage: assemble_licenses.py OUTPUT --framework DIR --libraries FILE --font-licence FILE --gpl FILE
                            [--framework-copies] [--ara-sdk DIR]
                            --notice TITLE=FILE [--notice TITLE=FILE ...]

--framework   the framework's module folder the build compiles (its package's copyright file is
              the framework's notice, and the stanzas of the VST3 SDK it carries get their own
              section; a framework source tree gives its own licence and its VST3 SDK's)
--framework-copies  the framework compiles its own copies of FLAC, Ogg Vorbis, zlib, libpng and
              IJG libjpeg: the licence files in the framework's folders of those copies become sections
--ara-sdk     the ARA SDK folder the build compiles its library from: the licences of its API and
              library parts become a section
--libraries   a file listing, one a line, the library files on the plug-in's link line
--font-licence the UI font's licence text as its package ships it
--notice      further notices kept in the source tree (title and text file)
--gpl         the text of the GNU GPL version 3, under which the plug-in as a whole is distributed:
              the last section

Each library file is traced to the Debian package that installed it (dpkg -S) and that package's
copyright file (/usr/share/doc/<package>/copyright) becomes its section; libraries built from one
source package share a section. A library built outside the package system carries its notice in
its install prefix: PREFIX/share/doc/NAME/ beside PREFIX/lib/, where the library's name (without
"lib" and its extensions) begins with NAME. Whatever is linked and has no notice stops the build:
a notice must never be left out silently.
"""
import argparse
import glob
import os
import subprocess
import sys


def run(*args):
    return subprocess.run(args, check=True, capture_output=True, text=True).stdout


def owning_package(path):
    real = os.path.realpath(path)
    # The runtime package that holds the shared object itself, not the -dev package of its link.
    # With a merged /usr, dpkg may know a file under /lib that the linker found under /usr/lib.
    candidates = [real]
    if real.startswith("/usr/"):
        candidates.append(real[len("/usr"):])
    candidates.append(path)
    for candidate in candidates:
        try:
            line = run("dpkg-query", "-S", candidate).splitlines()[0]
        except (subprocess.CalledProcessError, FileNotFoundError, IndexError):
            continue
        return line.split(":")[0].split(",")[0].strip()
    return None


def package_field(package, field):
    try:
        return run("dpkg-query", "-W", "-f=${" + field + "}", package).strip()
    except subprocess.CalledProcessError:
        return ""


def copyright_file(package):
    path = os.path.join("/usr/share/doc", package, "copyright")
    if not os.path.isfile(path):
        sys.exit("no copyright file for package %s (%s)" % (package, path))
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def paragraphs(text):
    """The paragraphs of a machine-readable copyright file, as lists of lines."""
    result, current = [], []
    for line in text.splitlines():
        if line.strip() == "":
            if current:
                result.append(current)
            current = []
        else:
            current.append(line)
    if current:
        result.append(current)
    return result


def field(paragraph, name):
    for index, line in enumerate(paragraph):
        if line.lower().startswith(name.lower() + ":"):
            value = [line.split(":", 1)[1].strip()]
            for more in paragraph[index + 1:]:
                if not more.startswith((" ", "\t")):
                    break
                value.append(more.strip())
            return " ".join(v for v in value if v)
    return ""


def upstream_name(text, fallback):
    first = paragraphs(text)[0] if paragraphs(text) else []
    return field(first, "Upstream-Name") or fallback


def fenced(text):
    fence = "```"
    while fence in text:
        fence += "`"
    return fence + "text\n" + text.rstrip("\n") + "\n" + fence + "\n"


def fail(message):
    sys.exit("assemble_licenses: " + message)


def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def licence_files(folder, patterns=("LICENSE*", "LICENCE*", "COPYING*", "COPYRIGHT*", "*Licence*.txt",
                                     "*License*.txt", "copyright")):
    """The licence files directly inside a folder, sorted, each once."""
    found = set()
    for pattern in patterns:
        found.update(p for p in glob.glob(os.path.join(glob.escape(folder), pattern)) if os.path.isfile(p))
    return sorted(found)


def files_section(title, intro, paths):
    """A section of licence files, each named by its path below the folder they share."""
    root = os.path.commonpath([os.path.dirname(p) for p in paths]) if paths else ""
    out = ["## " + title, "", intro, ""]
    for path in paths:
        out += ["From %s:" % os.path.relpath(path, root), "", fenced(read(path))]
    return out


def prefix_notices(library):
    """The licence files an unpackaged library's install prefix holds for it, or []."""
    prefix = os.path.dirname(os.path.dirname(os.path.abspath(library)))
    stem = os.path.basename(library)
    if stem.startswith("lib"):
        stem = stem[3:]
    stem = stem.split(".")[0]
    best = None
    for folder in glob.glob(os.path.join(glob.escape(prefix), "share", "doc", "*")):
        name = os.path.basename(folder)
        if os.path.isdir(folder) and stem.startswith(name) and (best is None or len(name) > len(os.path.basename(best))):
            best = folder
    return (best, licence_files(best)) if best else (None, [])


def below_prefix(folder):
    """A notice folder PREFIX/share/doc/NAME as share/doc/NAME."""
    return "/".join(os.path.normpath(folder).split(os.sep)[-3:])


def upstream_title(folder, paths):
    """A section title for an unpackaged library: the Upstream-Name of a machine-readable
    copyright file among its notices, else its notice folder's name in capitals."""
    for path in paths:
        if os.path.basename(path) == "copyright":
            name = upstream_name(read(path), "")
            if name:
                return name
    return os.path.basename(folder).upper()


# What a framework source tree compiles from its own copies unless the build links system ones
# (Debian's framework has these copies removed and links the system's, which the link line shows):
# the section title, the copy's folder below the modules, the files that hold its licence, and
# what the section says of it.
_LICENCE_TEXTS = ("*Licence*.txt", "*License*.txt", "LICENSE*", "COPYING*")
FRAMEWORK_COPIES = (
    ("FLAC (the framework's own copy)", ("juce_audio_formats", "codecs", "flac"), _LICENCE_TEXTS,
     "Compiled into the plug-in from the framework's codec folder."),
    ("Ogg Vorbis (the framework's own copy of libogg and libvorbis)", ("juce_audio_formats", "codecs", "oggvorbis"),
     _LICENCE_TEXTS, "Compiled into the plug-in from the framework's codec folder."),
    # zlib and libjpeg state their terms in their README ("Copyright notice", "LEGAL ISSUES").
    ("zlib (the framework's own copy)", ("juce_core", "zip", "zlib"), ("README",),
     "Compiled into the plug-in from the framework's zip folder; the terms are the README's copyright notice."),
    ("libpng (the framework's own copy)", ("juce_graphics", "image_formats", "pnglib"), ("LICENSE*",),
     "Compiled into the plug-in from the framework's image format folder."),
    ("IJG libjpeg (the framework's own copy)", ("juce_graphics", "image_formats", "jpglib"), ("README",),
     "This software is based in part on the work of the Independent JPEG Group. Compiled into the plug-in "
     "from the framework's image format folder; the terms are the README's LEGAL ISSUES."),
)


def framework_copy_sections(framework):
    """The libraries the framework compiles from its own copies: one section each, from their licence files."""
    out = []
    for title, parts, patterns, intro in FRAMEWORK_COPIES:
        folder = os.path.join(framework, *parts)
        paths = licence_files(folder, patterns)
        if not paths:
            fail("the framework's %s copy is compiled in but has no licence file under %s" % (parts[-1], folder))
        out += files_section(title, intro, paths)
    return out


def gpl_section(path):
    """The GNU GPL version 3, whose terms cover the plug-in as a whole."""
    if not os.path.isfile(path):
        fail("no text of the GNU GPL version 3 at %s" % path)
    text = read(path)
    if "GNU GENERAL PUBLIC LICENSE" not in text or "Version 3," not in text:
        fail("%s is not the text of the GNU GPL version 3" % path)
    return ["## GNU General Public License version 3", "",
            "WEK as a whole is distributed under these terms.", "", fenced(text)]


def framework_vst3_section(framework):
    """The VST3 SDK a framework source tree carries: its licence files, top folder first."""
    sdk = os.path.join(framework, "juce_audio_processors", "format_types", "VST3_SDK")
    paths = licence_files(sdk, ("LICENSE*",))
    for part in ("base", "pluginterfaces", "public.sdk"):
        paths += licence_files(os.path.join(sdk, part), ("LICENSE*",))
    if not paths:
        fail("no licence file for the VST3 SDK under " + sdk)
    return files_section("Steinberg VST3 SDK (carried inside the framework)",
                         "The plug-in's VST3 interface comes from the SDK files the framework carries.", paths)


def ara_sdk_section(sdk):
    """The ARA SDK parts the plug-in compiles (its API headers and its library code)."""
    paths = []
    for part in ("ARA_API", "ARA_Library"):
        found = licence_files(os.path.join(sdk, part), ("LICENSE*", "LICENCE*", "COPYING*"))
        if not found:
            fail("the ARA SDK's %s part is compiled in but has no licence file under %s"
                 % (part, os.path.join(sdk, part)))
        paths += found
    return files_section("ARA SDK (Audio Random Access)",
                         "The plug-in compiles the ARA SDK's API and library parts.", paths)


def vst3_section(text):
    """The stanzas of the framework's copyright file about the VST3 SDK, with the licence texts
    they name."""
    paras = paragraphs(text)
    chosen, licences = [], []
    for p in paras:
        files = field(p, "Files")
        if "VST3_SDK" in files:
            chosen.append(p)
            licence = field(p, "License").split()[0] if field(p, "License") else ""
            if licence and licence not in licences:
                licences.append(licence)
    for p in paras:
        if not field(p, "Files") and field(p, "License") and field(p, "License").split()[0] in licences \
                and p[0].lower().startswith("license:"):
            chosen.append(p)
    return "\n\n".join("\n".join(p) for p in chosen)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("output")
    parser.add_argument("--framework", required=True)
    parser.add_argument("--libraries", required=True)
    parser.add_argument("--font-licence", required=True)
    parser.add_argument("--notice", action="append", default=[])
    parser.add_argument("--gpl", required=True)
    parser.add_argument("--framework-copies", action="store_true")
    parser.add_argument("--ara-sdk")
    args = parser.parse_args()

    out = ["# WEK: licences of the components it contains", "",
           "WEK is built on the components below. Each section gives the component's copyright and "
           "licence terms as the distribution that supplied it to this build ships them. WEK as a whole "
           "is covered by the GNU General Public License version 3, whose text is the last section.", ""]

    framework_package = owning_package(os.path.join(args.framework, "juce_core", "juce_core.h"))
    if framework_package:
        text = copyright_file(framework_package)
        version = package_field(framework_package, "Version")
        out += ["## %s (application framework)" % upstream_name(text, "JUCE"), "",
                "From the package %s %s." % (framework_package, version), "", fenced(text)]
        vst3 = vst3_section(text)
        if vst3:
            out += ["## Steinberg VST3 SDK (carried inside the framework)", "",
                    "The plug-in's VST3 interface comes from the SDK files the framework carries:", "",
                    fenced(vst3)]
    else:
        licence = os.path.join(os.path.dirname(os.path.abspath(args.framework)), "LICENSE.md")
        if not os.path.isfile(licence):
            fail("cannot find the framework's licence for " + args.framework)
        out += ["## JUCE (application framework)", "", fenced(read(licence))]
        out += framework_vst3_section(args.framework)

    if args.framework_copies:
        out += framework_copy_sections(args.framework)
    if args.ara_sdk:
        out += ara_sdk_section(args.ara_sdk)

    with open(args.libraries, encoding="utf-8") as f:
        libraries = [line.strip() for line in f if line.strip()]

    # Libraries built from one source package share its notice.
    by_source = {}
    unpackaged = {}
    for library in libraries:
        package = owning_package(library)
        if package is None:
            # Built outside the package system (a cross-build's libraries): its install prefix
            # must carry its notice.
            folder, paths = prefix_notices(library)
            if not paths:
                fail("no installed package provides %s and its prefix has no notice for it "
                     "(expected licence files in PREFIX/share/doc/NAME/)" % library)
            unpackaged.setdefault(folder, ([], paths))[0].append(os.path.basename(library))
            continue
        source = package_field(package, "source:Package") or package
        by_source.setdefault(source, (package, []))[1].append(os.path.basename(library))

    for source, (package, names) in by_source.items():
        text = copyright_file(package)
        out += ["## %s" % upstream_name(text, source), "",
                "Linked as %s, from the package %s %s." % (", ".join(names), package,
                                                          package_field(package, "Version")),
                "", fenced(text)]

    # The notice's folder is named below the install prefix: the builder's own folders stay out of
    # the binary (and two builds from different folders give the same notices).
    for folder, (names, paths) in unpackaged.items():
        out += files_section(upstream_title(folder, paths),
                             "Linked as %s, built from source outside the distribution; notice from the "
                             "install folder's %s." % (", ".join(names), below_prefix(folder)), paths)

    with open(args.font_licence, encoding="utf-8", errors="replace") as f:
        out += ["## Iosevka Charon Mono (the interface font)", "",
                "Embedded in the plug-in; SIL Open Font License 1.1 as the font's package ships it.", "",
                fenced(f.read())]

    for notice in args.notice:
        title, _, path = notice.partition("=")
        with open(path, encoding="utf-8") as f:
            out += ["## " + title, "", fenced(f.read())]

    out += gpl_section(args.gpl)

    with open(args.output + ".tmp", "w", encoding="utf-8") as f:
        f.write("\n".join(out))
    os.replace(args.output + ".tmp", args.output)


if __name__ == "__main__":
    main()
