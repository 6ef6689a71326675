// The document and the platform database on disk as trmhost meets them: read-only files, a
// document reached through a link, one damaged object, and two sessions on one settings folder
// and one document.
#include <fcntl.h>
#include <grp.h>
#include <sqlite3.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <bit>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "examplesession.h"
#include "otheruser.h"
#include "tmtyp/calccatalog.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/database.h"
#include "win/commctrl.h"
#include "win/dialog.h"
#include "win/pictureobserver.h"
#include "win/text.h"
#include "win/window.h"

namespace {

namespace fs = std::filesystem;

constexpr ULONGLONG kGearMaterials = 0x42B1EA0DCFE18300;

std::string Resource(const char* name) {
    return std::string(TRM_HOST_RESOURCES_DIR) + "/" + name;
}

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

mode_t ModeOf(const std::string& path) {
    struct stat info {};
    stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

// The grades of the gear materials the database file holds.
std::vector<std::u16string> SteelsIn(const std::string& path) {
    ITmDatabase* raw = nullptr;
    std::vector<std::u16string> grades;
    if (FAILED(trmOpenDatabase(trm::FromUtf8(path).c_str(), &raw)))
        return grades;
    TObjPtr<ITmDatabase> database;
    database.Attach(raw);
    TObjPtr<IDBElement> materials;
    materials.Attach(database->getElement(0, std::bit_cast<double>(kGearMaterials), 0));
    TObjPtr<IDBTable> table;
    table.Attach(materials->getTable(0, 0, 0));
    for (LONG row = 0; row < table->getRowCount(); ++row) {
        TrmStringW grade;
        table->getText(row, 0, grade);
        grades.emplace_back(grade.GetString());
    }
    return grades;
}

// The script that adds a steel of that grade through the pinion's materials list: session A's
// of the two-session reproducer, session B's the example the demo plays in two sessions at once.
std::string SteelScript(const std::string& session, const std::string& grade) {
    std::string script = session == "A" ? FileText(Resource("trmhost-database-two-sessions-a.trms"))
                                        : FileText(TRM_EXAMPLES_DIR "/sharedsteel_b.trms");
    const std::string name = "Steel of session " + session;
    return script.replace(script.find(name), name.size(), grade);
}

class FilesSession : public ExampleSession {
protected:
    // A copy of the resource in the test's folder.
    std::string Copy(const char* resource, const std::string& name) {
        const std::string path = TempDir() + "/" + name;
        fs::copy_file(Resource(resource), path);
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                  fs::perms::others_read);
        return path;
    }

    // Plays a script of the test resources on the document of the test's folder.
    int PlayResource(const char* script, trm::HostIdentity host, const std::string& document) {
        return PlayText("play \"" + Resource(script) + "\"\n", host, document);
    }

    // NewProcess, its database files waiting a second for another program's hold rather than the
    // product's few: a test of a hold kept past the wait need not sit through the whole of it.
    void NewProcessWaitingLess() {
        NewProcess();
        trm::SetDatabaseBusyWait(1000);
    }
};

// A read-only document is opened read-only, said so at the start, and its save is refused in
// words: the file keeps its bytes and its mode. The permission bits are read, so a superuser's
// session is refused too.
TEST_F(FilesSession, AReadOnlyDocumentIsReadAndNotSavedOver) {
    const std::string path = Copy("hostdocument-route-small.trmdoc", "readonly.trmdoc");
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    const std::string before = FileText(path);
    EXPECT_EQ(PlayResource("trmhost-document-erase-tube.trms", trm::kInventorHost, "readonly.trmdoc"),
              trm::host::kExitFailed);
    const std::string err = m_err.str();
    EXPECT_NE(err.find("trmhost: the document " + path + " is read-only (its file cannot be written)"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("trmhost: cannot save the document " + path + ": it is read-only"), std::string::npos) << err;
    EXPECT_TRUE(FileText(path) == before) << "the file keeps its bytes";
    EXPECT_EQ(ModeOf(path), 0444u);
}

// A device that fills up while the document is saved: the person is told why in words, and no
// partial file is left. A small memory file system stands in for the device where the session
// may mount one.
TEST_F(FilesSession, ASaveOnAFullDeviceSaysWhy) {
    const std::string small = TempDir() + "/small";
    fs::create_directory(small);
    if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=16k") != 0)
        GTEST_SKIP() << "no file system may be mounted here: " << std::strerror(errno);
    {
        std::ofstream fill(small + "/fill", std::ios::binary);
        const std::string block(4096, 'x');
        while (fill.write(block.data(), static_cast<std::streamsize>(block.size())))
            ;
    }
    const int exit = PlayText("command insertPart 19075000000001.0 0,0,0\n", trm::kDwgHost, "small/full.trmdoc");
    const bool partialLeft = fs::exists(small + "/full.trmdoc.partial");
    umount(small.c_str());
    EXPECT_EQ(exit, trm::host::kExitFailed);
    EXPECT_NE(m_err.str().find("trmhost: cannot save the document " + small +
                               "/full.trmdoc: writing failed: no space left on the device; this session's changes "
                               "to it are not saved\n"),
              std::string::npos)
        << m_err.str();
    EXPECT_FALSE(partialLeft);
}

// A document the session may not save (a read-only file, or a file in a folder that cannot be
// written), in either language: said at the start; a session that only looked at it ends well,
// one that changed it is refused in words naming what keeps it, and the file keeps its bytes.
TEST_F(FilesSession, ADocumentTheSessionMayNotSaveIsSaidAtTheStartAndOnlyAChangeIsRefused) {
    const std::string folder = TempDir() + "/kept";
    struct Case {
        const char* name;
        bool folderReadOnly;
        trm::host::Language language;
        const char* script;
        int exit;
        std::vector<std::string> said;  // "%P" stands for the document, "%F" for its folder
        const char* notSaid;
    };
    const Case cases[] = {
        {"read-only file looked at (the demo's example)", false, trm::host::Language::English,
         "play \"" TRM_EXAMPLES_DIR "/docreadonly.trms\"\n", trm::host::kExitOk,
         {"trmhost: the document %P is read-only (its file cannot be written)"}, "cannot save"},
        {"read-only folder, a tube erased", true, trm::host::Language::English, "command erase 2\n",
         trm::host::kExitFailed,
         {"trmhost: the document %P is read-only (its folder %F cannot be written)",
          "trmhost: cannot save the document %P: its folder %F cannot be written; this session's changes to it are "
          "not saved"},
         nullptr},
        {"read-only file, a tube erased, in Russian", false, trm::host::Language::Russian, "command erase 2\n",
         trm::host::kExitFailed,
         {"trmhost: документ %P только для чтения (его файл защищён от записи)",
          "trmhost: не удалось сохранить документ %P: он только для чтения (его файл защищён от записи); изменения "
          "этого сеанса в нём не сохранены"},
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder);
        fs::create_directory(folder);
        const std::string path = Copy("hostdocument-route-small.trmdoc", "kept/route.trmdoc");
        ASSERT_EQ(chmod(c.folderReadOnly ? folder.c_str() : path.c_str(), c.folderReadOnly ? 0555 : 0444), 0);
        const std::string before = FileText(path);
        NewProcess();
        EXPECT_EQ(PlayText(c.script, trm::kInventorHost, "kept/route.trmdoc", nullptr, c.language), c.exit);
        chmod(folder.c_str(), 0755);
        const std::string err = m_err.str();
        for (std::string text : c.said) {
            for (const auto& [mark, value] : {std::pair<std::string, std::string>{"%P", path}, {"%F", folder}}) {
                for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark))
                    text.replace(at, mark.size(), value);
            }
            EXPECT_NE(err.find(text), std::string::npos) << text << "\n" << err;
        }
        if (c.notSaid) {
            EXPECT_EQ(err.find(c.notSaid), std::string::npos) << err;
        }
        EXPECT_TRUE(FileText(path) == before) << "the file keeps its bytes";
    }
}

// The example the demo plays while a first session holds the document at its terminal: the
// second session is told at its start, reads the document, and ends well as it changed nothing;
// the file is left to the first.
TEST_F(FilesSession, ADocumentAnotherSessionHoldsIsReadAndLeftToIt) {
    const std::string path = Copy("hostdocument-route-small.trmdoc", "held.trmdoc");
    const std::string before = FileText(path);
    const int first = open(path.c_str(), O_RDONLY);
    ASSERT_EQ(flock(first, LOCK_EX | LOCK_NB), 0);
    INT objects = 0;
    const int exit = Play("docheld.trms", trm::kInventorHost, "held.trmdoc",
                          [&](ITmDocument& document) { objects = document.objectCount(); });
    close(first);
    EXPECT_EQ(exit, trm::host::kExitOk) << m_err.str();
    EXPECT_NE(m_err.str().find("trmhost: the document " + path + " is open in another session"), std::string::npos)
        << m_err.str();
    EXPECT_EQ(objects, 2);
    EXPECT_TRUE(FileText(path) == before) << "the file keeps its bytes";
}

// A session that found no file made a new document; another session made the file meanwhile:
// the new document is not saved over it, and the session says so.
TEST_F(FilesSession, ANewDocumentIsNotSavedOverAFileAnotherSessionMadeMeanwhile) {
    const std::string path = TempDir() + "/new.trmdoc";
    const int exit = PlayText("clock +1\n", trm::kInventorHost, "new.trmdoc",
                              [&](ITmDocument&) { fs::copy_file(Resource("hostdocument-route-small.trmdoc"), path); });
    EXPECT_EQ(exit, trm::host::kExitFailed);
    EXPECT_NE(m_err.str().find("trmhost: cannot save the document " + path + ": another session made the file " + path +
                               " meanwhile"),
              std::string::npos)
        << m_err.str();
    EXPECT_TRUE(FileText(path) == FileText(Resource("hostdocument-route-small.trmdoc"))) << "the other's file is kept";
}

// Links as people leave them: a link to a link saves into the file at the end of the chain; a
// link that leads nowhere makes the document it names, said at the start; links that lead round
// in a loop are refused at the start. Each link stays a link.
TEST_F(FilesSession, LinksToLinksLinksToNothingAndLoopsOfLinks) {
    fs::create_directory(TempDir() + "/real");
    const std::string real = Copy("hostdocument-route-small.trmdoc", "real/route.trmdoc");
    fs::create_symlink("real/route.trmdoc", TempDir() + "/middle.trmdoc");
    fs::create_symlink("middle.trmdoc", TempDir() + "/top.trmdoc");
    ASSERT_EQ(PlayResource("trmhost-document-erase-tube.trms", trm::kInventorHost, "top.trmdoc"), trm::host::kExitOk)
        << m_err.str();
    EXPECT_TRUE(fs::is_symlink(TempDir() + "/top.trmdoc") && fs::is_symlink(TempDir() + "/middle.trmdoc"));
    NewProcess();
    INT objects = 0;
    ASSERT_EQ(PlayText("clock +1\n", trm::kInventorHost, "real/route.trmdoc",
                       [&](ITmDocument& document) { objects = document.objectCount(); }),
              trm::host::kExitOk);
    EXPECT_EQ(objects, 1) << "the file at the end of the chain holds the erase";

    fs::create_directory(TempDir() + "/made");
    fs::create_symlink("made/new.trmdoc", TempDir() + "/nowhere.trmdoc");
    NewProcess();
    ASSERT_EQ(PlayText("clock +1\n", trm::kInventorHost, "nowhere.trmdoc"), trm::host::kExitOk) << m_err.str();
    EXPECT_NE(m_err.str().find("trmhost: a new document " + TempDir() + "/nowhere.trmdoc is made"), std::string::npos)
        << m_err.str();
    EXPECT_TRUE(fs::is_symlink(TempDir() + "/nowhere.trmdoc"));
    EXPECT_TRUE(fs::is_regular_file(TempDir() + "/made/new.trmdoc"));

    fs::create_symlink("loop-b.trmdoc", TempDir() + "/loop-a.trmdoc");
    fs::create_symlink("loop-a.trmdoc", TempDir() + "/loop-b.trmdoc");
    NewProcess();
    EXPECT_EQ(PlayText("clock +1\n", trm::kInventorHost, "loop-a.trmdoc"), trm::host::kExitFailed);
    EXPECT_NE(m_err.str().find("its symbolic links lead round in a loop"), std::string::npos) << m_err.str();
    EXPECT_TRUE(fs::is_symlink(TempDir() + "/loop-a.trmdoc") && fs::is_symlink(TempDir() + "/loop-b.trmdoc"));
}

// A folder, a pipe and a file this session may not read, given as the document: each refused at
// the start with what it is, in either language, and left as it was. The unreadable file is read
// by another person when the test runs as the superuser, whom no file mode stops.
TEST_F(FilesSession, AFileThatIsNoDocumentOrMayNotBeReadIsNamedInEitherLanguage) {
    struct Case {
        const char* name;
        const char* english;
        const char* russian;
    };
    const Case cases[] = {
        {"folder.trmdoc", "it is a folder, not a document", "это папка, а не документ"},
        {"pipe.trmdoc", "it is a pipe or a device, not a document", "это канал или устройство, а не документ"},
        {"unread.trmdoc", "this session may not read its file", "этому сеансу нельзя читать его файл"},
    };
    fs::create_directory(TempDir() + "/folder.trmdoc");
    ASSERT_EQ(mkfifo((TempDir() + "/pipe.trmdoc").c_str(), 0644), 0);
    const std::string unread = Copy("hostdocument-route-small.trmdoc", "unread.trmdoc");
    const std::string before = FileText(unread);
    ASSERT_EQ(chmod(unread.c_str(), 0200), 0);
    ASSERT_EQ(chmod(TempDir().c_str(), 0777), 0);
    const std::string said = TempDir() + "/said.txt";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
            _exit(2);
        if (!trm::test::PluginsReachable())
            _exit(trm::test::kPluginsOutOfReach);
        std::string codes = "exits:";
        std::string err;
        for (const Case& c : cases) {
            for (const auto language : {trm::host::Language::English, trm::host::Language::Russian}) {
                NewProcess();
                codes += " " + std::to_string(PlayText("clock +1\n", trm::kInventorHost, c.name, nullptr, language));
                err += m_err.str();
            }
        }
        std::ofstream(said) << codes << "\n" << err;
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == trm::test::kPluginsOutOfReach)
        GTEST_SKIP() << trm::test::kPluginsOutOfReachWhy;
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::string err = FileText(said);
    for (const Case& c : cases) {
        const std::string path = TempDir() + "/" + c.name;
        EXPECT_NE(err.find("cannot open the document " + path + ": " + c.english), std::string::npos) << err;
        EXPECT_NE(err.find("не удалось открыть документ " + path + ": " + c.russian), std::string::npos) << err;
    }
    EXPECT_EQ(err.find("no such file"), std::string::npos) << err;
    EXPECT_EQ(err.rfind("exits: 1 1 1 1 1 1\n", 0), 0u) << err;
    chmod(unread.c_str(), 0644);
    EXPECT_TRUE(FileText(unread) == before);
    EXPECT_TRUE(fs::is_directory(TempDir() + "/folder.trmdoc"));
}

// A document reached through a link from a folder that may be written, into a folder that may
// not: the notice at the start names the folder the save would write, the file's own.
TEST_F(FilesSession, AReadOnlyFolderBehindALinkIsTheOneNamed) {
    fs::create_directory(TempDir() + "/shut");
    const std::string real = Copy("hostdocument-route-small.trmdoc", "shut/route.trmdoc");
    ASSERT_EQ(chmod((TempDir() + "/shut").c_str(), 0555), 0);
    fs::create_symlink("shut/route.trmdoc", TempDir() + "/open.trmdoc");
    const int exit = PlayText("clock +1\n", trm::kInventorHost, "open.trmdoc");
    chmod((TempDir() + "/shut").c_str(), 0755);
    EXPECT_EQ(exit, trm::host::kExitOk) << m_err.str();
    EXPECT_NE(m_err.str().find("is read-only (its folder " + TempDir() + "/shut cannot be written)"), std::string::npos)
        << m_err.str();
}

// The example the demo plays through a symbolic link and through a second name of the file (a
// hard link): the file takes the save and keeps its permissions and extended attributes (where
// access control lists live); the link stays a link, and both names still hold one file.
TEST_F(FilesSession, ADocumentOpenedThroughALinkIsSavedIntoItsFile) {
    for (const bool symbolic : {true, false}) {
        SCOPED_TRACE(symbolic ? "symbolic link" : "second name");
        const std::string folder = std::string("linked") + (symbolic ? "" : "-hard");
        fs::create_directory(TempDir() + "/" + folder);
        const std::string real = Copy("hostdocument-route-small.trmdoc", folder + "/route.trmdoc");
        ASSERT_EQ(chmod(real.c_str(), 0640), 0);
        const std::string note = "drawing office";
        const bool noted = setxattr(real.c_str(), "user.origin", note.data(), note.size(), 0) == 0;
        const std::string name = symbolic ? "routelink.trmdoc" : "routesecond.trmdoc";
        if (symbolic)
            fs::create_symlink(folder + "/route.trmdoc", TempDir() + "/" + name);
        else
            fs::create_hard_link(real, TempDir() + "/" + name);
        NewProcess();
        ASSERT_EQ(Play("doclink.trms", trm::kInventorHost, name), trm::host::kExitOk) << m_err.str();
        EXPECT_EQ(fs::is_symlink(TempDir() + "/" + name), symbolic);
        EXPECT_TRUE(fs::equivalent(real, TempDir() + "/" + name));
        EXPECT_EQ(ModeOf(real), 0640u);
        char kept[32] = {};
        if (noted) {
            const ssize_t size = getxattr(real.c_str(), "user.origin", kept, sizeof kept);
            EXPECT_EQ(std::string(kept, std::max<ssize_t>(size, 0)), note);
        }
        NewProcess();
        TrmStringW designation;
        INT objects = 0;
        ASSERT_EQ(PlayText("clock +1\n", trm::kInventorHost, folder + "/route.trmdoc",
                           [&](ITmDocument& document) {
                               TRMVariant value;
                               document.getProperty(u"Designation", value);
                               designation = value.ToText();
                               objects = document.objectCount();
                           }),
                  trm::host::kExitOk)
            << m_err.str();
        EXPECT_EQ(designation, u"ТРС.001");
        EXPECT_EQ(objects, 1) << "the tube erased";
    }
}

// One byte of the route's class id changed makes it read as a text converter: the route is kept
// as it was stored, the person told which object, and the save writes it back whole.
TEST_F(FilesSession, AnObjectThatDoesNotReadAsItsClassIsNamedAndKeptWhole) {
    const std::string path = Copy("hostdocument-route-read-as-text-converter.trmdoc", "damaged.trmdoc");
    const std::string before = FileText(path);
    ASSERT_TRUE(FileText(TRM_EXAMPLES_DIR "/routedamaged.trmdoc") == before) << "the demo's copy of the reproducer";
    ASSERT_EQ(Play("docdamaged.trms", trm::kInventorHost, "damaged.trmdoc"), trm::host::kExitOk) << m_err.str();
    EXPECT_NE(m_err.str().find("trmhost: object 1 of the document " + path +
                               " (Text converter) does not read as its class: it is kept as it was stored and "
                               "saved back unchanged"),
              std::string::npos)
        << m_err.str();
    EXPECT_TRUE(FileText(path) == before) << "the file keeps its bytes";
}

// A database file that cannot be written: the session says so at the start, and the steel a
// person adds is refused in words naming the file, never dropped without a word.
TEST_F(FilesSession, AReadOnlyDatabaseIsSaidAtTheStartAndASteelRefusedInWords) {
    const std::string database = TempDir() + "/platform.db";
    ASSERT_EQ(PlayText("clock +1\n", trm::kDwgHost, "seed.trmdoc"), trm::host::kExitOk) << m_err.str();
    ASSERT_EQ(chmod(database.c_str(), 0444), 0);
    const std::string before = FileText(database);
    NewProcess();
    EXPECT_EQ(PlayResource("trmhost-database-readonly-steel.trms", trm::kDwgHost, "seed.trmdoc"),
              trm::host::kExitFailed);
    const std::string err = m_err.str();
    EXPECT_NE(err.find("trmhost: the database " + database + " cannot be written"), std::string::npos) << err;
    EXPECT_NE(err.find("The database \"" + database + "\" did not store the change: it cannot be written."),
              std::string::npos)
        << err;
    EXPECT_TRUE(FileText(database) == before) << "the file keeps its bytes";

    // The demo's example answers the refusal and goes on: the steel is not stored, and said so.
    NewProcess();
    EXPECT_EQ(Play("dbreadonly.trms", trm::kDwgHost, "seed.trmdoc"), trm::host::kExitOk) << m_err.str();
    EXPECT_NE(m_err.str().find("trmhost: the database " + database + " cannot be written"), std::string::npos);
    EXPECT_TRUE(FileText(database) == before) << "the file keeps its bytes";

    // And in a Russian session.
    NewProcess();
    EXPECT_EQ(PlayText("clock +1\n", trm::kDwgHost, "seed.trmdoc", nullptr, trm::host::Language::Russian),
              trm::host::kExitOk);
    EXPECT_NE(m_err.str().find("trmhost: в базу данных " + database + " нельзя записывать"), std::string::npos)
        << m_err.str();
}

// A database file refused at the start, however it is refused: the session works on the seed in
// memory, and a steel the person adds is refused in words that name the file and why, never
// taken and lost when the session ends. The file is left as it was.
TEST_F(FilesSession, ADatabaseRefusedAtTheStartRefusesEveryChangeInWords) {
    const std::string database = TempDir() + "/platform.db";
    ASSERT_EQ(PlayText("clock +1\n", trm::kDwgHost, "seed.trmdoc"), trm::host::kExitOk) << m_err.str();
    const std::string seeded = FileText(database);
    struct Case {
        const char* name;
        std::function<void()> make;
        trm::host::Language language;
        std::vector<std::string> said;
    };
    const auto write = [&](const std::string& bytes) { std::ofstream(database, std::ios::binary) << bytes; };
    // What stands in the database's place.
    const auto held = [&] {
        std::error_code loop;
        return fs::is_regular_file(database, loop) ? FileText(database) : std::string("no file");
    };
    // Another session keeps the file from before the start to after the session ends.
    sqlite3* other = nullptr;
    const auto keep = [&] {
        write(seeded);
        ASSERT_EQ(sqlite3_open(database.c_str(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    };
    const auto dropCells = [&] {
        write(seeded);
        sqlite3* handle = nullptr;
        ASSERT_EQ(sqlite3_open(database.c_str(), &handle), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(handle, "PRAGMA foreign_keys = OFF; DROP TABLE dbcells", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(handle);
    };
    const Case cases[] = {
        {"held by another session", keep, trm::host::Language::English,
         {"database \"" + database + "\" refused: another session kept it busy for more than 5 seconds; this session "
          "works on the seed database in memory",
          "The database \"" + database + "\" did not store the change: it was refused when the session started "
          "(another session kept it busy for more than 5 seconds)"}},
        {"its table of cells gone", dropCells, trm::host::Language::English,
         {"database \"" + database + "\" refused: not a platform database: it has no table dbcells",
          "The database \"" + database + "\" did not store the change: it was refused when the session started "
          "(not a platform database: it has no table dbcells)"}},
        {"damaged", [&] { write(std::string(4096, 'x')); }, trm::host::Language::English,
         {"refused: damaged or not a database", "works on the seed database in memory, and a change to its materials",
          "The database \"" + database + "\" did not store the change: it was refused when the session started "
          "(damaged or not a database"}},
        {"cut short", [&] { write(seeded.substr(0, seeded.size() / 3)); }, trm::host::Language::English,
         {"The database \"" + database + "\" did not store the change: it was refused when the session started"}},
        {"a folder in its place", [&] { fs::create_directory(database); }, trm::host::Language::English,
         {"The database \"" + database + "\" did not store the change: it was refused when the session started "
          "(cannot be opened"}},
        {"a loop of links, in Russian",
         [&] {
             fs::create_symlink("loop.db", database);
             fs::create_symlink("platform.db", TempDir() + "/loop.db");
         },
         trm::host::Language::Russian,
         {"этот сеанс работает с исходной базой данных в памяти, и изменение её материалов",
          "База данных \"" + database + "\" не сохранила изменение: она была отклонена при запуске сеанса (не "
          "открывается"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(database);
        fs::remove(TempDir() + "/loop.db");
        c.make();
        const std::string before = held();
        NewProcessWaitingLess();
        EXPECT_EQ(PlayText(FileText(Resource("trmhost-database-readonly-steel.trms")), trm::kDwgHost, "seed.trmdoc",
                           nullptr, c.language),
                  trm::host::kExitFailed);
        for (const std::string& text : c.said)
            EXPECT_NE(m_err.str().find(text), std::string::npos) << text << "\n" << m_err.str();
        sqlite3_close(std::exchange(other, nullptr));
        EXPECT_TRUE(held() == before) << "the file keeps its bytes";
    }

    // The demo's example answers the refusal and goes on.
    fs::remove(TempDir() + "/loop.db");
    fs::remove_all(database);
    write(seeded.substr(0, seeded.size() / 3));
    NewProcess();
    EXPECT_EQ(Play("dbrefused.trms", trm::kDwgHost, "seed.trmdoc"), trm::host::kExitOk) << m_err.str();
}

// A session that changed nothing in a document it may not save, whose reader repaired what it
// read (the route's display geometry stored unsettled), ends well: the repair not being saved is
// a note, not a failure. A change the person made is still refused as a failure.
TEST_F(FilesSession, ARepairTheReaderMadeIsNoChangeOfThePersons) {
    struct Case {
        const char* name;
        bool held;  // else read-only
        trm::host::Language language;
        const char* script;
        int exit;
        std::string said;  // "%P" stands for the document
    };
    const Case cases[] = {
        {"read-only, looked at (the demo's example)", false, trm::host::Language::English,
         "play \"" TRM_EXAMPLES_DIR "/docrepaired.trms\"\n", trm::host::kExitOk,
         "trmhost: the document %P was repaired as it was read, and the repair is not saved: it is read-only (its file "
         "cannot be written); this session changed nothing in it"},
        {"held by another session, looked at, in Russian", true, trm::host::Language::Russian, "command objects\n",
         trm::host::kExitOk,
         "trmhost: документ %P исправлен при чтении, но исправление не сохранено: он открыт в другом сеансе; этот "
         "сеанс ничего в нём не изменял"},
        {"read-only, a tube erased", false, trm::host::Language::English, "command erase 2\n", trm::host::kExitFailed,
         "trmhost: cannot save the document %P: it is read-only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = TempDir() + "/repaired.trmdoc";
        if (fs::exists(path))
            fs::permissions(path, fs::perms::owner_all);
        fs::remove(path);
        fs::copy_file(TRM_EXAMPLES_DIR "/routerepaired.trmdoc", path);
        int holder = -1;
        if (c.held) {
            holder = open(path.c_str(), O_RDONLY);
            ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
        } else {
            ASSERT_EQ(chmod(path.c_str(), 0444), 0);
        }
        const std::string before = FileText(path);
        NewProcess();
        EXPECT_EQ(PlayText(c.script, trm::kInventorHost, "repaired.trmdoc", nullptr, c.language), c.exit) << m_err.str();
        if (holder >= 0)
            close(holder);
        std::string said = c.said;
        said.replace(said.find("%P"), 2, path);
        EXPECT_NE(m_err.str().find(said), std::string::npos) << said << "\n" << m_err.str();
        EXPECT_TRUE(FileText(path) == before) << "the file keeps its bytes";
    }
}

// A new document's file that another session is making too: the second session is told at its
// start, before anything is played; having changed nothing it ends well, saving nothing. A
// session that makes a new document leaves no partial file behind, whether it saved or failed.
TEST_F(FilesSession, ANewDocumentAnotherSessionIsMakingIsSaidAtTheStart) {
    const std::string path = TempDir() + "/newheld.trmdoc";
    // The first session's claim, as its trmhost holds it while it works.
    const int first = open((path + ".partial").c_str(), O_RDONLY | O_CREAT, 0644);
    ASSERT_EQ(flock(first, LOCK_EX | LOCK_NB), 0);
    bool toldFirst = false;
    EXPECT_EQ(Play("docnewheld.trms", trm::kInventorHost, "newheld.trmdoc",
                   [&](ITmDocument&) {
                       toldFirst = m_err.str().find("trmhost: another session is making the new document " + path +
                                                    " too: this session cannot save it") != std::string::npos;
                   }),
              trm::host::kExitOk)
        << m_err.str();
    EXPECT_TRUE(toldFirst) << "told at the start: " << m_err.str();
    EXPECT_NE(m_err.str().find("trmhost: the new document " + path +
                               " is not saved: another session is making it; this session changed nothing in it"),
              std::string::npos)
        << m_err.str();
    EXPECT_FALSE(fs::exists(path));
    NewProcess();
    EXPECT_EQ(PlayText("command documentProperty Designation B\n", trm::kInventorHost, "newheld.trmdoc", nullptr,
                       trm::host::Language::Russian),
              trm::host::kExitFailed);
    EXPECT_NE(m_err.str().find("trmhost: другой сеанс тоже создаёт новый документ " + path), std::string::npos)
        << m_err.str();
    EXPECT_FALSE(fs::exists(path)) << "the first session's file to make";
    close(first);
    fs::remove(path + ".partial");

    // The first session itself: its file is made, and no partial file stays.
    NewProcess();
    EXPECT_EQ(PlayText("command documentProperty Designation A\n", trm::kInventorHost, "newheld.trmdoc"),
              trm::host::kExitOk)
        << m_err.str();
    EXPECT_TRUE(fs::is_regular_file(path));
    EXPECT_FALSE(fs::exists(path + ".partial"));
    NewProcess();
    EXPECT_EQ(PlayText("command unknownCommand\n", trm::kInventorHost, "failed.trmdoc"), trm::host::kExitFailed);
    EXPECT_FALSE(fs::exists(TempDir() + "/failed.trmdoc"));
    EXPECT_FALSE(fs::exists(TempDir() + "/failed.trmdoc.partial"));
}

// A folder stands where a save first writes its document: the save is refused naming that folder
// and why, in either language, and the document keeps its bytes.
TEST_F(FilesSession, AFolderInThePlaceOfTheSavesPartialFileIsNamed) {
    const std::string path = TempDir() + "/blocked.trmdoc";
    ASSERT_EQ(PlayText("command documentProperty Designation A\n", trm::kInventorHost, "blocked.trmdoc"),
              trm::host::kExitOk)
        << m_err.str();
    const std::string before = FileText(path);
    fs::create_directory(path + ".partial");
    const std::pair<trm::host::Language, std::string> cases[] = {
        {trm::host::Language::English, "writing failed: a folder stands where the save first writes the file " + path +
                                           ".partial; this session's changes to it are not saved"},
        {trm::host::Language::Russian, "запись не удалась: на месте файла " + path +
                                           ".partial, в который сохранение пишет сначала, стоит папка"},
    };
    for (const auto& [language, said] : cases) {
        NewProcess();
        EXPECT_EQ(PlayText("command documentProperty Designation B\n", trm::kInventorHost, "blocked.trmdoc", nullptr,
                           language),
                  trm::host::kExitFailed);
        EXPECT_NE(m_err.str().find(said), std::string::npos) << said << "\n" << m_err.str();
        EXPECT_TRUE(FileText(path) == before);
        EXPECT_TRUE(fs::is_directory(path + ".partial")) << "the folder is the person's";
    }
}

// Another program writes the document's file while a session has it open (the example the demo
// types): at the end the session keeps what that program wrote under a name of its own and says
// so, in either language, then saves its document.
TEST_F(FilesSession, AFileAnotherProgramWroteMeanwhileIsKeptAsideAndSaid) {
    struct Case {
        trm::host::Language language;
        const char* said;
    };
    const Case cases[] = {
        {trm::host::Language::English, "is saved; another program changed its file while this session had it open: "
                                       "what the file held then is kept as "},
        {trm::host::Language::Russian, "сохранён; другая программа изменила его файл, пока он был открыт в этом сеансе: "
                                       "то, что файл тогда содержал, сохранено как "},
    };
    for (const Case& c : cases) {
        const std::string path = TempDir() + "/meanwhile.trmdoc";
        fs::remove(path);
        fs::remove(path + ".changed");
        Copy("hostdocument-route-small.trmdoc", "meanwhile.trmdoc");
        NewProcess();
        const auto another = [&](ITmDocument&) { std::ofstream(path, std::ios::trunc) << "another program's notes"; };
        m_language = c.language;
        ASSERT_EQ(PlayTyped("docchangedtyped.txt", trm::kInventorHost, "meanwhile.trmdoc", another), trm::host::kExitOk)
            << m_err.str();
        m_language = trm::host::Language::English;
        EXPECT_NE(m_err.str().find(path + " " + c.said + path + ".changed"), std::string::npos) << m_err.str();
        EXPECT_EQ(FileText(path + ".changed"), "another program's notes");
        NewProcess();
        INT objects = 0;
        ASSERT_EQ(PlayText("clock +1\n", trm::kInventorHost, "meanwhile.trmdoc",
                           [&](ITmDocument& document) { objects = document.objectCount(); }),
                  trm::host::kExitOk);
        EXPECT_EQ(objects, 1) << "the file holds the erase";
    }
}

// A partial file that holds something, found where the save writes first, is no file this
// session wrote (another program's, or what a save cut short left): the save keeps it under a
// name no file has yet and says so, for a new document and an existing one alike, in either
// language. A save that finds no such name left is refused and leaves the file as it is.
TEST_F(FilesSession, AFileFoundWhereTheSaveWritesFirstIsKeptAside) {
    const std::string path = TempDir() + "/stray.trmdoc";
    const std::string partial = path + ".partial";
    const std::string stray = "someone's notes\n";
    const auto designation = [&] {
        TrmStringW held;
        NewProcess();
        EXPECT_EQ(PlayText("clock +1\n", trm::kInventorHost, "stray.trmdoc",
                           [&](ITmDocument& document) {
                               TRMVariant value;
                               document.getProperty(u"Designation", value);
                               held = value.ToText();
                           }),
                  trm::host::kExitOk);
        return trm::ToUtf8(held.GetString());
    };
    struct Case {
        const char* name;
        std::string script;
        trm::host::Language language;
        std::string kept;
        std::string said;
    };
    const Case cases[] = {
        {"a new document", "command documentProperty Designation A\n", trm::host::Language::English,
         partial + ".kept",
         "trmhost: the document " + path + " is saved; the file " + partial + ", where the save first writes, was "
         "there already and not written by this session: it is kept as " + partial + ".kept\n"},
        {"the document saved over, in Russian", "command documentProperty Designation B\n",
         trm::host::Language::Russian, partial + ".kept-2",
         "trmhost: документ " + path + " сохранён; файл " + partial + ", в который сохранение пишет сначала, уже был "
         "и записан не этим сеансом: он сохранён как " + partial + ".kept-2\n"},
        {"the demo's example", "play \"" TRM_EXAMPLES_DIR "/docpartialkept.trms\"\n", trm::host::Language::English,
         partial + ".kept-3", "it is kept as " + partial + ".kept-3\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(partial) << stray << c.name;
        NewProcess();
        EXPECT_EQ(PlayText(c.script, trm::kInventorHost, "stray.trmdoc", nullptr, c.language), trm::host::kExitOk)
            << m_err.str();
        EXPECT_NE(m_err.str().find(c.said), std::string::npos) << m_err.str();
        EXPECT_EQ(FileText(c.kept), stray + c.name);
        EXPECT_FALSE(fs::exists(partial));
    }
    EXPECT_EQ(designation(), "PARTIAL.001");

    // Every name a kept file may take is taken: the save is refused, nothing moves.
    for (int number = 4; number < 1000; ++number)
        std::ofstream(partial + ".kept-" + std::to_string(number));
    std::ofstream(partial) << stray;
    NewProcess();
    EXPECT_EQ(PlayText("command documentProperty Designation C\n", trm::kInventorHost, "stray.trmdoc"),
              trm::host::kExitFailed);
    EXPECT_NE(m_err.str().find("trmhost: cannot save the document " + path + ": a file this session did not write "
                               "stands where the save first writes the file " + partial +
                               ", and it could not be kept aside under another name; it is left as it is; this "
                               "session's changes to it are not saved"),
              std::string::npos)
        << m_err.str();
    EXPECT_EQ(FileText(partial), stray);
    fs::remove(partial);
    EXPECT_EQ(designation(), "PARTIAL.001");
}

// What a stray file where a new document's save writes first may be holds no session and gives
// the document nothing of its own: a pipe (which a blocking open would wait on for ever) is kept
// aside and said so, an empty read-only file lends the document no mode; the document takes the
// ordinary mode either way.
TEST_F(FilesSession, AStrayPipeOrReadOnlyFileWhereANewDocumentIsWrittenFirstHoldsNothing) {
    const mode_t mask = umask(0);
    umask(mask);
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        bool keptAside;
    };
    const Case cases[] = {
        {"a pipe", [](const std::string& partial) { ASSERT_EQ(mkfifo(partial.c_str(), 0666), 0); }, true},
        {"an empty read-only file",
         [](const std::string& partial) {
             std::ofstream{partial};
             ASSERT_EQ(chmod(partial.c_str(), 0444), 0);
         },
         false},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "stray" + std::to_string(++number) + ".trmdoc";
        const std::string path = TempDir() + "/" + name;
        const std::string partial = path + ".partial";
        c.make(partial);
        NewProcess();
        EXPECT_EQ(PlayText("command documentProperty Designation A\n", trm::kInventorHost, name), trm::host::kExitOk)
            << m_err.str();
        struct stat saved {};
        ASSERT_EQ(stat(path.c_str(), &saved), 0);
        EXPECT_EQ(saved.st_mode & 07777, 0666 & ~mask);
        EXPECT_FALSE(fs::exists(partial));
        struct stat kept {};
        EXPECT_EQ(lstat((partial + ".kept").c_str(), &kept) == 0 && S_ISFIFO(kept.st_mode), c.keptAside);
        EXPECT_EQ(m_err.str().find("it is kept as " + partial + ".kept") != std::string::npos, c.keptAside)
            << m_err.str();
    }
}

// The route kept as its bytes because it did not read as its class is named as what it is when
// a person erases, copies or moves it, in either language; the document keeps it as stored.
TEST_F(FilesSession, AnObjectKeptUnreadIsRefusedAsWhatItIs) {
    const std::string path = Copy("hostdocument-route-read-as-text-converter.trmdoc", "unread.trmdoc");
    const std::string before = FileText(path);
    INT objects = 0;
    EXPECT_EQ(PlayTyped("docunreadtyped.txt", trm::kInventorHost, "unread.trmdoc",
                        [&](ITmDocument& document) { objects = document.objectCount(); }),
              trm::host::kExitFailed);
    for (const char* deed : {"erased", "copied", "moved"}) {
        const std::string said = "object 1 (Text converter) could not be read when the document was opened and is kept "
                                 "unchanged: it cannot be " + std::string(deed);
        EXPECT_NE(m_err.str().find(said), std::string::npos) << said << "\n" << m_err.str();
    }
    EXPECT_EQ(m_err.str().find("is not an object"), std::string::npos) << m_err.str();
    EXPECT_EQ(objects, 2);
    EXPECT_TRUE(FileText(path) == before) << "saved back as stored";

    NewProcess();
    EXPECT_EQ(PlayText("command erase 1\n", trm::kInventorHost, "unread.trmdoc", nullptr, trm::host::Language::Russian),
              trm::host::kExitFailed);
    EXPECT_NE(m_err.str().find("объект 1 (Text converter) не удалось прочитать при открытии документа, и он оставлен без "
                               "изменений: его нельзя удалить"),
              std::string::npos)
        << m_err.str();
}

// Editing the kept route, or setting a property of it through the script's property action, is
// refused with the same words in either language, never as an object that does not exist.
TEST_F(FilesSession, AnObjectKeptUnreadIsNotEditedNorGivenAProperty) {
    struct Case {
        const char* typed;
        trm::host::Language language;
        const char* said;
    };
    constexpr const char* kKept = "object 1 (Text converter) could not be read when the document was opened and is kept "
                                  "unchanged: it cannot be ";
    constexpr const char* kKeptRu =
        "объект 1 (Text converter) не удалось прочитать при открытии документа, и он оставлен без изменений: его нельзя ";
    const Case cases[] = {
        {"edit object 1\n", trm::host::Language::English, "edited"},
        {"command edit object 1\n", trm::host::Language::English, "edited"},
        {"property 1 \"Layer\" \"0\"\n", trm::host::Language::English, "given a property"},
        {"property 1\n", trm::host::Language::English, "listed in the property grid"},
        {"command edit object 1\n", trm::host::Language::Russian, "изменить"},
        {"property 1 \"Layer\" \"0\"\n", trm::host::Language::Russian, "изменить в списке свойств"},
    };
    for (const Case& c : cases) {
        NewProcess();
        fs::remove(TempDir() + "/unread.trmdoc");
        const std::string path = Copy("hostdocument-route-read-as-text-converter.trmdoc", "unread.trmdoc");
        const std::string before = FileText(path);
        PlayText(c.typed, trm::kInventorHost, "unread.trmdoc", nullptr, c.language);
        const bool russian = c.language == trm::host::Language::Russian;
        const std::string said = std::string(russian ? kKeptRu : kKept) + c.said;
        EXPECT_NE(m_err.str().find(said), std::string::npos) << c.typed << said << "\n" << m_err.str();
        for (const char* wrong : {"no such", "its arguments are not", "is not an object"})
            EXPECT_EQ(m_err.str().find(wrong), std::string::npos) << c.typed << m_err.str();
        EXPECT_TRUE(FileText(path) == before) << c.typed;
    }
}

// The gear materials table of the database file, with one reference (null when it has none).
IDBTable* SteelTable(const std::string& path) {
    ITmDatabase* raw = nullptr;
    if (FAILED(trmOpenDatabase(trm::FromUtf8(path).c_str(), &raw)))
        return nullptr;
    TObjPtr<ITmDatabase> database;
    database.Attach(raw);
    TObjPtr<IDBElement> materials;
    materials.Attach(database->getElement(0, std::bit_cast<double>(kGearMaterials), 0));
    return materials ? materials->getTable(0, 0, 0) : nullptr;
}

// The text of a cell of the materials list (1334) of DIALOG.
std::string MaterialsCell(HWND dialog, int row, int column) {
    WCHAR text[64] = {};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = 64;
    SendDlgItemMessageW(dialog, 1334, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return trm::ToUtf8(text);
}

// The steel table's columns of the core hardness H_K and the yield stress.
constexpr LONG kCoreHardness = 3;
constexpr LONG kYieldStress = 10;

// The demo's materials list held open while another session corrects the first 40Х's core
// hardness and deletes the first steel: when the example pictures that 40Х's properties open,
// the test does both through a connection of its own. The yield stress typed in the properties
// and the cell edit reach the 40Х its row shows and keep the other's correction, which its row
// then shows; the deleted steel is refused (the example answers the refusal) and the pinion
// gets the steel chosen.
TEST_F(FilesSession, AMaterialsListReachesItsSteelsByKeyWhileAnotherSessionDeletesOne) {
    const std::string database = TempDir() + "/platform.db";
    ASSERT_EQ(PlayText("clock +1\n", trm::kDwgHost, "seed.trmdoc"), trm::host::kExitOk) << m_err.str();
    NewProcess();
    bool deleted = false;
    std::string keptRow;
    trm::SetPictureObserver([&](HWND dialog, const std::string& path) {
        if (path.find("gear_steel_shared_kept.png") != std::string::npos)
            keptRow = MaterialsCell(dialog, 0, 3) + " " + MaterialsCell(dialog, 0, 5);
        if (path.find("gear_steel_shared_open.png") == std::string::npos)
            return;
        TObjPtr<IDBTable> table;
        table.Attach(SteelTable(database));
        deleted = table && SUCCEEDED(table->setValue(1, kCoreHardness, 260, nullptr)) && table->deleteRow(0);
    });
    double pinionHardness = 0;
    const int exit = PlayTyped("sharedsteel_kept.txt", trm::kDwgHost, "kept.trmdoc", [&](ITmDocument&) {
        TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmAnalysisManager);
        auto* manager = dynamic_cast<ITmAnalysisManager*>(object.Get());
        trmWorkIDArray ids;
        ITmCalculator* analysis = nullptr;
        if (manager && SUCCEEDED(manager->getAnalysisIds(ids)) && ids.GetSize() == 1 &&
            SUCCEEDED(manager->getAnalysis(&analysis, ids.GetAt(0)))) {
            TRMVariant value;
            analysis->GetParam(value, 191);  // the pinion's surface hardness
            pinionHardness = value.ToDouble();
            analysis->Release();
        }
    });
    trm::SetPictureObserver(nullptr);
    ASSERT_TRUE(deleted);
    ASSERT_EQ(exit, trm::host::kExitOk) << m_err.str();
    EXPECT_EQ(pinionHardness, 245);  // the martempered 40Х
    EXPECT_EQ(SteelsIn(database), (std::vector<std::u16string>{u"40Х", u"40Х"}));
    TObjPtr<IDBTable> table;
    table.Attach(SteelTable(database));
    ASSERT_TRUE(table);
    EXPECT_EQ(table->getNumber(0, 2), 52);   // the induction-hardened 40Х, corrected
    EXPECT_EQ(table->getNumber(0, kCoreHardness), 260);
    EXPECT_EQ(table->getNumber(0, kYieldStress), 600);
    EXPECT_EQ(keptRow, "52 260");
    EXPECT_EQ(table->getNumber(1, 2), 245);  // the martempered one, as it was
}

// Another program holds SQLite's lock on the database, as the demo has python3 do: from before a
// session starts, whose example is refused at the start and its new steel in words; and from the
// middle of a session typed at the terminal, once it pictured the open materials list until it
// pictured the analysis's template: the cell edit made meanwhile is refused in words that say the
// database is busy, its steel is not called deleted and keeps its row, the analysis started again
// meanwhile says the same rather than closing without a word, and the edit typed again once the
// lock is let go reaches that steel.
TEST_F(FilesSession, ADatabaseAnotherProgramLocksIsSaidToBeBusy) {
    const std::string database = TempDir() + "/platform.db";
    ASSERT_EQ(PlayText("clock +1\n", trm::kDwgHost, "seed.trmdoc"), trm::host::kExitOk) << m_err.str();
    TObjPtr<IDBTable> table;
    table.Attach(SteelTable(database));
    ASSERT_TRUE(table);
    const double second = table->getNumber(1, 2);
    table.Release();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(database.c_str(), &other), SQLITE_OK);
    const auto lock = [&] { return sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK; };
    const auto unlock = [&] { sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr); };
    ASSERT_TRUE(lock());
    NewProcessWaitingLess();
    EXPECT_EQ(Play("dbbusy.trms", trm::kDwgHost, "busy.trmdoc"), trm::host::kExitOk) << m_err.str();
    EXPECT_NE(m_err.str().find("refused: another session kept it busy for more than 5 seconds"), std::string::npos)
        << m_err.str();
    unlock();

    NewProcessWaitingLess();
    bool locked = false;
    std::u16string pinionSteel, gearSteel;
    const auto description = [](HWND dialog, int id) {
        WCHAR text[256] = {};
        GetWindowTextW(GetDlgItem(dialog, id), text, 256);
        return std::u16string(text);
    };
    trm::SetPictureObserver([&](HWND window, const std::string& path) {
        if (path.find("gear_db_busy_open.png") != std::string::npos) {
            locked = lock();
        } else if (path.find("gear_db_busy_kept.png") != std::string::npos) {
            pinionSteel = description(window, 1625);  // the wheels' steel descriptions
            gearSteel = description(window, 1626);
        } else if (path.find("gear_db_busy_refused.png") != std::string::npos) {
            unlock();
        }
    });
    const int exit = PlayTyped("dbbusytyped.txt", trm::kDwgHost, "busytyped.trmdoc");
    trm::SetPictureObserver(nullptr);
    unlock();

    ASSERT_TRUE(locked);
    ASSERT_EQ(exit, trm::host::kExitOk) << m_err.str();
    // Once for the cell edit, once for the analysis started again.
    const std::string shown = m_out.str();
    const std::string busy = "could not be read: another session kept it busy";
    std::size_t told = 0;
    for (std::size_t at = shown.find(busy); at != std::string::npos; at = shown.find(busy, at + 1))
        ++told;
    EXPECT_EQ(told, 2u) << shown;
    EXPECT_EQ(m_err.str().find("no longer in the database"), std::string::npos) << m_err.str();
    EXPECT_FALSE(pinionSteel.empty());  // the list cancelled while locked took no wheel's steel
    EXPECT_FALSE(gearSteel.empty());
    table.Attach(SteelTable(database));
    ASSERT_TRUE(table);
    EXPECT_EQ(table->getNumber(0, 2), 52);  // the steel the first row shows
    EXPECT_EQ(table->getNumber(1, 2), second);
    sqlite3_close(other);
}

// Both sessions have opened the document once each has written a byte to `ready`; they go on
// when the test closes `go`.
int gReady = -1;
int gGo = -1;

void Together(TRMVariant*) {
    const char byte = 1;
    char answer = 0;
    if (write(gReady, &byte, 1) != 1 || read(gGo, &answer, 1) < 0)
        _exit(3);
}

// Two trmhost sessions started together on one settings folder and one document, each adding
// two steels and typing the document's designation: every steel is stored; one session holds
// the document and saves it, the other is told at its start and at its end that it cannot.
TEST_F(FilesSession, TwoSessionsOnOneSettingsFolderAndDocumentLoseNothing) {
    ASSERT_EQ(PlayText("clock +1\n", trm::kDwgHost, "shared.trmdoc"), trm::host::kExitOk) << m_err.str();
    fs::remove(TempDir() + "/platform.db");
    gpTmContext->registerCommand(trmCmd(Together, u"together", 0));
    int ready[2], go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    gReady = ready[1];
    gGo = go[0];
    const char* names[] = {"A", "B"};
    std::vector<pid_t> children;
    for (const char* name : names) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(go[1]);
            const std::string script = "command together\n" + SteelScript(name, std::string("Steel ") + name + "1") +
                                       SteelScript(name, std::string("Steel ") + name + "2") +
                                       "command documentProperty Designation " + name + "\n";
            const int code = PlayText(script, trm::kDwgHost, "shared.trmdoc", nullptr, trm::host::Language::English, name);
            std::ofstream(TempDir() + "/err-" + name + ".txt") << m_err.str();
            _exit(code);
        }
        children.push_back(child);
    }
    close(ready[1]);
    // Both wait at the start until the other has the document open too.
    char byte = 0;
    pollfd both{ready[0], POLLIN, 0};
    for (int arrived = 0; arrived < 2; ++arrived)
        ASSERT_TRUE(poll(&both, 1, 60000) == 1 && read(ready[0], &byte, 1) == 1) << "a session did not start";
    close(go[1]);
    std::vector<int> codes;
    for (const pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        codes.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
    close(ready[0]);
    close(go[0]);

    std::vector<std::u16string> steels = SteelsIn(TempDir() + "/platform.db");
    for (const char16_t* grade : {u"Steel A1", u"Steel A2", u"Steel B1", u"Steel B2"})
        EXPECT_EQ(std::count(steels.begin(), steels.end(), grade), 1)
            << trm::ToUtf8(grade) << "\nsession A said:\n" << FileText(TempDir() + "/err-A.txt")
            << "\nsession B said:\n" << FileText(TempDir() + "/err-B.txt");
    ASSERT_EQ(codes.size(), 2u);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), trm::host::kExitOk), 1);
    const std::size_t told = codes[0] == trm::host::kExitOk ? 1 : 0;
    const std::string err = FileText(TempDir() + "/err-" + names[told] + ".txt");
    const std::string path = TempDir() + "/shared.trmdoc";
    EXPECT_NE(err.find("trmhost: the document " + path + " is open in another session"), std::string::npos) << err;
    EXPECT_NE(err.find("trmhost: cannot save the document " + path + ": another session has it open"),
              std::string::npos)
        << err;
    NewProcess();
    TrmStringW designation;
    ASSERT_EQ(PlayText("clock +1\n", trm::kDwgHost, "shared.trmdoc",
                       [&](ITmDocument& document) {
                           TRMVariant value;
                           document.getProperty(u"Designation", value);
                           designation = value.ToText();
                       }),
              trm::host::kExitOk);
    EXPECT_EQ(designation, told == 1 ? u"A" : u"B") << "the saving session's designation";
}

// Names that are no UTF-8 text (Latin-1 bytes here): the document, the script and the file it
// plays are the files of those very bytes. A file whose name reads the same once its stray byte
// is replaced (U+FFFD) is another file, and stays as it was.
TEST_F(FilesSession, ANameInAnotherEncodingIsTheFileOfThoseBytes) {
    const std::string latin = "caf\xE9.trmdoc", replaced = "caf\xEF\xBF\xBD.trmdoc";
    const std::string decoy = "a file of the name with the byte replaced";
    std::ofstream(TempDir() + "/" + replaced) << decoy;
    ASSERT_EQ(PlayText("command insertPart 19075000000001.0 0,0,0\n", trm::kDwgHost, latin), trm::host::kExitOk)
        << m_err.str();
    ASSERT_TRUE(fs::exists(TempDir() + "/" + latin));

    // Played from a folder of such a name, the script plays a file beside it by a relative name.
    const std::string folder = TempDir() + "/sc\xE8nes";
    fs::create_directory(folder);
    std::ofstream(folder + "/objects.trms") << "command objects\n";
    NewProcess();
    EXPECT_EQ(PlayText("play \"objects.trms\"\n", trm::kDwgHost, latin, nullptr, std::nullopt, "sc\xE8nes/s\xE9" "ance"),
              trm::host::kExitOk)
        << m_err.str();
    const Strings listed = trm::EventsOf("objects");
    EXPECT_EQ(listed.front(), "the document holds 1 objects");
    EXPECT_EQ(m_err.str().find("a new document"), std::string::npos) << m_err.str();
    EXPECT_EQ(FileText(TempDir() + "/" + replaced), decoy);
    EXPECT_FALSE(fs::exists(TempDir() + "/" + latin + ".partial"));
}

// Reading is no change: a writable document that a session only looks at is not written at all
// (its time of last write stays), whether its reader repaired something in it or not; the
// unsaved repair is noted. A session that changes it names what the reader repaired before the
// save writes that too.
TEST_F(FilesSession, ADocumentASessionOnlyLookedAtIsNotWritten) {
    struct Case {
        const char* name;
        const char* resource;  // a document of the test resources, else the repaired example
        const char* script;
        bool written;
        const char* said;  // "%P" stands for the document; empty: nothing is said
    };
    const Case cases[] = {
        {"a sound document looked at", "hostdocument-route-small.trmdoc", "command objects\n", false, ""},
        {"a repaired document looked at (the demo's example)", nullptr,
         "play \"" TRM_EXAMPLES_DIR "/docrepairedlooked.trms\"\n", false,
         "trmhost: the document %P was repaired as it was read, and the repair is not saved: this session changed "
         "nothing in it\n"},
        {"a repaired document changed (the demo's example)", nullptr,
         "play \"" TRM_EXAMPLES_DIR "/docrepairedchanged.trms\"\n", true,
         "trmhost: the reader repaired what was damaged in the document %P: objects 1 (Route); the save writes them as "
         "they were read\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = TempDir() + "/looked.trmdoc";
        fs::remove(path);
        if (c.resource)
            Copy(c.resource, "looked.trmdoc");
        else
            fs::copy_file(TRM_EXAMPLES_DIR "/routerepaired.trmdoc", path);
        const std::string before = FileText(path);
        struct stat stamp {};
        ASSERT_EQ(stat(path.c_str(), &stamp), 0);
        NewProcess();
        EXPECT_EQ(PlayText(c.script, trm::kInventorHost, "looked.trmdoc"), trm::host::kExitOk) << m_err.str();
        std::string said = c.said;
        if (const std::size_t at = said.find("%P"); at != std::string::npos)
            said.replace(at, 2, path);
        EXPECT_EQ(m_err.str(), said);
        struct stat after {};
        ASSERT_EQ(stat(path.c_str(), &after), 0);
        EXPECT_EQ(FileText(path) != before, c.written);
        if (!c.written) {
            EXPECT_TRUE(after.st_mtim.tv_sec == stamp.st_mtim.tv_sec && after.st_mtim.tv_nsec == stamp.st_mtim.tv_nsec)
                << "the file was written again";
        }
    }
}

}  // namespace
