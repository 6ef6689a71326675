/*
 * Runs the Win32 file calls against real files on a POSIX system and checks their results, the
 * last-error codes and the bytes left on disk. A fixture gives each test a reset platform and an
 * empty scratch folder of its own, which also serves as the root for drive letters. Tests name
 * files in Windows form through the fixture, then look at the same files by POSIX path with the
 * standard library, so that the calls are not checked only against themselves. Last-error checks
 * directly follow the call they are about, since a later call may replace the code.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>

#include "win/debug.h"
#include "win/eventlog.h"
#include "win/files.h"
#include "win/text.h"

namespace fs = std::filesystem;

namespace {

// A fresh platform with its own drives root and a scratch folder, named in Windows form.
class Files : public ::testing::Test {
protected:
    // The reset comes first, so settings left by an earlier test are gone before the drives root
    // is set. The process id in the folder name keeps test processes running at the same time
    // apart, and remove_all clears what a crashed run with the same id left behind.
    void SetUp() override {
        trm::ResetPlatform();
        m_root = fs::temp_directory_path() / ("trm-files-" + std::to_string(getpid()));
        fs::remove_all(m_root);
        fs::create_directories(m_root / "work");
        trm::SetDrivesRoot(m_root.string());
        // The trailing backslash lets Work() append a bare file name. The folder's name is longer
        // than one letter, so it is not taken for a drive under the root.
        m_work = trm::ToWindowsPath((m_root / "work").string()) + u"\\";
    }
    // Resetting puts the current directory back, so the process is no longer standing in the
    // scratch folder when that folder is removed.
    void TearDown() override {
        trm::ResetPlatform();
        fs::remove_all(m_root);
    }

    // An empty name gives the scratch folder itself, with its trailing backslash; the failure
    // cases use this to try opening a folder.
    std::u16string Work(std::u16string_view name) const { return m_work + std::u16string(name); }

    fs::path m_root;
    std::u16string m_work;
};

// Reads in binary so that bytes arrive unchanged. A file that cannot be opened gives an empty
// string, which lets callers expect "" for a file that must not exist.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Swaps the separators only and adds no drive, so the expected value in PathMapping is built
// without calling the function under test.
std::u16string Backslashed(const std::string& posix) {
    std::u16string text = trm::FromUtf8(posix);
    std::replace(text.begin(), text.end(), u'/', u'\\');
    return text;
}

TEST_F(Files, PathMapping) {
    const std::string root = m_root.string();
    struct Case {
        std::u16string windows;
        std::string posix;
    };
    // Z: stands for the POSIX root, and another letter for a folder of that letter under the
    // drives root. A path without a drive only has its separators turned, so a relative path stays
    // relative.
    const Case cases[] = {
        {u"Z:\\home\\user\\a.ini", "/home/user/a.ini"},
        {u"z:\\", "/"},
        {u"C:\\Data\\Труба.xls", root + "/C/Data/Труба.xls"},
        {u"C:\\", root + "/C/"},
        {u"\\tmp\\x.txt", "/tmp/x.txt"},
        {u"..\\styles\\default.sty", "../styles/default.sty"},
        {u"utb.ini", "utb.ini"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(trm::ToPosixPath(c.windows), c.posix) << trm::ToUtf8(c.windows);

    // The way back is not an exact mirror: the folder root/C without a final slash still becomes
    // "C:\" with one, because a drive's root is written that way.
    const Case back[] = {
        {u"Z:\\home\\user\\a.ini", "/home/user/a.ini"},
        {u"Z:\\", "/"},
        {u"C:\\Data\\Труба.xls", root + "/C/Data/Труба.xls"},
        {u"C:\\", root + "/C"},
        {u"Z:" + Backslashed(root) + u"\\CC\\x", root + "/CC/x"},  // not a drive folder
        {u"..\\styles", "../styles"},
    };
    for (const auto& c : back)
        EXPECT_EQ(trm::ToWindowsPath(c.posix), c.windows) << c.posix;
    // A bare drive, with neither backslash nor path, maps to the drive's folder, and the
    // lower-case letter becomes upper case.
    EXPECT_EQ(trm::ToPosixPath(u"c:"), root + "/C");
}

// A name whose bytes are no UTF-8 text goes to the file of those bytes and back to the same
// name; well-formed names, a real U+FFFD among them, are as they were.
TEST_F(Files, NamesKeepTheirBytesThroughTheWindowsForm) {
    const std::string names[] = {
        "caf\xE9.trmdoc",        // Latin-1
        "\xCF\xF0\xE8.xls",     // Windows-1251
        "cut\xC3",              // a sequence cut short
        "\xED\xA0\x80.txt",     // a surrogate written as UTF-8
        "\xC0\xAF.txt",         // an overlong form
        "Труба.xls",
        "\xEF\xBF\xBD.txt",     // the replacement character itself
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(testing::PrintToString(name));
        // Joined as plain bytes, so no conversion touches the name before ToWindowsPath sees it.
        const std::string posix = (m_root / "work").string() + "/" + name;
        const std::u16string windows = trm::ToWindowsPath(posix);
        EXPECT_EQ(trm::ToPosixPath(windows), posix);
        HANDLE file = CreateFileW(windows.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        // The file's content is its own name, so reading it back by the raw POSIX path proves that
        // the open reached this very file.
        ASSERT_TRUE(WriteFile(file, name.data(), static_cast<DWORD>(name.size()), &written, nullptr));
        ASSERT_TRUE(CloseHandle(file));
        EXPECT_EQ(ReadAll(posix), name);
    }
    // As many files as names: no two names fell together into one file, and none made a second
    // file under a changed name.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_root / "work"), fs::directory_iterator()), std::ssize(names));
}

TEST_F(Files, WriteThenReadBack) {
    const std::u16string name = Work(u"data.bin");
    HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, "hello world", 11, &written, nullptr));
    EXPECT_EQ(written, 11u);
    ASSERT_TRUE(CloseHandle(file));

    file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetFileSize(file, nullptr), 11u);
    // Skips the six bytes of "hello ", so the next read asks for 16 bytes and gets the five that
    // remain.
    EXPECT_EQ(SetFilePointer(file, 6, nullptr, FILE_BEGIN), 6u);
    char buffer[16] = {};
    DWORD read = 0;
    ASSERT_TRUE(ReadFile(file, buffer, sizeof buffer, &read, nullptr));
    EXPECT_EQ(std::string(buffer, read), "world");
    ASSERT_TRUE(ReadFile(file, buffer, sizeof buffer, &read, nullptr));
    EXPECT_EQ(read, 0u);  // at the end: success with nothing read
    // Three back from the end of 11 bytes is 8. Going 20 back from there would land at -12, before
    // the start, so the next call must fail.
    EXPECT_EQ(SetFilePointer(file, -3, nullptr, FILE_END), 8u);
    EXPECT_EQ(SetFilePointer(file, -20, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
    EXPECT_FALSE(WriteFile(file, "x", 1, &written, nullptr));  // opened for reading only
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    ASSERT_TRUE(CloseHandle(file));

    // Nothing has been opened since the close above, so the old handle value cannot have been
    // given to another file.
    EXPECT_FALSE(CloseHandle(file));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(ReadFile(file, buffer, 1, &read, nullptr));
}

// The steps share one file and depend on their order: each starts from what the step before left.
TEST_F(Files, CreationDispositions) {
    const std::u16string name = Work(u"a.txt");
    struct Step {
        DWORD disposition;
        bool opens;
        DWORD error;
        std::string contentAfter;
    };
    // Each step writes "N" at the start of the file when it opens it.
    const Step steps[] = {
        {OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND, ""},
        {TRUNCATE_EXISTING, false, ERROR_FILE_NOT_FOUND, ""},
        {CREATE_NEW, true, ERROR_SUCCESS, "2"},
        {CREATE_NEW, false, ERROR_FILE_EXISTS, "2"},
        {OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS, "4"},
        {CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS, "5"},
        {OPEN_EXISTING, true, ERROR_SUCCESS, "6"},
        {TRUNCATE_EXISTING, true, ERROR_SUCCESS, "7"},
    };
    int number = 0;
    for (const auto& step : steps) {
        // Steps that fail to open use up a number too, so the first content is "2", from the third
        // step, and the refused fourth step leaves it there. The mark must stay one digit, as one
        // byte is written.
        const std::string mark = std::to_string(number++);
        HANDLE file = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, step.disposition, 0, nullptr);
        EXPECT_EQ(file != INVALID_HANDLE_VALUE, step.opens) << mark;
        // Opening can succeed and still report ERROR_ALREADY_EXISTS: that is how OPEN_ALWAYS and
        // CREATE_ALWAYS tell that the file was there before.
        EXPECT_EQ(GetLastError(), step.error) << mark;
        if (file != INVALID_HANDLE_VALUE) {
            WriteFile(file, mark.data(), 1, nullptr, nullptr);
            CloseHandle(file);
        }
        EXPECT_EQ(ReadAll(trm::ToPosixPath(name)), step.contentAfter) << mark;
    }
}

TEST_F(Files, OpeningFailuresSetTheLastError) {
    struct Case {
        std::u16string name;
        DWORD disposition;
        DWORD error;
    };
    const Case cases[] = {
        {Work(u"missing.txt"), OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
        {Work(u"no\\such\\folder.txt"), CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
        {Work(u""), OPEN_EXISTING, ERROR_ACCESS_DENIED},  // the folder itself
        {u"", OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
    };
    for (const auto& c : cases) {
        // Clears the code left by the case before, so a failure that sets none cannot pass on an
        // old value.
        SetLastError(0);
        EXPECT_EQ(CreateFileW(c.name.c_str(), GENERIC_READ, 0, nullptr, c.disposition, 0, nullptr), INVALID_HANDLE_VALUE)
            << trm::ToUtf8(c.name);
        EXPECT_EQ(GetLastError(), c.error) << trm::ToUtf8(c.name);
    }
}

// A named pipe whose other end nobody holds opens for reading at once, reading as an empty file,
// and is refused at once for writing; neither waits for the other end.
TEST_F(Files, ANamedPipeWithoutItsOtherEndWaitsForNothing) {
    const fs::path pipe = m_root / "work" / "pipe.xml";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0666), 0);
    // The open runs on a thread of its own, because an open that waits for the pipe's other end
    // would otherwise hang the whole test run.
    auto reading = std::async(std::launch::async, [&] {
        return CreateFileW(Work(u"pipe.xml").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    });
    // A future from std::async waits for its thread when destroyed, so merely failing here would
    // still hang. Opening the pipe for writing first releases the blocked reader.
    if (reading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // The other end, so that the waiting open ends and the test can.
        close(open(pipe.c_str(), O_WRONLY));
        FAIL() << "opening the named pipe waited for its other end";
    }
    const HANDLE file = reading.get();
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    char byte = 0;
    // Starts at 1 so that the 0 expected below must have been stored by ReadFile.
    DWORD got = 1;
    EXPECT_TRUE(ReadFile(file, &byte, 1, &got, nullptr));
    EXPECT_EQ(got, 0u);
    CloseHandle(file);
    EXPECT_EQ(CreateFileW(Work(u"pipe.xml").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
}

TEST_F(Files, OtherDrivesLiveUnderTheDrivesRoot) {
    HANDLE file = CreateFileW(u"D:\\report.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);  // the drive's folder is made on first use
    CloseHandle(file);
    EXPECT_TRUE(fs::exists(m_root / "D" / "report.txt"));
}

TEST_F(Files, FileTimeIsTheLastWriteSince1601) {
    const std::u16string name = Work(u"t.txt");
    HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    const std::string path = trm::ToPosixPath(name);
    // utimensat takes the access time first and the write time second. Only the write time has the
    // extra 500 ns, so reading the wrong one would give a different tick count.
    const timespec times[2] = {{1000000000, 0}, {1000000000, 500}};  // 2001-09-09 01:46:40.0000005 UTC
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);

    file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    FILETIME written{};
    ASSERT_TRUE(GetFileTime(file, nullptr, nullptr, &written));
    CloseHandle(file);
    const std::uint64_t ticks = (std::uint64_t(written.dwHighDateTime) << 32) | written.dwLowDateTime;
    // Ticks are 100 ns each, counted from 1601: 11644473600 seconds lie between 1601 and 1970,
    // each second is 10000000 ticks, and 500 ns adds the last 5.
    EXPECT_EQ(ticks, (1000000000ull + 11644473600ull) * 10000000ull + 5);
}

// One sequence over the same few files, where each step needs the state left before it: b holds
// "A" after the copy, and a is gone after the move to c.
TEST_F(Files, DeleteCopyMoveAndFolders) {
    const std::u16string a = Work(u"a.txt"), b = Work(u"b.txt"), c = Work(u"c.txt"), dir = Work(u"sub");
    std::ofstream(trm::ToPosixPath(a)) << "A";
    std::ofstream(trm::ToPosixPath(b)) << "B";

    EXPECT_FALSE(CopyFileW(a.c_str(), b.c_str(), TRUE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    // Opening the target with truncation before reading the source would empty the file, so the
    // content is checked along with the result.
    EXPECT_FALSE(CopyFileW(a.c_str(), a.c_str(), FALSE));  // must not wipe the source
    EXPECT_EQ(ReadAll(trm::ToPosixPath(a)), "A");
    ASSERT_TRUE(CopyFileW(a.c_str(), b.c_str(), FALSE));
    EXPECT_EQ(ReadAll(trm::ToPosixPath(b)), "A");

    EXPECT_FALSE(MoveFileW(a.c_str(), b.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    ASSERT_TRUE(MoveFileW(a.c_str(), c.c_str()));
    EXPECT_EQ(GetFileAttributesW(a.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(GetFileAttributesW(c.c_str()), FILE_ATTRIBUTE_ARCHIVE);

    ASSERT_TRUE(CreateDirectoryW(dir.c_str(), nullptr));
    EXPECT_EQ(GetFileAttributesW(dir.c_str()), FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_FALSE(CreateDirectoryW(dir.c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // Only the last folder of a path is made; the parent x does not exist.
    EXPECT_FALSE(CreateDirectoryW(Work(u"x\\y").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

    ASSERT_TRUE(DeleteFileW(c.c_str()));
    EXPECT_FALSE(DeleteFileW(c.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(DeleteFileW(dir.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

// "<folder>\BMDXXXX.tmp" with four upper-case hex digits.
bool IsTempName(std::u16string_view name) {
    const std::size_t slash = name.rfind(u'\\');
    if (slash == std::u16string_view::npos)
        return false;
    const std::u16string_view file = name.substr(slash + 1);
    const auto isHex = [](char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'); };
    // Eleven characters are the three of the prefix, four digits and the four of ".tmp". The size
    // is tested first, so the iterators at 3 and 7 stay within the name.
    return file.size() == 11 && file.starts_with(u"BMD") && file.ends_with(u".tmp") &&
           std::all_of(file.begin() + 3, file.begin() + 7, isHex);
}

TEST_F(Files, TempPathAndTempFileNames) {
    setenv("TMPDIR", m_root.c_str(), 1);
    WCHAR path[512];
    const DWORD length = GetTempPathW(512, path);
    ASSERT_GT(length, 0u);
    const std::u16string tempPath(path, length);
    EXPECT_EQ(tempPath, trm::ToWindowsPath(m_root.string()) + u"\\");
    // On success the length leaves out the terminator; when the buffer is too small, the size
    // returned counts it.
    EXPECT_EQ(GetTempPathW(2, path), length + 1);  // too small: the size needed
    unsetenv("TMPDIR");

    WCHAR longPath[512];
    EXPECT_EQ(GetLongPathNameW(tempPath.c_str(), longPath, 512), length);
    EXPECT_EQ(std::u16string(longPath), tempPath);

    WCHAR first[MAX_PATH], second[MAX_PATH];
    // Only the first three characters of the prefix are used, so "BMDX" gives a BMD name like the
    // call after it. Number 0 asks for a free name and creates the file, which keeps the second
    // call from returning the same one.
    const UINT n1 = GetTempFileNameW(tempPath.c_str(), u"BMDX", 0, first);
    const UINT n2 = GetTempFileNameW(tempPath.c_str(), u"BMD", 0, second);
    ASSERT_NE(n1, 0u);
    ASSERT_NE(n2, 0u);
    EXPECT_NE(std::u16string(first), std::u16string(second));
    for (const WCHAR* name : {first, second}) {
        EXPECT_TRUE(IsTempName(name)) << trm::ToUtf8(name);
        EXPECT_EQ(GetFileAttributesW(name), FILE_ATTRIBUTE_ARCHIVE);  // the file is made
        EXPECT_TRUE(DeleteFileW(name));
    }

    // A number other than 0 is used as given, written as four hex digits, and no file is made.
    EXPECT_EQ(GetTempFileNameW(m_work.c_str(), u"BMD", 0x1A2B, first), 0x1A2Bu);
    EXPECT_EQ(std::u16string(first), Work(u"BMD1A2B.tmp"));
    EXPECT_EQ(GetFileAttributesW(first), INVALID_FILE_ATTRIBUTES);  // only named

    EXPECT_EQ(GetTempFileNameW(Work(u"none").c_str(), u"BMD", 0, first), 0u);
    EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
}

TEST_F(Files, CurrentDirectoryIsRestoredByReset) {
    WCHAR before[1024];
    ASSERT_GT(GetCurrentDirectoryW(1024, before), 0u);
    ASSERT_TRUE(SetCurrentDirectoryW(m_work.c_str()));
    WCHAR now[1024];
    const DWORD length = GetCurrentDirectoryW(1024, now);
    // The current directory comes back without a trailing backslash, so one is added to match
    // m_work.
    EXPECT_EQ(std::u16string(now, length) + u"\\", m_work);
    EXPECT_EQ(GetCurrentDirectoryW(0, nullptr), length + 1);

    EXPECT_FALSE(SetCurrentDirectoryW(Work(u"none").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    // The scratch folder is still the current directory here, as the failed change above did not
    // move it, so the reset has something to undo.
    trm::ResetPlatform();
    WCHAR after[1024];
    GetCurrentDirectoryW(1024, after);
    EXPECT_EQ(std::u16string(after), std::u16string(before));
}

}  // namespace
