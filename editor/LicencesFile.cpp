#include "editor/LicencesFile.h"

#include "ui/UiEnvironment.h"

#include <BinaryData.h>

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace wek::ui
{
juce::File LicencesFile::userBaseFolder()
{
#if JUCE_WINDOWS
    auto base = juce::File::getSpecialLocation (juce::File::windowsLocalAppData);
#else
    const auto cacheHome = juce::SystemStats::getEnvironmentVariable ("XDG_CACHE_HOME", {});
    auto base = juce::File::isAbsolutePath (cacheHome)
                    ? juce::File (cacheHome)
                    : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".cache");
#endif
    if (! base.isDirectory() && base.createDirectory())
    {
#if ! JUCE_WINDOWS
        // A cache folder this code creates is the user's alone, as the desktop's base folders are.
        ::chmod (base.getFullPathName().toRawUTF8(), 0700);
#endif
    }
    return base;
}

bool LicencesFile::show()
{
    const auto file = write (userBaseFolder(), BinaryData::licenses_md, static_cast<std::size_t> (BinaryData::licenses_mdSize));
    return file != juce::File() && uiEnvironment().openWithDefaultHandler (file);
}

#if JUCE_WINDOWS

juce::File LicencesFile::write (const juce::File& base, const void* data, std::size_t numBytes)
{
    // The local application data folder is private to the user by its access list.
    const auto folder = base.getChildFile (folderName);
    if (! folder.createDirectory())
        return {};

    const auto file = folder.getChildFile (fileName);
    if (file.exists() && ! file.hasWriteAccess())
        file.setReadOnly (false);
    // The framework writes a temporary file beside the target and moves it over.
    if (! file.replaceWithData (data, numBytes))
        return {};
    file.setReadOnly (true);
    return file;
}

#else

namespace
{
/** A file descriptor closed when it goes. */
struct Descriptor
{
    explicit Descriptor (int fdToUse) : fd (fdToUse) {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close (fd);
    }
    Descriptor (const Descriptor&) = delete;
    Descriptor& operator= (const Descriptor&) = delete;
    int fd;
};

bool writeAll (int fd, const void* data, std::size_t numBytes)
{
    const auto* bytes = static_cast<const char*> (data);
    while (numBytes > 0)
    {
        const auto written = ::write (fd, bytes, numBytes);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += written;
        numBytes -= static_cast<std::size_t> (written);
    }
    return true;
}
} // namespace

juce::File LicencesFile::write (const juce::File& base, const void* data, std::size_t numBytes)
{
    const Descriptor baseDir (::open (base.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (baseDir.fd < 0)
        return {};

    if (::mkdirat (baseDir.fd, folderName, 0700) != 0 && errno != EEXIST)
        return {};

    // O_NOFOLLOW: a link planted under the folder's name is refused, not followed.
    const Descriptor folder (::openat (baseDir.fd, folderName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.fd < 0)
        return {};

    struct stat info {};
    if (::fstat (folder.fd, &info) != 0 || ! S_ISDIR (info.st_mode) || info.st_uid != ::geteuid())
        return {};
    if ((info.st_mode & 077) != 0 && ::fchmod (folder.fd, 0700) != 0)
        return {};

    // A fresh name beside the target, created exclusively.
    juce::String temporaryName;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt)
    {
        temporaryName = juce::String (".") + fileName + "." + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64());
        fd = ::openat (folder.fd, temporaryName.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            return {};
    }
    if (fd < 0)
        return {};

    bool written = false;
    {
        const Descriptor temporary (fd);
        written = writeAll (temporary.fd, data, numBytes) && ::fsync (temporary.fd) == 0
                  && ::fchmod (temporary.fd, 0400) == 0;
    }

    // The rename replaces whatever holds the name (a read-only file, a link) without opening it.
    if (! written || ::renameat (folder.fd, temporaryName.toRawUTF8(), folder.fd, fileName) != 0)
    {
        ::unlinkat (folder.fd, temporaryName.toRawUTF8(), 0);
        return {};
    }
    return base.getChildFile (folderName).getChildFile (fileName);
}

#endif
} // namespace wek::ui
