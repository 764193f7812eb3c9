/*
 * Checks that LicencesFile::write puts the given bytes into a fixed subfolder and file under a
 * base folder. The subfolder is forced to mode 0700, the file is left read-only and later writes
 * replace it whole. A symlinked subfolder or a missing base is refused, returning juce::File(). A
 * symlink at the file's place is replaced without touching its target. show() must write the
 * embedded notices under XDG_CACHE_HOME rather than the shared temp folder, open them, and report
 * an opener that fails to start.
 */
#include "editor/LicencesFile.h"

#include "AboutTestSupport.h"
#include "ui/SimulatedUiEnvironment.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
using wek::ui::LicencesFile;

// lstat reports a link's own mode rather than its target's. If the call fails, the test fails with
// the path and the zeroed mode is returned.
mode_t modeOf (const juce::File& f)
{
    struct stat info {};
    EXPECT_EQ (::lstat (f.getFullPathName().toRawUTF8(), &info), 0) << f.getFullPathName();
    return info.st_mode;
}

// The length comes from strlen, so the terminating NUL is never written.
juce::File writeText (const juce::File& base, const char* text)
{
    return LicencesFile::write (base, text, std::strlen (text));
}

TEST (LicencesFile, LandsReadOnlyInAPrivateFolderAndIsReplacedWhole)
{
    wek::test::ScratchFolder scratch;
    const auto file = writeText (scratch.folder, "first");
    ASSERT_EQ (file, scratch.folder.getChildFile ("dorvane-wek/licenses.md"));
    EXPECT_EQ (file.loadFileAsString(), "first");
    // Masking with 0777 keeps only the permission bits, which must allow the owner alone.
    EXPECT_EQ (modeOf (file.getParentDirectory()) & 0777, 0700u);
    EXPECT_TRUE (S_ISREG (modeOf (file)));
    // All three write bits must be clear.
    EXPECT_EQ (modeOf (file) & 0222, 0u) << "read-only";

    // The second write succeeds although the first left the file read-only, and leaves nothing
    // else behind.
    const auto again = writeText (scratch.folder, "second, longer");
    EXPECT_EQ (again, file);
    EXPECT_EQ (file.loadFileAsString(), "second, longer");
    // Exactly one child means the replacement left no temporary or extra file behind.
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

TEST (LicencesFile, MakesAnExistingFolderPrivateAgain)
{
    wek::test::ScratchFolder scratch;
    const auto folder = scratch.folder.getChildFile ("dorvane-wek");
    ASSERT_TRUE (folder.createDirectory());
    // The folder starts open to others, so the check below proves that write narrows it back to
    // 0700.
    ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), 0755), 0);
    ASSERT_NE (writeText (scratch.folder, "x"), juce::File());
    EXPECT_EQ (modeOf (folder) & 0777, 0700u);
}

TEST (LicencesFile, NeverWritesThroughAPlantedLink)
{
    wek::test::ScratchFolder scratch;
    const auto decoy = scratch.folder.getChildFile ("decoy");
    ASSERT_TRUE (decoy.createDirectory());

    // A link in place of the folder: refused.
    const auto base = scratch.folder.getChildFile ("base");
    ASSERT_TRUE (base.createDirectory());
    ASSERT_TRUE (decoy.createSymbolicLink (base.getChildFile ("dorvane-wek"), false));
    // An empty juce::File marks the refusal, and the empty decoy shows nothing went through the
    // link.
    EXPECT_EQ (writeText (base, "x"), juce::File());
    EXPECT_EQ (decoy.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0);
    EXPECT_TRUE (base.getChildFile ("dorvane-wek").isSymbolicLink());

    // A link in place of the file: replaced by the file, its target untouched.
    const auto other = scratch.folder.getChildFile ("other");
    ASSERT_TRUE (other.createDirectory());
    const auto target = decoy.getChildFile ("target.txt");
    ASSERT_TRUE (target.replaceWithText ("keep me"));
    ASSERT_TRUE (other.getChildFile ("dorvane-wek").createDirectory());
    ASSERT_TRUE (target.createSymbolicLink (other.getChildFile ("dorvane-wek/licenses.md"), false));
    // The link at the file's place points into the decoy; the write must swap the link for a real
    // file and leave the target's text as it was.
    const auto file = writeText (other, "notices");
    ASSERT_NE (file, juce::File());
    EXPECT_FALSE (file.isSymbolicLink());
    EXPECT_EQ (file.loadFileAsString(), "notices");
    EXPECT_EQ (target.loadFileAsString(), "keep me");

    // A base folder that does not exist: nothing written.
    EXPECT_EQ (writeText (scratch.folder.getChildFile ("missing"), "x"), juce::File());
}

TEST (LicencesFile, ShowWritesTheNoticesToTheUserFolderAndOpensThem)
{
    wek::test::ScratchFolder scratch;
    const auto cache = scratch.folder.getChildFile ("cache");
    const auto sharedTemp = scratch.folder.getChildFile ("tmp");
    ASSERT_TRUE (sharedTemp.createDirectory());
    wek::test::ScopedEnvironmentVariable cacheHome ("XDG_CACHE_HOME", cache.getFullPathName());
    wek::test::ScopedEnvironmentVariable tmpDir ("TMPDIR", sharedTemp.getFullPathName());

    // Another user's link at the predictable shared path.
    const auto decoy = scratch.folder.getChildFile ("decoy");
    ASSERT_TRUE (decoy.createDirectory());
    // TMPDIR above makes the temp directory the scratch tmp folder, and the assert confirms that
    // before the link is planted there.
    const auto planted = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("dorvane-wek");
    ASSERT_EQ (planted, sharedTemp.getChildFile ("dorvane-wek"));
    ASSERT_TRUE (decoy.createSymbolicLink (planted, false));

    wek::ui::SimulatedUiEnvironment environment;
    ASSERT_TRUE (LicencesFile::show());

    const auto file = cache.getChildFile ("dorvane-wek/licenses.md");
    ASSERT_EQ (environment.openedFiles().size(), 1u);
    EXPECT_EQ (environment.openedFiles()[0], file);

    juce::MemoryBlock written;
    ASSERT_TRUE (file.loadFileAsData (written));
    // The written bytes must equal the embedded resource exactly, with nothing added or converted.
    EXPECT_EQ (written, juce::MemoryBlock (BinaryData::licenses_md, static_cast<size_t> (BinaryData::licenses_mdSize)));
    const auto text = written.toString();
    for (const char* section : { "## JUCE", "## Steinberg VST3 SDK", "## FFTW", "## FLAC", "## Vorbis", "## libogg",
                                 "## libpng", "## libjpeg-turbo", "## zlib", "## FreeType", "## Iosevka Charon Mono", "## Background animation shader (MIT License)" })
        EXPECT_TRUE (text.contains (section)) << section;

    // The planted link still exists and the decoy stays empty, so show() never used the temp path.
    EXPECT_TRUE (planted.isSymbolicLink());
    EXPECT_EQ (decoy.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0);

    // A handler that fails to start is reported as failure.
    environment.openerSucceeds = false;
    // With the simulated opener failing, show() returns false even though writing works.
    EXPECT_FALSE (LicencesFile::show());
}
} // namespace
