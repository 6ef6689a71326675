/*
 * Replaces a file as a whole, so that its old contents stay in place until the new ones are
 * complete. Begin follows links, checks the target and opens a temporary file in the target's
 * folder; Write and WriteAt fill that file; Commit renames it over the target, while CommitNew
 * gives it the target's name only if that name is free. The first fault is kept until the next
 * Begin and makes the later steps refuse. Abandon, which the destructor also runs, closes and
 * removes a temporary file that was not committed.
 */
#include "win/replacefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <filesystem>

#include "win/files.h"

namespace trm {
namespace {

namespace fs = std::filesystem;

std::string ReplacementFolder(const std::string& posixPath) {
    const std::string folder = fs::path(posixPath).parent_path().string();
    // A bare name such as "notes.txt" has an empty parent path, and the calls made with the folder
    // need a real one.
    return folder.empty() ? "." : folder;
}

// The mode a file made by an ordinary create would have.
mode_t CreatedMode() {
    // The mask can only be read by setting another, so it is put back at once. With a mask of 022
    // the result is 0666 & ~022 = 0644.
    const mode_t mask = umask(022);
    umask(mask);
    return 0666 & ~mask;
}

// The longest name the folder's file system takes.
std::size_t LongestName(const std::string& folder) {
    const long longest = pathconf(folder.c_str(), _PC_NAME_MAX);
    // pathconf gives -1 both on an error and where there is no fixed limit; 255 stands in for
    // either.
    return longest > 0 ? static_cast<std::size_t>(longest) : 255;
}

// The temporary file's making failed: the folder is at fault, not the file.
ReplaceFault FaultOfMaking(int error) {
    // FaultOfError would turn these three into ReadOnly, which speaks of the file itself. Other
    // errors mean the same in both places, so a full disk is still DiskFull.
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
        return ReplaceFault::FolderDenied;
    default:
        return FaultOfError(error);
    }
}

}  // namespace

ReplaceFault FaultOfError(int error) {
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return ReplaceFault::DiskFull;
    case EFBIG:
        return ReplaceFault::TooLarge;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
        return ReplaceFault::ReadOnly;
    case ENOENT:
    case ENOTDIR:
        return ReplaceFault::NoFolder;
    case ENAMETOOLONG:
    case EILSEQ:
        return ReplaceFault::BadName;
    case EISDIR:
        return ReplaceFault::IsFolder;
    default:
        return ReplaceFault::Other;
    }
}

FileReplacement::~FileReplacement() {
    Abandon();
}

// Keeps only the first fault, since later ones tend to follow from it. The result is false in
// every case, so a caller can return it directly.
bool FileReplacement::Refuse(ReplaceFault fault, int error) {
    if (!Failed()) {
        m_fault = fault;
        m_error = error;
    }
    return false;
}

void FileReplacement::Fail(int error) {
    Refuse(FaultOfError(error), error);
}

// What keeps the target from being replaced now, with its links followed.
ReplaceFault FileReplacement::CheckTarget() const {
    struct stat info {};
    if (stat(m_target.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return ReplaceFault::IsFolder;
        // A rename would put an ordinary file where a pipe or device stood.
        if (!S_ISREG(info.st_mode))
            return ReplaceFault::NotRegularFile;
        // Read by the access rules of the person, and by the mode bits for the superuser.
        if (IsReadOnlyPath(m_target))
            return ReplaceFault::ReadOnly;
        return ReplaceFault::None;
    }
    // Only a missing target goes on from here: that is a new file, and it needs nothing but an
    // existing folder.
    if (errno != ENOENT)
        return FaultOfError(errno);
    const std::string folder = ReplacementFolder(m_target);
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return ReplaceFault::NoFolder;
    return ReplaceFault::None;
}

bool FileReplacement::Begin(const std::string& posixPath) {
    // An object can be used again: what an earlier, uncommitted Begin left is removed before its
    // state is reset.
    Abandon();
    m_fault = ReplaceFault::None;
    m_error = 0;
    m_target.clear();
    if (posixPath.empty())
        return Refuse(ReplaceFault::EmptyName);
    if (posixPath.back() == '/')
        return Refuse(ReplaceFault::IsFolder);
    // The rename must hit the file a link leads to; done on the link's own path, it would replace
    // the link and leave that file unchanged.
    m_target = FollowLinks(posixPath);
    if (const ReplaceFault fault = CheckTarget(); fault != ReplaceFault::None)
        return Refuse(fault);
    // The temporary file goes beside the target because rename and link work only within one file
    // system.
    const std::string folder = ReplacementFolder(m_target);
    // Counted in bytes, as the limit is. The short temporary name would not show that the final
    // one is too long.
    if (fs::path(m_target).filename().string().size() > LongestName(folder))
        return Refuse(ReplaceFault::BadName, ENAMETOOLONG);
    // Short, so that any name the file system takes leaves room for it; made anew, never an
    // existing file or link of that name.
    std::string pattern = folder + "/.~trmXXXXXX";
    // mkostemp writes the name it chose over the X's in pattern. O_CLOEXEC keeps the descriptor
    // from programs started meanwhile.
    m_file = mkostemp(pattern.data(), O_CLOEXEC);
    if (m_file < 0)
        return Refuse(FaultOfMaking(errno), errno);
    // Set only once the file exists, so that Abandon never unlinks a name that was not made here.
    m_temporary = pattern;
    struct stat old {};
    if (stat(m_target.c_str(), &old) == 0) {
        TakeOwnership(m_file, old);
    } else {
        // mkostemp makes the file with mode 0600, which a new file would otherwise keep after the
        // commit.
        fchmod(m_file, CreatedMode());
    }
    return true;
}

bool FileReplacement::Write(const void* bytes, std::size_t size) {
    if (m_file < 0 || Failed())
        return false;
    const char* at = static_cast<const char*>(bytes);
    // One call may take only part of the bytes: if 4 of 10 are written, the next round offers the
    // remaining 6 from at + 4.
    while (size > 0) {
        const ssize_t written = write(m_file, at, size);
        if (written < 0 && errno == EINTR)
            continue;
        // Zero bytes written sets no errno and would loop forever, so it is taken as a full disk.
        if (written <= 0)
            return Refuse(FaultOfError(written < 0 ? errno : ENOSPC), written < 0 ? errno : ENOSPC);
        at += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Writes at a given place without moving the position Write goes on from, so a header can be
// filled in after the body.
bool FileReplacement::WriteAt(std::uint64_t offset, const void* bytes, std::size_t size) {
    if (m_file < 0 || Failed())
        return false;
    const char* at = static_cast<const char*>(bytes);
    while (size > 0) {
        const ssize_t written = pwrite(m_file, at, size, static_cast<off_t>(offset));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return Refuse(FaultOfError(written < 0 ? errno : ENOSPC), written < 0 ? errno : ENOSPC);
        at += written;
        offset += static_cast<std::uint64_t>(written);
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool FileReplacement::Commit() {
    return Finish(true);
}

bool FileReplacement::CommitNew() {
    return Finish(false);
}

bool FileReplacement::Finish(bool replace) {
    // Without an open file, as after a second Commit, there is nothing to finish, and that counts
    // as a fault.
    if (m_file < 0 && !Failed())
        Refuse(ReplaceFault::Other, EBADF);
    // The bytes go to disk before the name changes; otherwise a crash could leave the target's
    // name on incomplete contents.
    if (!Failed() && fsync(m_file) != 0)
        Fail(errno);
    if (m_file >= 0 && close(m_file) != 0)
        Fail(errno);
    // Cleared even when close failed, so that Abandon does not close a number that may by then
    // belong to another file.
    m_file = -1;
    // The target may have changed since the check: a file made read-only or a pipe put there
    // meanwhile is not replaced either.
    if (!Failed()) {
        if (const ReplaceFault fault = CheckTarget(); fault != ReplaceFault::None)
            Refuse(fault);
    }
    if (!Failed() && replace && std::rename(m_temporary.c_str(), m_target.c_str()) != 0)
        Fail(errno);
    // A second name given and the temporary one taken away: never over a file of that name.
    if (!Failed() && !replace && link(m_temporary.c_str(), m_target.c_str()) != 0)
        Fail(errno);
    if (!Failed() && !replace)
        unlink(m_temporary.c_str());
    if (Failed()) {
        Abandon();
        return false;
    }
    // The name is forgotten so that Abandon has nothing left to unlink.
    m_temporary.clear();
    return true;
}

void FileReplacement::Abandon() {
    if (m_file >= 0)
        close(m_file);
    m_file = -1;
    if (!m_temporary.empty())
        unlink(m_temporary.c_str());
    m_temporary.clear();
}

// Phrases start in lower case and have no full stop, to fit into a caller's sentence; the system's
// message is lowered at its first letter to match.
std::string FileReplacement::Reason() const {
    switch (m_fault) {
    case ReplaceFault::None: return {};
    case ReplaceFault::EmptyName: return "no file name was given";
    case ReplaceFault::IsFolder: return "it is a folder";
    case ReplaceFault::NotRegularFile: return "it is not a regular file";
    case ReplaceFault::ReadOnly: return "the file is read-only";
    case ReplaceFault::NoFolder: return "its folder does not exist";
    case ReplaceFault::FolderDenied: return "its folder cannot be written";
    case ReplaceFault::DiskFull: return "the disk is full";
    case ReplaceFault::TooLarge: return "the file is too large for this system's limit";
    case ReplaceFault::BadName: return "the name is not a valid file name";
    case ReplaceFault::Other: break;
    }
    std::string words = std::strerror(m_error);
    if (!words.empty())
        words[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(words[0])));
    return "the system refused it: " + words;
}

}  // namespace trm
