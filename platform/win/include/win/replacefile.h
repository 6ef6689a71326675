// Putting a new file in the place of an old one so that no one ever sees half of either: the
// new content goes to a fresh temporary file of its own beside the target, which then takes
// the target's name in one rename. A failure on the way leaves the old file whole; the old
// file is never deleted first. The target is the file a chosen name leads to: symbolic links
// stay links and the file they lead to is replaced (a link to a missing file makes it). A
// file with several hard links gets a new content under the chosen name only; its other
// names keep the old one, as the document save does. The new file keeps the old one's mode
// and, as far as the process may give them, its owner and group.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace trm {

// Why a file could not be put in place.
enum class ReplaceFault {
    None,
    EmptyName,       // no file name was given
    IsFolder,        // the name is a folder, or ends as one
    NotRegularFile,  // a device, a pipe, a socket
    ReadOnly,        // the person may not write the file
    NoFolder,        // the folder it goes into does not exist
    FolderDenied,    // the folder it goes into cannot take a new file
    DiskFull,
    TooLarge,        // beyond the file-size limit of this system or process
    BadName,         // too long, or not a name the file system takes
    Other,           // any other refusal of the system (Error() tells which)
};

class FileReplacement {
public:
    FileReplacement() = default;
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;
    // Drops the temporary file unless committed.
    ~FileReplacement();

    // Checks that `posixPath` may be replaced and opens the temporary file; false with the
    // fault when not.
    bool Begin(const std::string& posixPath);
    // Appends to the temporary file; false (and the fault) when the system refused.
    bool Write(const void* bytes, std::size_t size);
    // Writes at `offset` of the temporary file, leaving the position as it was.
    bool WriteAt(std::uint64_t offset, const void* bytes, std::size_t size);
    // Records a failure of a writer that fills the temporary file by its name.
    void Fail(int error);
    // Gives the temporary file the target's name; false when anything failed before or now,
    // and then the temporary file is gone and the target as it was.
    bool Commit();
    // As Commit, for a file that is to be made only where none is: a file that took the
    // target's name meanwhile is kept, and the temporary file is dropped (false, EEXIST).
    bool CommitNew();
    // Drops the temporary file; the target stays as it was.
    void Abandon();

    bool Failed() const { return m_fault != ReplaceFault::None; }
    ReplaceFault Fault() const { return m_fault; }
    // The system's errno of the failure; 0 for a refusal of the checks.
    int Error() const { return m_error; }
    // The file that is replaced, its links followed.
    const std::string& Target() const { return m_target; }
    const std::string& Temporary() const { return m_temporary; }
    // The reason of the failure in English words, such as "the file is read-only".
    std::string Reason() const;

private:
    bool Refuse(ReplaceFault fault, int error = 0);
    ReplaceFault CheckTarget() const;
    bool Finish(bool replace);

    std::string m_target;
    std::string m_temporary;
    int m_file = -1;
    ReplaceFault m_fault = ReplaceFault::None;
    int m_error = 0;
};

// The fault an errno of a file call stands for.
ReplaceFault FaultOfError(int error);

}  // namespace trm
