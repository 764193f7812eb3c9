#!/usr/bin/env python3
"""Assembles the licence notices of what the plug-in links into one markdown document.

usage: assemble_licenses.py OUTPUT [--strict] --framework DIR --libraries FILE --font-licence FILE
                            --notice TITLE=FILE [--notice TITLE=FILE ...]

--framework   the framework's module folder the build compiles (its package's copyright file is
              the framework's notice; the stanzas of the VST3 SDK it carries get their own section)
--libraries   a file listing, one a line, the library files on the plug-in's link line
--font-licence the UI font's licence text as its package ships it
--notice      further notices kept in the source tree (title and text file)

Each library file is traced to the Debian package that installed it (dpkg -S) and that package's
copyright file (/usr/share/doc/<package>/copyright) becomes its section; libraries built from one
source package share a section. With --strict a library no package claims stops the build: a
notice must not be left out silently.
"""
import argparse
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
    parser.add_argument("--strict", action="store_true",
                        help="stop when a library cannot be traced to a package (native builds)")
    args = parser.parse_args()

    out = ["# WEK: licences of the components it contains", "",
           "WEK is built on the components below. Each section gives the component's copyright and "
           "licence terms as the distribution that supplied it to this build ships them.", ""]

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
            sys.exit("cannot find the framework's licence for " + args.framework)
        with open(licence, encoding="utf-8", errors="replace") as f:
            out += ["## JUCE (application framework)", "", fenced(f.read())]

    with open(args.libraries, encoding="utf-8") as f:
        libraries = [line.strip() for line in f if line.strip()]

    # Libraries built from one source package share its notice.
    by_source = {}
    for library in libraries:
        package = owning_package(library)
        if package is None:
            if args.strict:
                sys.exit("no installed package provides %s; its notice cannot be assembled" % library)
            # A cross-build links libraries built outside the package system: name them, so that
            # the gap is visible in the document and in the build log.
            print("warning: no package provides %s" % library, file=sys.stderr)
            out += ["## %s" % os.path.basename(library), "",
                    "Linked into this build from outside the distribution; its licence is the one "
                    "its own source distribution gives.", ""]
            continue
        source = package_field(package, "source:Package") or package
        by_source.setdefault(source, (package, []))[1].append(os.path.basename(library))

    for source, (package, names) in by_source.items():
        text = copyright_file(package)
        out += ["## %s" % upstream_name(text, source), "",
                "Linked as %s, from the package %s %s." % (", ".join(names), package,
                                                          package_field(package, "Version")),
                "", fenced(text)]

    with open(args.font_licence, encoding="utf-8", errors="replace") as f:
        out += ["## Iosevka Charon Mono (the interface font)", "",
                "Embedded in the plug-in; SIL Open Font License 1.1 as the font's package ships it.", "",
                fenced(f.read())]

    for notice in args.notice:
        title, _, path = notice.partition("=")
        with open(path, encoding="utf-8") as f:
            out += ["## " + title, "", fenced(f.read())]

    with open(args.output + ".tmp", "w", encoding="utf-8") as f:
        f.write("\n".join(out))
    os.replace(args.output + ".tmp", args.output)


if __name__ == "__main__":
    main()
