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
