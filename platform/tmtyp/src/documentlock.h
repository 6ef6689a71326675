// The advisory lock a session holds on the file of a document it may save, so that a second
// session opening the same file finds it held, reads it and leaves it alone. The lock stays on
// the file as a save replaces it: the new file is locked before it takes the document's name.
#pragma once

#include <string>

class TmDocumentLock {
public:
    enum class Outcome { Taken, Held, NoFile };

    TmDocumentLock() = default;
    ~TmDocumentLock() { Release(); }
    TmDocumentLock(TmDocumentLock&& other) noexcept : m_file(other.m_file) { other.m_file = -1; }
    TmDocumentLock& operator=(TmDocumentLock&& other) noexcept;
    TmDocumentLock(const TmDocumentLock&) = delete;
    TmDocumentLock& operator=(const TmDocumentLock&) = delete;

    // Takes the lock of the file at `posixPath` (a link leads to its file): Held when another
    // session has it, NoFile when there is no file to lock.
    Outcome Take(const std::string& posixPath);
    // Holds `descriptor`, a file this process opened and locked, in place of what it held.
    void Adopt(int descriptor);
    void Release();
    // Whether the lock held is on the file at `posixPath` now.
    bool IsOn(const std::string& posixPath) const;

private:
    int m_file = -1;
};

// Locks the open file `descriptor` without waiting; false when another session holds it.
bool TmLockFile(int descriptor);
