// Replacing a file whole or not at all: the refusals and their reasons, links, modes, hard
// links, two writers at once, a write cut short by the file-size limit, and a person who may
// not write a file of the superuser's.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>

#include "win/replacefile.h"

namespace fs = std::filesystem;

namespace {

class ReplaceFile : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = fs::temp_directory_path() / ("trm-replace-" + std::to_string(getpid()));
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    std::string At(const std::string& name) const { return (m_folder / name).string(); }

    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void Put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

    static bool Replace(const std::string& path, const std::string& text, trm::FileReplacement& file) {
        if (file.Begin(path))
            file.Write(text.data(), text.size());
        return file.Commit();
    }

    std::set<std::string> Names() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_folder))
            names.insert(entry.path().filename().string());
        return names;
    }

    // Runs `body` in a child process; its exit code.
    static int InChild(const std::function<int()>& body) {
        const pid_t child = fork();
        if (child == 0)
            _exit(body());
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
    }

    fs::path m_folder;
};

TEST_F(ReplaceFile, ReplacesWholeKeepingModeLinksAndOtherNames) {
    const std::string file = At("plan.dbf");
    Put(file, "old");
    chmod(file.c_str(), 0640);
    fs::create_symlink("plan.dbf", At("link.dbf"));
    fs::create_hard_link(file, At("second.dbf"));
    // Names another writer might have left or planted beside the file are not this one's.
    Put(At("victim"), "victim");
    fs::create_symlink("victim", At("plan.dbf.part"));
    fs::create_symlink("victim", At("plan.dbf.partial"));

    trm::FileReplacement through;
    ASSERT_TRUE(Replace(At("link.dbf"), "new content", through)) << through.Reason();
    EXPECT_EQ(through.Target(), file);
    EXPECT_TRUE(fs::is_symlink(At("link.dbf")));
    EXPECT_EQ(Read(file), "new content");
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    // The write-beside-then-rename gives the chosen name a new file: another hard link keeps
    // the content it had.
    EXPECT_EQ(Read(At("second.dbf")), "old");
    EXPECT_EQ(Read(At("victim")), "victim");
    EXPECT_EQ(Names(), (std::set<std::string>{"plan.dbf", "link.dbf", "second.dbf", "victim", "plan.dbf.part",
                                              "plan.dbf.partial"}));

    // A link to a missing file makes the file it names, with the mode of a plain create.
    fs::create_symlink("made.dbf", At("dangling"));
    trm::FileReplacement made;
    ASSERT_TRUE(Replace(At("dangling"), "made", made)) << made.Reason();
    EXPECT_TRUE(fs::is_symlink(At("dangling")));
    EXPECT_EQ(Read(At("made.dbf")), "made");
    const mode_t mask = umask(0);
    umask(mask);
    ASSERT_EQ(stat(At("made.dbf").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0666u & ~mask);

    // The longest name the file system takes leaves room for the temporary file.
    const std::string longest = At(std::string(255, 'n'));
    trm::FileReplacement named;
    EXPECT_TRUE(Replace(longest, "long", named)) << named.Reason();
    EXPECT_EQ(Read(longest), "long");
}

TEST_F(ReplaceFile, RefusesWhatMayNotBeReplacedWithTheReasonAndTouchesNothing) {
    fs::create_directory(At("folder"));
    ASSERT_EQ(mkfifo(At("pipe").c_str(), 0666), 0);
    Put(At("readonly"), "kept");
    chmod(At("readonly").c_str(), 0444);
    fs::create_symlink("nowhere/file", At("into-missing"));
    const struct {
        std::string path;
        trm::ReplaceFault fault;
        const char* reason;
    } cases[] = {
        {"", trm::ReplaceFault::EmptyName, "no file name was given"},
        {At("folder") + "/", trm::ReplaceFault::IsFolder, "it is a folder"},
        {At("folder"), trm::ReplaceFault::IsFolder, "it is a folder"},
        {At("pipe"), trm::ReplaceFault::NotRegularFile, "it is not a regular file"},
        {"/dev/null", trm::ReplaceFault::NotRegularFile, "it is not a regular file"},
        {At("readonly"), trm::ReplaceFault::ReadOnly, "the file is read-only"},
        {At("missing/file"), trm::ReplaceFault::NoFolder, "its folder does not exist"},
        {At("into-missing"), trm::ReplaceFault::NoFolder, "its folder does not exist"},
        {At(std::string(256, 'n')), trm::ReplaceFault::BadName, "the name is not a valid file name"},
    };
    const std::set<std::string> before = Names();
    for (const auto& each : cases) {
        trm::FileReplacement file;
        EXPECT_FALSE(file.Begin(each.path)) << each.path;
        EXPECT_FALSE(file.Commit()) << each.path;
        EXPECT_EQ(file.Fault(), each.fault) << each.path;
        EXPECT_EQ(file.Reason(), each.reason) << each.path;
    }
    EXPECT_EQ(Names(), before);
    EXPECT_EQ(Read(At("readonly")), "kept");
}

// Each writer has its own temporary file: the last to finish wins whole, and neither says it
// wrote a file that is then gone. The old file stays until the new one takes its place.
TEST_F(ReplaceFile, TwoWritersAtOnceLeaveOneWholeFile) {
    const std::string file = At("shared.dbf");
    Put(file, "old");
    trm::FileReplacement first, second;
    ASSERT_TRUE(first.Begin(file));
    ASSERT_TRUE(second.Begin(file));
    EXPECT_NE(first.Temporary(), second.Temporary());
    first.Write("first, longer content", 21);
    second.Write("second", 6);
    EXPECT_EQ(Read(file), "old");
    EXPECT_TRUE(first.Commit());
    EXPECT_EQ(Read(file), "first, longer content");
    EXPECT_TRUE(second.Commit());
    EXPECT_EQ(Read(file), "second");
    EXPECT_EQ(Names(), std::set<std::string>{"shared.dbf"});

    // Made read-only while written: not replaced.
    trm::FileReplacement late;
    ASSERT_TRUE(late.Begin(file));
    late.Write("late", 4);
    chmod(file.c_str(), 0444);
    EXPECT_FALSE(late.Commit());
    EXPECT_EQ(late.Fault(), trm::ReplaceFault::ReadOnly);
    EXPECT_EQ(Read(file), "second");
    EXPECT_EQ(Names(), std::set<std::string>{"shared.dbf"});
}

TEST_F(ReplaceFile, AWriteCutShortByTheSizeLimitKeepsTheOldFile) {
    const std::string file = At("big.dbf");
    Put(file, "old");
    const int code = InChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        trm::FileReplacement big;
        const std::string bytes(8192, 'x');
        const bool done = Replace(file, bytes, big);
        return !done && big.Fault() == trm::ReplaceFault::TooLarge &&
                       big.Reason() == "the file is too large for this system's limit"
                   ? 0
                   : 1;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Read(file), "old");
    EXPECT_EQ(Names(), std::set<std::string>{"big.dbf"});
}

// The access rules decide, not the mode bits alone: a file of the superuser with mode 644 in a
// folder anyone may write is not this person's to replace.
TEST_F(ReplaceFile, APersonMayNotReplaceAFileOfTheSuperuser) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs the superuser to play another person";
    chmod(m_folder.c_str(), 0777);
    const std::string file = At("root.dbf");
    Put(file, "root's");
    chmod(file.c_str(), 0644);
    const int code = InChild([&] {
        if (setgid(65534) != 0 || setuid(65534) != 0)
            return 2;
        trm::FileReplacement file2;
        return !Replace(file, "mine", file2) && file2.Fault() == trm::ReplaceFault::ReadOnly ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Read(file), "root's");
    EXPECT_EQ(Names(), std::set<std::string>{"root.dbf"});
}

}  // namespace
