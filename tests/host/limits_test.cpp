// Sessions played under a resource limit of the process (memory, file size), each in a child of
// its own: what runs out is said for what it is, the session ends with 1, and no file is harmed.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "trmhost/host.h"
#include "trmhost/options.h"
#include "trmhost/platformsession.h"
#include "trmtest/fixture.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using trm::host::HostOptions;

class LimitsTest : public trm::test::PlatformTest {
protected:
    static std::string FileText(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // Plays the script in a child under `limit` of `resource` (none for 0); its exit code, and its
    // standard error in `error`.
    int PlayLimited(const HostOptions& options, int resource, rlim_t limit, std::string& error) {
        const std::string said = TempDir() + "/said.txt";
        const pid_t child = fork();
        if (child == 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit bound{limit, limit};
            if (limit != 0 && setrlimit(resource, &bound) != 0)
                _exit(99);
            std::istringstream in;
            std::ostringstream out;
            std::ostringstream err;
            int exit = 0;
            {
                // As trmhost's own start names the settings folder.
                const trm::host::SessionSettings settings(options);
                trm::host::Host host(options, in, out, err);
                trm::host::PlatformSession platform;
                platform.Attach(host);
                exit = host.Run();
            }
            std::ofstream(said) << err.str();
            _exit(exit);
        }
        int status = 0;
        waitpid(child, &status, 0);
        error = FileText(said);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // The exit of a program the system could not load.
    static constexpr int kCannotStart = 127;

    // Runs trmhost on the script with the settings folder, under `limit` of its address space
    // (none for 0); its exit code, and its standard error in `error`.
    int RunLimited(const std::string& script, const std::string& settings, rlim_t limit, std::string& error) {
        const std::string said = TempDir() + "/said.txt";
        const pid_t child = fork();
        if (child == 0) {
            const rlimit bound{limit, limit};
            const int file = open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if ((limit != 0 && setrlimit(RLIMIT_AS, &bound) != 0) || file < 0 || dup2(file, STDERR_FILENO) < 0)
                _exit(99);
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, STDOUT_FILENO);
            execl(TRMHOST_PROGRAM, TRMHOST_PROGRAM, "--script", script.c_str(), "--settings", settings.c_str(),
                  static_cast<char*>(nullptr));
            _exit(kCannotStart);
        }
        int status = 0;
        waitpid(child, &status, 0);
        error = FileText(said);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // The rows of the database's main tables, as "elements,nodes,rows"; empty when it cannot be read.
    static std::string SeedRows(const std::string& path) {
        sqlite3* handle = nullptr;
        std::string rows;
        if (sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* query = nullptr;
            sqlite3_prepare_v2(handle,
                               "SELECT (SELECT count(*) FROM elements) || ',' || (SELECT count(*) FROM nodes) || ',' "
                               "|| (SELECT count(*) FROM dbrows)",
                               -1, &query, nullptr);
            if (query && sqlite3_step(query) == SQLITE_ROW)
                rows = reinterpret_cast<const char*>(sqlite3_column_text(query, 0));
            sqlite3_finalize(query);
        }
        sqlite3_close_v2(handle);
        return rows;
    }

    // The address space the process holds now.
    static rlim_t AddressSpace() {
        std::ifstream statm("/proc/self/statm");
        unsigned long pages = 0;
        statm >> pages;
        return static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
    }
};

// Memory that runs out at any step of a session (loading the plug-ins, opening the database, the
// document, playing) is said as that, never as a library that is missing, a document this
// platform cannot read or a damaged database; the session ends with 1 and the document keeps its
// bytes. The limits step through the whole start-up.
TEST_F(LimitsTest, MemoryRunningOutAnywhereIsCalledThat) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space: no limit of it (RLIMIT_AS) can be set";
#else
    const std::string document = TempDir() + "/pipes.trmdoc";
    HostOptions options;
    options.script = TempDir() + "/session.trms";
    options.document = document;
    std::ofstream(options.script) << "command insertPart 19075000000001.0 0,0,0\n";
    std::string error;
    ASSERT_EQ(PlayLimited(options, RLIMIT_AS, 0, error), trm::host::kExitOk) << error;
    const std::string bytes = FileText(document);
    std::ofstream(options.script) << "command insertPart 19075000000001.0 100,0,0\ncommand objects\n";
    int ranOut = 0;
    const rlim_t base = AddressSpace();
    for (rlim_t more = 0; more <= (rlim_t{400} << 20); more += rlim_t{1} << 20) {
        SCOPED_TRACE(std::to_string(more >> 20) + " MB more");
        const int exit = PlayLimited(options, RLIMIT_AS, base + more, error);
        if (exit == trm::host::kExitOk)
            break;
        EXPECT_EQ(exit, trm::host::kExitFailed) << error;
        EXPECT_NE(error.find("the memory ran out"), std::string::npos) << error;
        for (const char* blamed : {"cannot load", "not a document", "damaged", "could not be written"})
            EXPECT_EQ(error.find(blamed), std::string::npos) << error;
        EXPECT_EQ(FileText(document), bytes);
        ++ranOut;
    }
    EXPECT_GT(ranOut, 0) << "no limit was tight enough to matter";
    // With the memory it needs, the same session goes through.
    EXPECT_EQ(PlayLimited(options, RLIMIT_AS, 0, error), trm::host::kExitOk) << error;
#endif
}

// Memory that runs out as trmhost starts on a settings folder that has no database yet leaves no
// file half-made there: the database is seeded beside its place and takes its name whole. The
// next session, with the memory it needs, opens it and finds every row of the seed. Played by
// the program itself, started afresh under each limit: a child of this process would start from
// what the earlier tests left in its memory, past the steps where the database is made.
TEST_F(LimitsTest, MemoryRunningOutAtTheStartLeavesNoDatabaseHalfMade) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space: no limit of it (RLIMIT_AS) can be set";
#else
    const std::string script = TempDir() + "/session.trms";
    std::ofstream(script) << "clock +1\n";
    std::string error;
    ASSERT_EQ(RunLimited(script, TempDir() + "/roomy", 0, error), trm::host::kExitOk) << error;
    const std::string seeded = SeedRows(TempDir() + "/roomy/platform.db");
    ASSERT_FALSE(seeded.empty());
    int ranOut = 0;
    for (rlim_t limit = rlim_t{40} << 20; limit <= (rlim_t{400} << 20); limit += rlim_t{2} << 20) {
        SCOPED_TRACE(std::to_string(limit >> 20) + " MB");
        const std::string settings = TempDir() + "/settings" + std::to_string(limit >> 20);
        std::filesystem::create_directory(settings);
        const std::string database = settings + "/platform.db";
        const int exit = RunLimited(script, settings, limit, error);
        if (exit == trm::host::kExitOk)
            break;
        // Too little to load the program at all.
        if (exit == kCannotStart)
            continue;
        ++ranOut;
        EXPECT_EQ(exit, trm::host::kExitFailed) << error;
        EXPECT_NE(error.find("the memory ran out"), std::string::npos) << error;
        for (const auto& entry : std::filesystem::directory_iterator(settings))
            EXPECT_EQ(entry.path().filename(), "platform.db") << "left behind";
        if (std::filesystem::exists(database)) {
            EXPECT_EQ(SeedRows(database), seeded) << "a database left half-made";
        }
        EXPECT_EQ(RunLimited(script, settings, 0, error), trm::host::kExitOk) << error;
        EXPECT_EQ(error.find("database"), std::string::npos) << error;
        EXPECT_EQ(SeedRows(database), seeded);
    }
    EXPECT_GT(ranOut, 0) << "no limit was tight enough to matter";
#endif
}

// A settings file that cannot be written (a full device; here a size limit of the process,
// SIGXFSZ ignored) loses the change: said, naming the value not kept, and the session ends with 1.
// With room, the same session keeps it.
TEST_F(LimitsTest, ASettingsWriteThatFailsIsSaid) {
    const std::string settings = TempDir() + "/settings";
    HostOptions seed;
    seed.script = TempDir() + "/seed.trms";
    seed.settings = settings;
    std::ofstream(seed.script) << "clock +1\n";
    std::string error;
    // A first session makes the settings folder and its database; the settings file is then made
    // larger than the limit, which leaves room for the database.
    ASSERT_EQ(PlayLimited(seed, RLIMIT_FSIZE, 0, error), trm::host::kExitOk) << error;
    const rlim_t limit = std::filesystem::file_size(settings + "/platform.db") + (rlim_t{1} << 20);
    std::ofstream(settings + "/settings.trm") << "# TRM settings 1\n[\"Pad\"]\n\"Pad\" = \"" << std::string(limit, 'x')
                                              << "\"\n";
    const std::string before = FileText(settings + "/settings.trm");

    HostOptions options = seed;
    options.script = std::string(TRM_EXAMPLES_DIR) + "/sharedsets_b.trms";
    options.document = TempDir() + "/sets.trmdoc";
    EXPECT_EQ(PlayLimited(options, RLIMIT_FSIZE, limit, error), trm::host::kExitFailed) << error;
    EXPECT_NE(error.find("trmhost: the settings file " + settings +
                         "/settings.trm could not be written (the file is larger than this session may write): the "
                         "value \""),
              std::string::npos)
        << error;
    EXPECT_NE(error.find("\" is not kept"), std::string::npos) << error;
    EXPECT_EQ(FileText(settings + "/settings.trm"), before);

    // With room, a session on a settings folder of its own keeps it.
    options.settings = TempDir() + "/roomy";
    EXPECT_EQ(PlayLimited(options, RLIMIT_FSIZE, 0, error), trm::host::kExitOk) << error;
    EXPECT_EQ(error.find("not kept"), std::string::npos) << error;
}

}  // namespace
