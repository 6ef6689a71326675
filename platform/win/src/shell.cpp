/*
 * Answers ShellExecuteW calls by logging them, telling a registered listener which file an open
 * request names, and launching the desktop opener only while shell opening is switched on. With
 * the switch off, which is the initial state, an open request still reaches the listener but
 * reports success without checking the file or starting a process. The switch and the listener are
 * file-wide state, and the reset hook puts both back to their defaults.
 */
#include "win/shell.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "win/eventlog.h"
#include "win/files.h"
#include "win/text.h"
#include "filepath.h"

extern char** environ;

namespace {

// Callers of ShellExecute treat a value above 32 as success, so 42 passes while the SE_ERR codes
// fall below that limit.
constexpr LONG_PTR kExecuted = 42;

std::atomic<bool> gShellOpen{false};

HINSTANCE Result(LONG_PTR code) {
    return reinterpret_cast<HINSTANCE>(code);
}

bool IsOpenVerb(LPCWSTR verb) {
    return !verb || trm::View(verb) == u"open";
}

// Starts the desktop's opener on the file, without a shell, and reaps it in the background.
bool StartOpener(const std::string& path) {
    char program[] = "xdg-open";
    std::string argument = path;
    // The spawn call takes pointers to mutable char, hence the local array and the string copy;
    // the list must end in null.
    char* argv[] = {program, argument.data(), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, program, nullptr, nullptr, argv, environ) != 0)
        return false;
    // Waiting on a detached thread keeps the caller from blocking and the finished child from
    // staying a zombie. The exit status is dropped, so true means only that the opener started.
    std::thread([child] {
        int status = 0;
        waitpid(child, &status, 0);
    }).detach();
    return true;
}

std::function<void(const std::string&)> gOpenedFileListener;

// The initializer exists for its side effect: the comma expression registers the hook during
// static initialization and then yields true.
const bool gResetHooked = (trm::AddResetHook([] {
                               trm::SetShellOpen(false);
                               trm::SetOpenedFileListener(nullptr);
                           }),
                           true);

// The file's POSIX path, a relative one taken in `directory`.
std::string PathIn(LPCWSTR file, LPCWSTR directory) {
    std::string path = trm::detail::FilePath(trm::View(file));
    // With converted values "/tmp/a" and "b.txt" the result is "/tmp/a/b.txt"; an absolute file or
    // an empty directory leaves the path as it is.
    if (!path.empty() && path.front() != '/' && trm::StrLen(directory) > 0)
        path = trm::detail::FilePath(trm::View(directory)) + '/' + path;
    return path;
}

// The listener hears the full path of a file there is, a relative one from the working folder.
void TellOpened(const std::string& path) {
    if (!gOpenedFileListener || path.empty())
        return;
    std::error_code ignored;
    gOpenedFileListener(std::filesystem::absolute(path, ignored).lexically_normal().string());
}

}  // namespace

HINSTANCE ShellExecuteW(HWND, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, INT show) {
    trm::LogEvent("shell", "verb=" + trm::ToUtf8(trm::View(verb)) + " file=" + trm::ToUtf8(trm::View(file)) +
                               " params=" + trm::ToUtf8(trm::View(parameters)) + " dir=" +
                               trm::ToUtf8(trm::View(directory)) + " show=" + std::to_string(show));
    // Other verbs, such as "print", are logged and reported as done, without reaching the
    // listener.
    if (!IsOpenVerb(verb))
        return Result(kExecuted);
    const std::string path = PathIn(file, directory);
    // Comes before the switch and the existence check, so the listener also hears of files that
    // turn out to be missing.
    TellOpened(path);
    if (!gShellOpen)
        return Result(kExecuted);
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return Result(SE_ERR_FNF);
    return Result(StartOpener(path) ? kExecuted : SE_ERR_NOASSOC);
}

namespace trm {

void SetShellOpen(bool on) {
    gShellOpen = on;
}

void SetOpenedFileListener(std::function<void(const std::string& path)> listener) {
    gOpenedFileListener = std::move(listener);
}

}  // namespace trm
