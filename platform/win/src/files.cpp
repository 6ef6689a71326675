/*
 * Carries out Windows file calls with POSIX ones. A call that touches a named file turns the
 * Windows name into a POSIX path, makes the system call, and on failure maps errno to a Windows
 * code left in the last error. Open files live in a table behind one mutex: CreateFileW adds a
 * handle, the calls that take one look up its descriptor there, and CloseHandle takes it out.
 * Drive letters other than Z: are folders under a drives root that can be changed, while Z: stands
 * for the POSIX root itself. A hook registered at load puts the drives root and the working
 * directory back on a platform reset.
 */
#include "win/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <random>
#include <unordered_map>

#include "win/debug.h"
#include "win/eventlog.h"
#include "win/text.h"
#include "filepath.h"

namespace fs = std::filesystem;

namespace {

// Folder under the temporary folder that holds the drive folders while no root has been set.
constexpr char kDefaultDrivesFolder[] = "trm-drives";
constexpr char16_t kPosixRootDrive = u'Z';
// Added to a POSIX time before scaling, because FILETIME counts from 1601 and POSIX from 1970.
constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600;

// ---- paths ----

std::string WithoutTrailingSlashes(std::string path) {
    // A lone "/" keeps its slash, so the root folder does not turn into an empty path; "/tmp//"
    // becomes "/tmp".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string TempFolder() {
    // An empty TMPDIR counts as unset; both lead to "/tmp".
    const char* tmp = std::getenv("TMPDIR");
    return WithoutTrailingSlashes(tmp && *tmp ? tmp : "/tmp");
}

// An empty root means that none was set; DrivesRoot then works out the default at each call.
struct DrivesRootState {
    std::mutex lock;
    std::string root;
};

// A function-local static is built on first use, so the state is ready even for a caller that runs
// during the initialisation of globals.
DrivesRootState& DrivesState() {
    static DrivesRootState state;
    return state;
}

bool IsAsciiLetter(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

char16_t UpperLetter(char16_t c) {
    // Works for ASCII only, and is called after IsAsciiLetter has accepted the character.
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

// The upper-case drive letter a path starts with, or 0.
char16_t DriveOf(std::u16string_view path) {
    // The size is tested first, so neither index reads past a short path. "c:\x" gives 'C'; "\x",
    // "ab" and "1:" give 0.
    return path.size() >= 2 && path[1] == u':' && IsAsciiLetter(path[0]) ? UpperLetter(path[0]) : 0;
}

std::string SlashesOf(std::u16string_view windowsPath) {
    std::string path = trm::ToFileName(windowsPath);
    for (char& c : path) {
        if (c == '\\')
            c = '/';
    }
    return path;
}

// The reverse of SlashesOf. It knows nothing of drives: ToWindowsPath puts the drive in front.
std::u16string BackslashesOf(std::string_view posixPath) {
    std::u16string path = trm::FromFileName(posixPath);
    for (char16_t& c : path) {
        if (c == u'/')
            c = u'\\';
    }
    return path;
}

// With the drives root at "/tmp/trm-drives", drive 'C' is "/tmp/trm-drives/C". The letter must
// already be upper case, as DriveOf gives it, or one drive would have two folders on a
// case-sensitive file system.
std::string DriveFolder(char16_t drive) {
    return trm::DrivesRoot() + '/' + static_cast<char>(drive);
}

// Goes through the detail version, not ToPosixPath, so that the drive's folder exists before the
// system call is made.
std::string FilePath(LPCWSTR windowsPath) {
    return trm::detail::FilePath(trm::View(windowsPath));
}

// ---- errors ----

bool ParentExists(const std::string& path) {
    fs::path parent = fs::path(path).parent_path();
    std::error_code error;
    // A bare name such as "a.txt" has no parent part and counts as having one, since it lies in
    // the current folder. The error code overload makes a failed lookup answer false instead of
    // throwing.
    return parent.empty() || fs::is_directory(parent, error);
}

// The path serves only to split ENOENT in two, as Windows tells a missing file from a missing
// folder on the way to it. Calls that work on a handle pass an empty path. The error comes in by
// value, so the file system lookup made here cannot disturb it.
DWORD ErrorOf(int error, const std::string& path) {
    switch (error) {
    case ENOENT:
        return ParentExists(path) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case EBADF:
        return ERROR_ACCESS_DENIED;
    // MoveFileW and CreateDirectoryW answer ERROR_ALREADY_EXISTS for this case and so test for
    // EEXIST before they come here.
    case EEXIST:
        return ERROR_FILE_EXISTS;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case EXDEV:
        return ERROR_NOT_SAME_DEVICE;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    default:
        return ERROR_GEN_FAILURE;
    }
}

// Sets the last error and hands back the caller's own failure value, so that a failing call can
// end in one return statement.
template <class Result>
Result Fail(DWORD error, Result result) {
    SetLastError(error);
    return result;
}

// ---- handles ----

struct OpenFile {
    int fd;
};

// Owns each open file under its handle. The handle is the address of the OpenFile, which stays put
// when the map rehashes because the map holds a pointer to it.
struct HandleTable {
    std::mutex lock;
    std::unordered_map<HANDLE, std::unique_ptr<OpenFile>> files;
};

HandleTable& Handles() {
    static HandleTable table;
    return table;
}

HANDLE AddHandle(int fd) {
    auto file = std::make_unique<OpenFile>(OpenFile{fd});
    // The address is taken before the pointer is moved into the table; afterwards `file` is empty.
    HANDLE handle = file.get();
    auto& table = Handles();
    std::lock_guard guard(table.lock);
    table.files.emplace(handle, std::move(file));
    return handle;
}

// The descriptor behind a handle, or -1 for anything that is not an open file of ours.
int FdOf(HANDLE handle) {
    auto& table = Handles();
    std::lock_guard guard(table.lock);
    // The handle is only compared as a key and not dereferenced, so a null, invalid or foreign
    // handle simply is not found.
    auto found = table.files.find(handle);
    return found == table.files.end() ? -1 : found->second->fd;
}

// ---- opening ----

int OpenFlags(DWORD access) {
    // GENERIC_ALL counts as both reading and writing. An access of 0, or one without any generic
    // right, ends up as a read-only open.
    const bool read = access & (GENERIC_READ | GENERIC_ALL);
    const bool write = access & (GENERIC_WRITE | GENERIC_ALL);
    if (read && write)
        return O_RDWR;
    return write ? O_WRONLY : O_RDONLY;
}

// A named pipe opens at once, as a file does, instead of waiting for its other end (which may
// never come); the descriptor then reads and writes as a file's does, waiting for its data.
int OpenPosix(const std::string& path, int flags) {
    // O_CLOEXEC keeps the descriptor from being inherited by a program this process starts. The
    // mode 0666 matters only when a file is created, and the umask narrows it.
    const int fd = open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd >= 0)
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Creates the file if it is new; `existed` tells whether it was there already.
int OpenOrCreate(const std::string& path, int flags, bool& existed) {
    // O_EXCL makes the system itself tell new from existing in one step; a separate test
    // beforehand could be outdated by the time of the open.
    int fd = OpenPosix(path, flags | O_CREAT | O_EXCL);
    if (fd >= 0 || errno != EEXIST)
        return fd;
    existed = true;
    // Without O_CREAT: should the file vanish between the two opens, this one fails with ENOENT
    // instead of creating it.
    return OpenPosix(path, flags);
}

// Expects a disposition that IsValidDisposition has accepted, since the default branch takes
// whatever is left as TRUNCATE_EXISTING. `existed` is set only in the two cases that go through
// OpenOrCreate.
int OpenByDisposition(const std::string& path, int flags, DWORD disposition, bool& existed) {
    switch (disposition) {
    case CREATE_NEW:
        return OpenPosix(path, flags | O_CREAT | O_EXCL);
    case CREATE_ALWAYS:
        return OpenOrCreate(path, flags | O_TRUNC, existed);
    case OPEN_EXISTING:
        return OpenPosix(path, flags);
    case OPEN_ALWAYS:
        return OpenOrCreate(path, flags, existed);
    default:  // TRUNCATE_EXISTING
        return OpenPosix(path, flags | O_TRUNC);
    }
}

bool IsValidDisposition(DWORD disposition, DWORD access) {
    // Emptying an existing file needs the right to write. The other four values form a range from
    // CREATE_NEW to OPEN_ALWAYS.
    if (disposition == TRUNCATE_EXISTING)
        return access & (GENERIC_WRITE | GENERIC_ALL);
    return disposition >= CREATE_NEW && disposition <= OPEN_ALWAYS;
}

// Needed because POSIX lets a folder be opened for reading, so the open alone does not turn one
// away.
bool IsFolder(int fd) {
    struct stat info {};
    return fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
}

// ---- reading and writing ----

// Reads until `size` bytes or the end of the file; errno is 0 unless a read failed.
std::size_t ReadAll(int fd, char* bytes, std::size_t size) {
    std::size_t done = 0;
    // Cleared so that a caller can tell a short count at the end of the file from one caused by an
    // error; read leaves errno alone at the end.
    errno = 0;
    // A single read may give less than asked, from a pipe for instance, so the loop goes on until
    // a read gives nothing or fails.
    while (done < size) {
        const ssize_t n = read(fd, bytes + done, size - done);
        // A signal arrived before any data did; the same read is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

// Answers how many bytes were written before a failure (all of them on success).
std::size_t WriteAll(int fd, const char* bytes, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

// Copies from the current position of `in` in blocks of 64 KiB. On failure errno holds the reason,
// which CopyFileW saves before its next system call.
bool CopyContents(int in, int out) {
    char block[65536];
    for (;;) {
        const std::size_t n = ReadAll(in, block, sizeof block);
        // Nothing read means either the end or a failed read, and errno tells which. With n above
        // 0 the branch is taken for a short write, and the answer is false.
        if (n == 0 || WriteAll(out, block, n) != n)
            return n == 0 && errno == 0;
        // A block that is not full was the last one, so no further read is needed. A file of 70000
        // bytes goes as 65536 and then 4464.
        if (n < sizeof block)
            return errno == 0;
    }
}

// ---- times and buffers ----

FILETIME FileTimeOf(const timespec& time) {
    // Counts in units of 100 nanoseconds, 10000000 to the second. The start of 1970 gives
    // 116444736000000000, which splits into the high half 0x019DB1DE and the low half 0xD53E8000.
    const std::uint64_t ticks =
        static_cast<std::uint64_t>(time.tv_sec + kSecondsFrom1601To1970) * 10000000u + time.tv_nsec / 100;
    return {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

// The plain stat record has no creation time, so statx is asked on the descriptor itself, which
// the empty path with AT_EMPTY_PATH means. The mask tells whether the file system supplied the
// time; if not, the modification time stands in.
timespec BirthTime(int fd, const struct stat& info) {
    struct statx extended {};
    if (statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &extended) == 0 && (extended.stx_mask & STATX_BTIME))
        return {static_cast<time_t>(extended.stx_btime.tv_sec), static_cast<long>(extended.stx_btime.tv_nsec)};
    return info.st_mtim;
}

// Windows buffer convention: the length without the terminator when the text fits, else the
// size needed with it.
DWORD CopyOut(const std::u16string& text, LPWSTR buffer, DWORD size) {
    // For a text of 7 characters a size of 7 is too small and answers 8, while a size of 8 fits
    // and answers 7. A caller can therefore tell success by an answer below the size it passed. A
    // null buffer asks for the size.
    if (!buffer || size <= text.size())
        return static_cast<DWORD>(text.size() + 1);
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = u'\0';
    return static_cast<DWORD>(text.size());
}

std::u16string TempPathText() {
    std::u16string path = trm::ToWindowsPath(TempFolder());
    // The path ends in one backslash, so a file name can be appended directly; TempFolder has
    // removed any trailing slashes.
    if (path.empty() || path.back() != u'\\')
        path += u'\\';
    return path;
}

// Folder "C:\t", prefix "abcd" and number 0x1F give "C:\t\abc001F.tmp": at most three characters
// of the prefix, then the low 16 bits as four hex digits.
std::u16string TempFileName(std::u16string_view folder, std::u16string_view prefix, UINT number) {
    std::u16string name(folder);
    if (!name.empty() && name.back() != u'\\' && name.back() != u'/')
        name += u'\\';
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04X", number & 0xFFFFu);
    return name + std::u16string(prefix.substr(0, 3)) + trm::FromUtf8(digits) + u".tmp";
}

UINT DeliverTempName(const std::u16string& name, LPWSTR out, UINT number) {
    // `out` comes without a size and is taken to hold MAX_PATH characters, terminator included, so
    // the longest name accepted has MAX_PATH - 1.
    if (name.size() >= MAX_PATH)
        return Fail(ERROR_BUFFER_OVERFLOW, 0u);
    std::copy(name.begin(), name.end(), out);
    out[name.size()] = u'\0';
    return number;
}

// ---- platform reset ----

const std::string gStartDirectory = [] {
    std::error_code error;
    return fs::current_path(error).string();
}();

void ResetFiles() {
    // An empty root brings back the default under the temporary folder.
    trm::SetDrivesRoot({});
    if (!gStartDirectory.empty() && chdir(gStartDirectory.c_str()) != 0)
        trm::LogEvent("files", "cannot return to " + gStartDirectory);
}

// The variable exists for its initialiser, which registers the hook at load; the comma expression
// turns a call without a result into a value.
const bool gResetHooked = (trm::AddResetHook(ResetFiles), true);

}  // namespace

HANDLE CreateFileW(LPCWSTR fileName, DWORD access, DWORD, LPSECURITY_ATTRIBUTES, DWORD creationDisposition, DWORD,
                   HANDLE) {
    if (trm::StrLen(fileName) == 0)
        return Fail(ERROR_PATH_NOT_FOUND, INVALID_HANDLE_VALUE);
    // Checked before the path is worked out, so a bad request creates neither a file nor a drive
    // folder.
    if (!IsValidDisposition(creationDisposition, access))
        return Fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    const std::string path = FilePath(fileName);
    bool existed = false;
    const int fd = OpenByDisposition(path, OpenFlags(access), creationDisposition, existed);
    // errno is read right after the open, before another call can change it.
    if (fd < 0)
        return Fail(ErrorOf(errno, path), INVALID_HANDLE_VALUE);
    if (IsFolder(fd)) {
        close(fd);
        return Fail(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
    }
    // Both dispositions succeed on an existing file and report it through the last error. A plain
    // success resets the last error, so that a caller does not see an old value.
    const bool reportExisting = existed && (creationDisposition == CREATE_ALWAYS || creationDisposition == OPEN_ALWAYS);
    SetLastError(reportExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return AddHandle(fd);
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, DWORD* bytesRead, LPOVERLAPPED overlapped) {
    // Zeroed first, so that the early failures below leave a defined count.
    if (bytesRead)
        *bytesRead = 0;
    const int fd = FdOf(file);
    if (fd < 0)
        return Fail(ERROR_INVALID_HANDLE, FALSE);
    // Overlapped requests are refused, as the calls here complete before they return. A null
    // buffer is accepted only for a length of 0.
    if (overlapped || (!buffer && bytesToRead))
        return Fail(ERROR_INVALID_PARAMETER, FALSE);
    const std::size_t done = ReadAll(fd, static_cast<char*>(buffer), bytesToRead);
    if (bytesRead)
        *bytesRead = static_cast<DWORD>(done);
    // Reaching the end of the file is a success with a smaller count, down to 0. A read that fails
    // part way answers FALSE, though the count still tells what was read.
    return done == bytesToRead || errno == 0 ? TRUE : Fail(ErrorOf(errno, {}), FALSE);
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, DWORD* bytesWritten, LPOVERLAPPED overlapped) {
    if (bytesWritten)
        *bytesWritten = 0;
    const int fd = FdOf(file);
    if (fd < 0)
        return Fail(ERROR_INVALID_HANDLE, FALSE);
    if (overlapped || (!buffer && bytesToWrite))
        return Fail(ERROR_INVALID_PARAMETER, FALSE);
    const std::size_t done = WriteAll(fd, static_cast<const char*>(buffer), bytesToWrite);
    if (bytesWritten)
        *bytesWritten = static_cast<DWORD>(done);
    // Unlike a read, a short write is a failure; the count has already been set to what got
    // through.
    return done == bytesToWrite ? TRUE : Fail(ErrorOf(errno, {}), FALSE);
}

DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD moveMethod) {
    const int fd = FdOf(file);
    if (fd < 0)
        return Fail(ERROR_INVALID_HANDLE, INVALID_SET_FILE_POINTER);
    // Keeps the index into kWhence in range: the table follows the order FILE_BEGIN, FILE_CURRENT,
    // FILE_END.
    if (moveMethod > FILE_END)
        return Fail(ERROR_INVALID_PARAMETER, INVALID_SET_FILE_POINTER);
    // Without the high half the distance is a signed 32-bit value.
    const std::int64_t offset = distanceHigh ? static_cast<std::int64_t>((static_cast<std::uint64_t>(*distanceHigh) << 32) |
                                                                         static_cast<DWORD>(distance))
                                             : distance;
    constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    const off_t position = lseek(fd, offset, kWhence[moveMethod]);
    if (position < 0)
        return Fail(errno == EINVAL ? ERROR_NEGATIVE_SEEK : ErrorOf(errno, {}), INVALID_SET_FILE_POINTER);
    if (distanceHigh)
        *distanceHigh = static_cast<LONG>(static_cast<std::uint64_t>(position) >> 32);
    // The low half of a valid position may equal INVALID_SET_FILE_POINTER, so a caller needs the
    // last error to tell that from a failure.
    SetLastError(NO_ERROR);
    return static_cast<DWORD>(position);
}

DWORD GetFileSize(HANDLE file, DWORD* sizeHigh) {
    struct stat info {};
    const int fd = FdOf(file);
    if (fd < 0)
        return Fail(ERROR_INVALID_HANDLE, INVALID_FILE_SIZE);
    if (fstat(fd, &info) != 0)
        return Fail(ErrorOf(errno, {}), INVALID_FILE_SIZE);
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (sizeHigh)
        *sizeHigh = static_cast<DWORD>(size >> 32);
    // A size whose low half is 0xFFFFFFFF looks like INVALID_FILE_SIZE; the cleared last error
    // marks it as a real one.
    SetLastError(NO_ERROR);
    return static_cast<DWORD>(size);
}

BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite) {
    struct stat info {};
    const int fd = FdOf(file);
    if (fd < 0)
        return Fail(ERROR_INVALID_HANDLE, FALSE);
    if (fstat(fd, &info) != 0)
        return Fail(ErrorOf(errno, {}), FALSE);
    if (creation)
        *creation = FileTimeOf(BirthTime(fd, info));
    if (lastAccess)
        *lastAccess = FileTimeOf(info.st_atim);
    if (lastWrite)
        *lastWrite = FileTimeOf(info.st_mtim);
    return TRUE;
}

BOOL CloseHandle(HANDLE object) {
    // Declared outside the block so that the file taken from the table outlives the lock and its
    // descriptor can still be closed.
    std::unique_ptr<OpenFile> file;
    {
        auto& table = Handles();
        std::lock_guard guard(table.lock);
        auto found = table.files.find(object);
        if (found == table.files.end())
            return Fail(ERROR_INVALID_HANDLE, FALSE);
        file = std::move(found->second);
        table.files.erase(found);
    }
    // Comes after the entry is gone, so no lookup can find a handle whose descriptor is already
    // closed. Closing outside the lock also keeps a slow close from holding up other files.
    close(file->fd);
    return TRUE;
}

BOOL DeleteFileW(LPCWSTR fileName) {
    if (trm::StrLen(fileName) == 0)
        return Fail(ERROR_PATH_NOT_FOUND, FALSE);
    const std::string path = FilePath(fileName);
    if (unlink(path.c_str()) != 0)
        return Fail(ErrorOf(errno, path), FALSE);
    return TRUE;
}

BOOL CopyFileW(LPCWSTR existingFileName, LPCWSTR newFileName, BOOL failIfExists) {
    if (trm::StrLen(existingFileName) == 0 || trm::StrLen(newFileName) == 0)
        return Fail(ERROR_PATH_NOT_FOUND, FALSE);
    const std::string source = FilePath(existingFileName);
    const std::string target = FilePath(newFileName);
    struct stat from {}, to {};
    if (stat(source.c_str(), &from) != 0)
        return Fail(ErrorOf(errno, source), FALSE);
    if (S_ISDIR(from.st_mode))
        return Fail(ERROR_ACCESS_DENIED, FALSE);
    // Truncating the target first would wipe a source that is the same file.
    if (stat(target.c_str(), &to) == 0 && to.st_dev == from.st_dev && to.st_ino == from.st_ino)
        return Fail(ERROR_SHARING_VIOLATION, FALSE);
    const int in = OpenPosix(source, O_RDONLY);
    if (in < 0)
        return Fail(ErrorOf(errno, source), FALSE);
    // O_EXCL lets the system refuse an existing target in the same step as the open. The new file
    // takes the source's permission bits, less the umask.
    const int out = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (failIfExists ? O_EXCL : 0),
                         from.st_mode & 0777);
    if (out < 0) {
        // Saved because close may change errno.
        const int error = errno;
        close(in);
        return Fail(ErrorOf(error, target), FALSE);
    }
    const bool ok = CopyContents(in, out);
    const int error = errno;
    // The source's times as they were before the copy read it. They are set after the last write,
    // which would otherwise move the modification time again.
    const timespec times[2] = {from.st_atim, from.st_mtim};
    futimens(out, times);
    close(in);
    close(out);
    return ok ? TRUE : Fail(ErrorOf(error, target), FALSE);
}

BOOL MoveFileW(LPCWSTR existingFileName, LPCWSTR newFileName) {
    if (trm::StrLen(existingFileName) == 0 || trm::StrLen(newFileName) == 0)
        return Fail(ERROR_PATH_NOT_FOUND, FALSE);
    const std::string source = FilePath(existingFileName);
    const std::string target = FilePath(newFileName);
    // Plain rename replaces an existing target without notice, whereas this call must fail then;
    // the flag makes the test and the move one step.
    if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return TRUE;
    if (errno == EEXIST)
        return Fail(ERROR_ALREADY_EXISTS, FALSE);
    if (errno != EINVAL)
        return Fail(ErrorOf(errno, source), FALSE);
    // A file system without the no-replace rename: test, then rename.
    struct stat info {};
    if (stat(target.c_str(), &info) == 0)
        return Fail(ERROR_ALREADY_EXISTS, FALSE);
    if (rename(source.c_str(), target.c_str()) != 0)
        return Fail(ErrorOf(errno, source), FALSE);
    return TRUE;
}

BOOL CreateDirectoryW(LPCWSTR pathName, LPSECURITY_ATTRIBUTES) {
    if (trm::StrLen(pathName) == 0)
        return Fail(ERROR_PATH_NOT_FOUND, FALSE);
    const std::string path = FilePath(pathName);
    if (mkdir(path.c_str(), 0777) == 0)
        return TRUE;
    if (errno == EEXIST)
        return Fail(ERROR_ALREADY_EXISTS, FALSE);
    // mkdir creates only the last folder of a path, so ENOENT points to a folder missing before
    // it.
    return Fail(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorOf(errno, path), FALSE);
}

DWORD GetFileAttributesW(LPCWSTR fileName) {
    if (trm::StrLen(fileName) == 0)
        return Fail(ERROR_PATH_NOT_FOUND, INVALID_FILE_ATTRIBUTES);
    const std::string path = FilePath(fileName);
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return Fail(ErrorOf(errno, path), INVALID_FILE_ATTRIBUTES);
    if (S_ISDIR(info.st_mode))
        return FILE_ATTRIBUTE_DIRECTORY;
    // The read-only attribute follows the owner's write bit alone: mode 0444 gives archive and
    // read-only, 0644 gives archive. Folders have returned above without it.
    return FILE_ATTRIBUTE_ARCHIVE | ((info.st_mode & S_IWUSR) ? 0 : FILE_ATTRIBUTE_READONLY);
}

DWORD GetTempPathW(DWORD bufferLength, LPWSTR buffer) {
    return CopyOut(TempPathText(), buffer, bufferLength);
}

UINT GetTempFileNameW(LPCWSTR pathName, LPCWSTR prefix, UINT unique, LPWSTR tempFileName) {
    if (!pathName || !tempFileName)
        return Fail(ERROR_INVALID_PARAMETER, 0u);
    const std::u16string_view folder = trm::View(pathName);
    const std::u16string_view prefixText = trm::View(prefix);
    // With a number from the caller the name is only composed; no file is created and the folder
    // is not checked.
    if (unique != 0)
        return DeliverTempName(TempFileName(folder, prefixText, unique), tempFileName, unique & 0xFFFFu);
    struct stat info {};
    if (stat(FilePath(pathName).c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return Fail(ERROR_DIRECTORY, 0u);
    thread_local std::minstd_rand random{std::random_device{}()};
    const UINT start = static_cast<UINT>(random());
    // Tries each of the 65536 values once from a random start, wrapping at 16 bits: from 0xFFFE it
    // goes on to 0xFFFF, 0 and 1.
    for (UINT step = 0; step <= 0xFFFFu; ++step) {
        const UINT number = (start + step) & 0xFFFFu;
        // 0 is the failure answer, so it cannot serve as a number.
        if (number == 0)
            continue;
        const std::u16string name = TempFileName(folder, prefixText, number);
        if (name.size() >= MAX_PATH)
            return Fail(ERROR_BUFFER_OVERFLOW, 0u);
        const std::string path = FilePath(name.c_str());
        // Creating the file claims the name: with O_EXCL two callers cannot both get it. The empty
        // file stays behind for the caller.
        const int fd = OpenPosix(path, O_WRONLY | O_CREAT | O_EXCL);
        if (fd >= 0) {
            close(fd);
            return DeliverTempName(name, tempFileName, number);
        }
        // Only a name already taken is worth another number; a failure such as a missing right
        // would repeat for each one.
        if (errno != EEXIST)
            return Fail(ErrorOf(errno, path), 0u);
    }
    return Fail(ERROR_FILE_EXISTS, 0u);
}

DWORD GetLongPathNameW(LPCWSTR shortPath, LPWSTR longPath, DWORD bufferLength) {
    if (!shortPath)
        return Fail(ERROR_INVALID_PARAMETER, 0u);
    // The path is handed back as it came, without a look at the file system.
    return CopyOut(std::u16string(trm::View(shortPath)), longPath, bufferLength);
}

DWORD GetCurrentDirectoryW(DWORD bufferLength, LPWSTR buffer) {
    std::error_code error;
    const fs::path current = fs::current_path(error);
    if (error)
        return Fail(ErrorOf(error.value(), {}), 0u);
    return CopyOut(trm::ToWindowsPath(current.string()), buffer, bufferLength);
}

BOOL SetCurrentDirectoryW(LPCWSTR pathName) {
    if (trm::StrLen(pathName) == 0)
        return Fail(ERROR_INVALID_PARAMETER, FALSE);
    const std::string path = FilePath(pathName);
    if (chdir(path.c_str()) == 0)
        return TRUE;
    // chdir gives ENOTDIR when the path leads to or through something that is not a folder.
    return Fail(errno == ENOTDIR ? ERROR_DIRECTORY : ErrorOf(errno, path), FALSE);
}

namespace trm {

// A failure to make the folder is ignored here; the file call that follows then fails and reports
// it. Existing folders are left as they are.
std::string detail::FilePath(std::u16string_view windowsPath) {
    const char16_t drive = DriveOf(windowsPath);
    if (drive && drive != kPosixRootDrive) {
        std::error_code ignored;
        fs::create_directories(DriveFolder(drive), ignored);
    }
    return ToPosixPath(windowsPath);
}

// Only converts text and creates nothing. "C:\a\b" becomes the folder of drive C plus "/a/b",
// "Z:\tmp" becomes "/tmp", and a path without a drive just gets its slashes turned.
std::string ToPosixPath(std::u16string_view windowsPath) {
    const char16_t drive = DriveOf(windowsPath);
    if (!drive)
        return SlashesOf(windowsPath);
    std::string rest = SlashesOf(windowsPath.substr(2));
    if (!rest.empty() && rest.front() != '/')
        rest.insert(rest.begin(), '/');  // "C:name" is relative to the drive's root here
    // "Z:" alone must give "/", as an empty path would not name the root.
    if (drive == kPosixRootDrive)
        return rest.empty() ? "/" : rest;
    return DriveFolder(drive) + rest;
}

std::u16string ToWindowsPath(std::string_view posixPath) {
    if (posixPath.empty() || posixPath.front() != '/')
        return BackslashesOf(posixPath);
    // The slash at the end keeps a sibling such as "/tmp/trm-drives2" from passing for the drives
    // root.
    const std::string root = DrivesRoot() + '/';
    if (posixPath.size() > root.size() && posixPath.substr(0, root.size()) == root) {
        const char letter = posixPath[root.size()];
        std::string_view rest = posixPath.substr(root.size() + 1);
        // Z is left out because it already stands for the POSIX root. The letter must be a whole
        // folder name: under "/tmp/trm-drives", "C/x" gives "C:\x", but "CD/x" stays a Z: path.
        const bool isDrive = letter >= 'A' && letter < 'Z' && (rest.empty() || rest.front() == '/');
        if (isDrive)
            return std::u16string{static_cast<char16_t>(letter), u':'} + (rest.empty() ? u"\\" : BackslashesOf(rest));
    }
    return u"Z:" + BackslashesOf(posixPath);
}

bool IsReadOnlyPath(const std::string& posixPath) {
    struct stat info {};
    // A path that cannot be examined, a missing one included, does not count as read-only.
    if (stat(posixPath.c_str(), &info) != 0)
        return false;
    // Both tests are needed: access lets the superuser write to a file without any write bit, and
    // a file with a write bit for someone else may still be closed to this user.
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || access(posixPath.c_str(), W_OK) != 0;
}

// Answers true only when both owner and group could be set. An ordinary user usually may not give
// a file to another owner, so the group alone is tried next and the answer stays false.
bool TakeOwnership(int file, const struct stat& old) {
    fchmod(file, old.st_mode & 07777);
    if (fchown(file, old.st_uid, old.st_gid) == 0)
        return true;
    // A change of group alone clears the set-id bits: the mode is given again.
    if (fchown(file, static_cast<uid_t>(-1), old.st_gid) == 0)
        fchmod(file, old.st_mode & 07777);
    return false;
}

std::string FollowLinks(const std::string& posixPath) {
    // As many links as the system itself follows before it gives up on a loop.
    constexpr int kMostLinks = 40;
    fs::path path = posixPath;
    std::error_code error;
    // is_symlink looks at the link itself, so the loop ends at the first path that is not a link,
    // even one that does not exist. In a ring of links it ends at the limit and returns a path
    // that is still a link.
    for (int i = 0; i < kMostLinks && fs::is_symlink(path, error); ++i) {
        const fs::path target = fs::read_symlink(path, error);
        if (error)
            break;
        // A relative target counts from the folder of the link: "/a/l" pointing to "b/c" leads to
        // "/a/b/c".
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path.string();
}

void SetDrivesRoot(std::string posixFolder) {
    auto& state = DrivesState();
    std::lock_guard guard(state.lock);
    // Trailing slashes go because DriveFolder and ToWindowsPath add their own; a doubled slash
    // would keep ToWindowsPath from recognising the root.
    state.root = WithoutTrailingSlashes(std::move(posixFolder));
}

std::string DrivesRoot() {
    auto& state = DrivesState();
    std::lock_guard guard(state.lock);
    // Returns a copy made under the lock, so a later SetDrivesRoot does not change the string a
    // caller holds. The default is not stored and thus follows TMPDIR.
    return state.root.empty() ? TempFolder() + '/' + kDefaultDrivesFolder : state.root;
}

}  // namespace trm
