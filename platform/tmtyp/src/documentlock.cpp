// The advisory lock on a document's file (flock: one per open file, so that reading the file
// again through another descriptor never lets it go).
#include "documentlock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

bool SameFile(int descriptor, const std::string& posixPath) {
    struct stat held {};
    struct stat named {};
    return fstat(descriptor, &held) == 0 && stat(posixPath.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

}  // namespace

// A file system that offers no locks leaves the file unlocked rather than closed to everyone.
bool TmLockFile(int descriptor) {
    return flock(descriptor, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
}

TmDocumentLock& TmDocumentLock::operator=(TmDocumentLock&& other) noexcept {
    if (this != &other) {
        Release();
        m_file = other.m_file;
        other.m_file = -1;
    }
    return *this;
}

TmDocumentLock::Outcome TmDocumentLock::Take(const std::string& posixPath) {
    Release();
    // A session saving meanwhile may put a new file in the old one's place between the open and
    // the lock: the lock then holds a file that is gone, so the new one is opened again.
    constexpr int kTries = 4;
    for (int i = 0; i < kTries; ++i) {
        // Not blocking: a pipe of that name would hold the session for ever.
        const int file = open(posixPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (file < 0)
            return Outcome::NoFile;
        if (!TmLockFile(file)) {
            close(file);
            return Outcome::Held;
        }
        if (SameFile(file, posixPath)) {
            m_file = file;
            return Outcome::Taken;
        }
        close(file);
    }
    return Outcome::Held;
}

void TmDocumentLock::Adopt(int descriptor) {
    Release();
    m_file = descriptor;
}

void TmDocumentLock::Release() {
    if (m_file >= 0)
        close(m_file);
    m_file = -1;
}

bool TmDocumentLock::IsOn(const std::string& posixPath) const {
    return m_file >= 0 && SameFile(m_file, posixPath);
}
