// Files, folders and the mapping of Windows paths to POSIX ones. This is the one place where a
// Windows path becomes a POSIX path:
//   - the drive "Z:" is the POSIX root: "Z:\home\x" is "/home/x";
//   - every other drive letter is a folder of the drives root: "C:\Data\a.ini" is
//     "<drives root>/C/Data/a.ini" (the drives root is "trm-drives" in the temporary folder
//     unless set); a drive's folder is made when a file call first reaches it;
//   - a path without a drive keeps its form: "\tmp\x" is "/tmp/x", "..\a\b" is "../a/b".
// Handles are entries of the stand-in's own table; share modes are accepted but not enforced.
// Failures answer INVALID_HANDLE_VALUE, FALSE or 0 and set the last error.
#pragma once

#include <string>
#include <string_view>

#include "win/errors.h"
#include "win/time.h"
#include "win/types.h"

struct stat;

#define MAX_PATH 260

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define GENERIC_EXECUTE 0x20000000u
#define GENERIC_ALL 0x10000000u

#define FILE_SHARE_READ 0x1u
#define FILE_SHARE_WRITE 0x2u
#define FILE_SHARE_DELETE 0x4u

#define CREATE_NEW 1u
#define CREATE_ALWAYS 2u
#define OPEN_EXISTING 3u
#define OPEN_ALWAYS 4u
#define TRUNCATE_EXISTING 5u

#define FILE_ATTRIBUTE_READONLY 0x1u
#define FILE_ATTRIBUTE_HIDDEN 0x2u
#define FILE_ATTRIBUTE_SYSTEM 0x4u
#define FILE_ATTRIBUTE_DIRECTORY 0x10u
#define FILE_ATTRIBUTE_ARCHIVE 0x20u
#define FILE_ATTRIBUTE_NORMAL 0x80u
#define FILE_ATTRIBUTE_TEMPORARY 0x100u
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu

#define FILE_BEGIN 0u
#define FILE_CURRENT 1u
#define FILE_END 2u
#define INVALID_SET_FILE_POINTER 0xFFFFFFFFu
#define INVALID_FILE_SIZE 0xFFFFFFFFu

struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;
struct OVERLAPPED;  // asynchronous I/O is not offered: pass null
using LPOVERLAPPED = OVERLAPPED*;

// CREATE_ALWAYS and OPEN_ALWAYS on an existing file succeed with ERROR_ALREADY_EXISTS as the
// last error; CREATE_NEW on one fails with ERROR_FILE_EXISTS. A folder cannot be opened.
// Security attributes, flags and the template are ignored.
HANDLE CreateFileW(LPCWSTR fileName, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, DWORD* bytesRead, LPOVERLAPPED overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, DWORD* bytesWritten, LPOVERLAPPED overlapped);
// Answers the low half of the new position (the high half through `distanceHigh`); the last
// error is NO_ERROR on success, so that a position of 0xFFFFFFFF can be told from a failure.
DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD moveMethod);
DWORD GetFileSize(HANDLE file, DWORD* sizeHigh);
// The creation time is the file's birth time where the file system keeps one, else its last
// write time.
BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite);
BOOL CloseHandle(HANDLE object);

BOOL DeleteFileW(LPCWSTR fileName);
// Keeps the last write time; copying a file onto itself fails with ERROR_SHARING_VIOLATION.
BOOL CopyFileW(LPCWSTR existingFileName, LPCWSTR newFileName, BOOL failIfExists);
// Never replaces: an existing target fails with ERROR_ALREADY_EXISTS.
BOOL MoveFileW(LPCWSTR existingFileName, LPCWSTR newFileName);
BOOL CreateDirectoryW(LPCWSTR pathName, LPSECURITY_ATTRIBUTES security);
// FILE_ATTRIBUTE_DIRECTORY for a folder; a file is FILE_ATTRIBUTE_ARCHIVE, with
// FILE_ATTRIBUTE_READONLY when its owner may not write it.
DWORD GetFileAttributesW(LPCWSTR fileName);

// The buffer calls below answer the length written without the terminator, or, when the
// buffer is too small, the size needed with the terminator.
// The temporary folder (TMPDIR, else /tmp) in Windows form, with a trailing backslash.
DWORD GetTempPathW(DWORD bufferLength, LPWSTR buffer);
// "<path>\<first 3 characters of prefix><XXXX>.tmp", XXXX four upper-case hex digits. With
// `unique` 0 a free number is found and the empty file created; otherwise only the name is
// made, from the low 16 bits of `unique`. `tempFileName` holds MAX_PATH characters. Answers
// the number used, or 0 (ERROR_DIRECTORY when the folder does not exist).
UINT GetTempFileNameW(LPCWSTR pathName, LPCWSTR prefix, UINT unique, LPWSTR tempFileName);
// There are no short names here: the long form of a path is the path itself.
DWORD GetLongPathNameW(LPCWSTR shortPath, LPWSTR longPath, DWORD bufferLength);
DWORD GetCurrentDirectoryW(DWORD bufferLength, LPWSTR buffer);
BOOL SetCurrentDirectoryW(LPCWSTR pathName);

namespace trm {

std::string ToPosixPath(std::u16string_view windowsPath);
std::u16string ToWindowsPath(std::string_view posixPath);

// The folder that holds the drives other than Z:. ResetPlatform restores the default, and the
// current directory the process started in.
void SetDrivesRoot(std::string posixFolder);
std::string DrivesRoot();

// True for a file or folder that exists and cannot be written: its file system is read-only,
// the access rules refuse, or it has no write permission bit at all (the superuser's access
// check says yes to any file, so the bits are read as well).
bool IsReadOnlyPath(const std::string& posixPath);
// The file a path ends at once its symbolic links are followed (a relative link from its own
// folder); the path itself when it is no link. A link that points nowhere gives where it
// points, so that writing through it makes the file it names.
std::string FollowLinks(const std::string& posixPath);
// Gives the open file `file`, written to replace `old`, its mode and, as far as this process
// may, its owner and group: only the superuser may give a file away, and a member of its group
// keeps the group, so that the group may still write it. False when the owner stays the writer's.
bool TakeOwnership(int file, const struct stat& old);

}  // namespace trm
