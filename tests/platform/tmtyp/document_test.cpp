// Documents: items, properties, the document file and its refusals; platform parameters.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "testentity.h"
#include "tmtyp/events.h"
#include "tmtyp/propertygrid.h"
#include "tmtyp/testfixture.h"
#include "tmtyp/textconverter.h"
#include "win/files.h"
#include "win/oleauto.h"
#include "win/text.h"

namespace {

TComPtr<ITrmStream> NewStream() {
    ITrmStream* made = nullptr;
    trmCreateStream(&made, 0);
    TComPtr<ITrmStream> stream(made);
    made->Release();
    return stream;
}

TComPtr<ITrmStream> StreamWithInt(INT value) {
    TComPtr<ITrmStream> stream = NewStream();
    stream->writeInt(value);
    stream->seek(0, kTrmSeekStart);
    return stream;
}

class DocumentFileTest : public trm::test::DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        TestEntity::Register();
        m_path = trm::ToWindowsPath(TempDir() + "/plant.trmdoc");
    }

    // A document with two entities, an item, a property and a parameter, saved to the file.
    void SaveSample() {
        AppendTestEntity(7, u"seven");
        AppendTestEntity(8, u"eight");
        Document()->writeItem(u"TRMSpecification", StreamWithInt(1234).Get(), 1);
        Document()->setProperty(u"Designation", TRMVariant(u"AB.001"));
        Document()->getParams()->setValue(5066, TRMVariant(true));
        m_ids = Document()->objectIds();
        ASSERT_EQ(gpTmDocManager->saveDocument(Document(), m_path.c_str()), S_OK);
    }

    std::string PosixPath() const { return trm::ToPosixPath(m_path); }

    std::vector<char> FileBytes() const {
        std::ifstream in(PosixPath(), std::ios::binary);
        return std::vector<char>(std::istreambuf_iterator<char>(in), {});
    }

    void WriteBytes(const std::vector<char>& bytes) const {
        std::ofstream out(PosixPath(), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    // Opening must fail and leave the open documents as they were.
    void ExpectRefused(HRESULT expected) {
        const INT before = gpTmDocManager->documentCount();
        ITmDocument* active = gpTmDocManager->getActiveDocument();
        ITmDocument* opened = nullptr;
        const HRESULT result = gpTmDocManager->openDocument(&opened, m_path.c_str(), 0, 1);
        if (expected != S_OK) {
            EXPECT_EQ(result, expected);
        }
        EXPECT_TRUE(FAILED(result));
        EXPECT_EQ(opened, nullptr);
        EXPECT_EQ(gpTmDocManager->documentCount(), before);
        EXPECT_EQ(gpTmDocManager->getActiveDocument(), active);
        EXPECT_EQ(active->objectCount(), 2);
    }

    std::u16string m_path;
    trmWorkIDArray m_ids;
};

TEST_F(DocumentFileTest, ItemsAreCopiesAndANullStreamErases) {
    TComPtr<ITrmStream> written = StreamWithInt(5);
    EXPECT_EQ(Document()->writeItem(u"TRMSpecification", written.Get(), 1), S_OK);
    written->setSize(0);  // the document keeps its own copy

    TComPtr<ITrmStream> read = StreamWithInt(99);
    EXPECT_EQ(Document()->readItem(u"TRMSpecification", read.Get(), 1), S_OK);
    INT value = 0;
    EXPECT_EQ(read->readInt(value), S_OK);
    EXPECT_EQ(value, 5);
    EXPECT_TRUE(read->isEnd());

    TrmArray<TrmStringW> names;
    Document()->getItemNames(names, 1);
    ASSERT_EQ(names.GetSize(), 1);
    EXPECT_EQ(names.GetAt(0), u"TRMSpecification");
    EXPECT_EQ(Document()->writeItem(u"TRMSpecification", nullptr, 1), S_OK);
    EXPECT_EQ(Document()->readItem(u"TRMSpecification", read.Get(), 1), S_FALSE);
}

TEST_F(DocumentFileTest, DocumentIsSavedAndLoadedBackWithEverything) {
    SaveSample();
    const trmWorkID documentId = Document()->getId();
    gpTmDocManager->closeDocument(Document());
    ASSERT_EQ(gpTmDocManager->getActiveDocument(), nullptr);

    ITmDocument* raw = nullptr;
    ASSERT_EQ(gpTmDocManager->openDocument(&raw, m_path.c_str(), 0, 1), S_OK);
    TComPtr<ITmDocument> loaded(raw);
    raw->Release();
    EXPECT_EQ(gpTmDocManager->getActiveDocument(), loaded.Get());
    EXPECT_EQ(loaded->getId(), documentId);
    ASSERT_EQ(loaded->objectCount(), 2);
    auto* seven = dynamic_cast<TestEntity*>(gpTmObjManager->getObject(m_ids.GetAt(0)));
    auto* eight = dynamic_cast<TestEntity*>(gpTmObjManager->getObject(m_ids.GetAt(1)));
    ASSERT_TRUE(seven && eight);
    EXPECT_EQ(seven->number, 7);
    EXPECT_EQ(eight->name, u"eight");

    TComPtr<ITrmStream> item = NewStream();
    ASSERT_EQ(loaded->readItem(u"TRMSpecification", item.Get(), 1), S_OK);
    INT value = 0;
    item->readInt(value);
    EXPECT_EQ(value, 1234);
    TRMVariant property;
    EXPECT_EQ(loaded->getProperty(u"Designation", property), S_OK);
    EXPECT_EQ(property.ToText(), u"AB.001");
    EXPECT_TRUE(loaded->getParams()->getBool(5066));

    // Opening the same path again answers the open document.
    EXPECT_EQ(gpTmDocManager->openDocument(&raw, m_path.c_str(), 0, 1), S_FALSE);
    EXPECT_EQ(raw, loaded.Get());
    raw->Release();
}

// An entity's own parameters sit in front of its document's and travel with the document file.
TEST_F(DocumentFileTest, EntityParametersAreSavedWithTheDocument) {
    TComPtr<ITmObject> detached = gpTmObjManager->createObject(kTestEntityClass, 0);
    EXPECT_EQ(dynamic_cast<ITmEntity*>(detached.Get())->getParams(), nullptr) << "no host outside a document";

    TComPtr<ITmObject> object = AppendTestEntity(1, u"leader");
    auto* entity = dynamic_cast<ITmEntity*>(object.Get());
    ITmEntityHost* host = entity->entityHost();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->getDocument(), Document());
    EXPECT_EQ(host->getId(), object->getWorkID());
    const int updates = gpTmObjManager->counters().updated;
    EXPECT_EQ(host->update(), S_OK);
    EXPECT_EQ(gpTmObjManager->counters().updated, updates + 1);

    gpTmDefParamManager->setDefaultValue(5055, TRMVariant(2));
    Document()->getParams()->setDefaultValue(5044, TRMVariant(3.5));
    ITmEntityParams* params = entity->getParams();
    ASSERT_NE(params, nullptr);
    EXPECT_EQ(params->getInt(5055), 2) << "the platform default";
    EXPECT_EQ(params->getDouble(5044), 3.5) << "the document's value";
    params->setInt(5055, 1);
    params->setDouble(5044, 5.0);
    params->setString(5051, u", ");
    params->setInt(5063, 1);
    params->setInt(5045, 7);
    EXPECT_EQ(params->resetValue(5045), S_OK);
    EXPECT_EQ(params->resetValue(5045), S_FALSE);
    EXPECT_EQ(gpTmDefParamManager->getInt(5055), 2) << "the default stays";

    const trmWorkID id = object->getWorkID();
    object.Release();
    ASSERT_EQ(gpTmDocManager->saveDocument(Document(), m_path.c_str()), S_OK);
    gpTmDocManager->closeDocument(Document());
    ITmDocument* raw = nullptr;
    ASSERT_EQ(gpTmDocManager->openDocument(&raw, m_path.c_str(), 0, 1), S_OK);
    raw->Release();
    auto* loaded = dynamic_cast<ITmEntity*>(gpTmObjManager->getObject(id));
    ASSERT_NE(loaded, nullptr);
    params = loaded->getParams();
    EXPECT_EQ(params->getInt(5055), 1);
    EXPECT_EQ(params->getDouble(5044), 5.0);
    EXPECT_TRUE(params->getBool(5063));
    TrmStringW separator;
    EXPECT_EQ(params->getString(separator, 5051), S_OK);
    EXPECT_EQ(separator, u", ");
    EXPECT_EQ(params->getInt(5045), gpTmDefParamManager->getInt(5045)) << "the reset value was not kept";
    EXPECT_EQ(params->getString(separator, 5099), S_FALSE);
    EXPECT_TRUE(separator.IsEmpty());

    TmPropertyInfo info;
    EXPECT_EQ(loaded->GetPropertyInfo(u"Anything", &info), E_NOTIMPL);
    EXPECT_EQ(info.notHandled, 1);
}

TEST_F(DocumentFileTest, ObjectsOfAnUnregisteredClassAreKeptAsRead) {
    SaveSample();
    gpTmDocManager->closeDocument(Document());
    trm::ResetPlatform();  // no class registered any more
    ITmDocument* raw = nullptr;
    ASSERT_EQ(gpTmDocManager->openDocument(&raw, m_path.c_str(), 0, 1), S_OK);
    raw->Release();
    EXPECT_EQ(raw->objectCount(), 2);
    WriteBytes({});  // the objects keep their data, not the file's
    const std::u16string again = trm::ToWindowsPath(TempDir() + "/again.trmdoc");
    ASSERT_EQ(gpTmDocManager->saveDocument(raw, again.c_str()), S_OK);

    TestEntity::Register();
    gpTmDocManager->closeDocument(raw);
    ASSERT_EQ(gpTmDocManager->openDocument(&raw, again.c_str(), 0, 1), S_OK);
    raw->Release();
    auto* seven = dynamic_cast<TestEntity*>(gpTmObjManager->getObject(m_ids.GetAt(0)));
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(seven->name, u"seven");
}

// A document larger than the pieces in which the file is written: the file holds exactly the
// bytes that saving into a stream gives, its block's length included, and opens again.
TEST_F(DocumentFileTest, ALargeDocumentIsWrittenWithTheBytesOfASave) {
    const std::u16string longName(700'000, u'x');
    AppendTestEntity(1, longName.c_str());
    AppendTestEntity(2, u"short");
    AppendTestEntity(3, longName.c_str());
    Document()->writeItem(u"TRMSpecification", StreamWithInt(1234).Get(), 1);
    ASSERT_EQ(gpTmDocManager->saveDocument(Document(), m_path.c_str()), S_OK);
    TComPtr<ITrmStream> saved = NewStream();
    ASSERT_EQ(Document()->save(saved.Get()), S_OK);
    const std::span<const BYTE> expected = TrmMemStream::Of(saved.Get())->Bytes();
    ASSERT_GT(expected.size(), 2'000'000u);
    const std::vector<char> file = FileBytes();
    ASSERT_EQ(file.size(), expected.size());
    EXPECT_TRUE(std::equal(file.begin(), file.end(), reinterpret_cast<const char*>(expected.data())));

    const trmWorkIDArray ids = Document()->objectIds();
    gpTmDocManager->closeDocument(Document());
    ITmDocument* raw = nullptr;
    ASSERT_EQ(gpTmDocManager->openDocument(&raw, m_path.c_str(), 0, 1), S_OK);
    raw->Release();
    auto* third = dynamic_cast<TestEntity*>(gpTmObjManager->getObject(ids.GetAt(2)));
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->name, longName.c_str());
}

// A document larger than the pieces a save is written in, opened: a change in its last object
// is a change, the same set back is none and its save writes nothing; changed again, it is saved
// and opens again with the change and as unchanged.
TEST_F(DocumentFileTest, AChangeAnywhereInALargeDocumentIsToldFromNone) {
    const std::u16string longName(700'000, u'x');
    AppendTestEntity(1, longName.c_str());
    AppendTestEntity(2, longName.c_str());
    AppendTestEntity(3, u"last");
    ASSERT_EQ(gpTmDocManager->saveDocument(Document(), m_path.c_str()), S_OK);
    ASSERT_GT(FileBytes().size(), 2'000'000u);
    const trmWorkIDArray ids = Document()->objectIds();
    gpTmDocManager->closeDocument(Document());
    const auto open = [&] {
        ITmDocument* raw = nullptr;
        EXPECT_EQ(gpTmDocManager->openDocument(&raw, m_path.c_str(), 0, 1), S_OK);
        TComPtr<ITmDocument> opened(raw);
        raw->Release();
        return opened;
    };
    TComPtr<ITmDocument> opened = open();
    auto* last = dynamic_cast<TestEntity*>(opened->findObject(ids.GetAt(2)));
    ASSERT_NE(last, nullptr);
    EXPECT_FALSE(gpTmDocManager->changedSinceOpen(opened.Get()));
    last->name = u"lasT";
    EXPECT_TRUE(gpTmDocManager->changedSinceOpen(opened.Get()));
    last->name = u"last";
    EXPECT_FALSE(gpTmDocManager->changedSinceOpen(opened.Get()));
    const std::vector<char> before = FileBytes();
    EXPECT_EQ(gpTmDocManager->saveDocument(opened.Get(), m_path.c_str()), S_FALSE);
    EXPECT_TRUE(FileBytes() == before);

    last->name = u"changed";
    EXPECT_EQ(gpTmDocManager->saveDocument(opened.Get(), m_path.c_str()), S_OK);
    EXPECT_FALSE(gpTmDocManager->changedSinceOpen(opened.Get())) << "as saved";
    gpTmDocManager->closeDocument(opened.Get());
    opened = open();
    last = dynamic_cast<TestEntity*>(opened->findObject(ids.GetAt(2)));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->name, u"changed");
    EXPECT_FALSE(gpTmDocManager->changedSinceOpen(opened.Get()));
}

TEST_F(DocumentFileTest, TruncatedCorruptAndNewerFilesAreRefusedAndLoseNothing) {
    SaveSample();
    Document()->setPath(TrmStringW());  // so that opening the path reads the file
    const std::vector<char> good = FileBytes();
    ASSERT_GT(good.size(), 40u);

    for (size_t cut : {size_t{0}, size_t{3}, good.size() / 2, good.size() - 1}) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        WriteBytes(std::vector<char>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut)));
        ExpectRefused(S_OK);
    }

    std::vector<char> corrupt = good;
    corrupt[8] ^= 0x5A;  // inside the magic text
    WriteBytes(corrupt);
    ExpectRefused(S_OK);

    // A count of objects far beyond what the file holds, as damage may leave it, is refused
    // without room being made for them.
    constexpr std::size_t kObjectCountAt = 8 + 4 + 6 * 2 + 20;  // block header, magic text, id
    ASSERT_EQ(good[kObjectCountAt], 2);
    std::vector<char> countless = good;
    const char count[] = {'\xFF', '\xFF', '\xFF', '\x7F'};
    ASSERT_GE(countless.size(), kObjectCountAt + sizeof count);
    std::copy(std::begin(count), std::end(count), countless.begin() + kObjectCountAt);
    WriteBytes(countless);
    ExpectRefused(S_OK);

    std::vector<char> newer = good;
    newer[0] = 2;  // major version, first 16-bit word
    WriteBytes(newer);
    ExpectRefused(kTmNewerVersion);

    // Another program's file is told by the mark, whatever its first bytes say as a version: a
    // ZIP package's would be a newer one.
    std::vector<char> zip = good;
    const char kZipStart[] = {'P', 'K', 3, 4, 20, 0, 0, 0, 0, 0, 'x', 'l'};
    std::copy(std::begin(kZipStart), std::end(kZipStart), zip.begin());
    WriteBytes(zip);
    ExpectRefused(kTmNotADocument);
    EXPECT_FALSE(EventsOf("document").empty());
}

TEST_F(DocumentFileTest, AFailedSaveLeavesTheFileAsItWas) {
    SaveSample();
    const std::vector<char> before = FileBytes();
    AppendTestEntity(9, u"nine");
    trm::FailNthStreamWrite(5);
    EXPECT_TRUE(FAILED(gpTmDocManager->saveDocument(Document(), m_path.c_str())));
    trm::FailNthStreamWrite(0);
    EXPECT_EQ(FileBytes(), before);
}

// An entity of another class that reads only the first number of a test entity's record, or
// refuses every record.
inline constexpr CLSID kPartReaderClass = trmMakeClassId(0x77, 0x009A);
inline constexpr CLSID kRefusingClass = trmMakeClassId(0x77, 0x009B);

class PartReader : public ITmEntity {
public:
    explicit PartReader(const CLSID& classId) : m_classId(classId) {}
    const CLSID* getClassID() override { return &m_classId; }
    HRESULT Load(ITrmStream* stream) override {
        if (m_classId == kRefusingClass)
            return E_FAIL;
        WORD major = 0, minor = 0, reserved = 0;
        INT number = 0;
        HRESULT result = stream->readBlockHeader(major, minor, reserved);
        return SUCCEEDED(result) ? stream->readInt(number) : result;
    }

private:
    CLSID m_classId;
};

std::vector<char> GuidBytes(const GUID& guid) {
    TComPtr<ITrmStream> stream = NewStream();
    stream->writeGuid(guid);
    const std::span<const BYTE> bytes = TrmMemStream::Of(stream.Get())->Bytes();
    return std::vector<char>(bytes.begin(), bytes.end());
}

// The first object's class id in the file made another's, as one damaged byte may do: an object
// that does not read as the class it names is kept as it was stored, listed, and saved back
// byte for byte; never rewritten as the class it was taken for.
TEST_F(DocumentFileTest, AnObjectThatDoesNotReadAsItsClassIsKeptAsStored) {
    gpTmObjManager->registerClass(kPartReaderClass, [](ITmObject** out) {
        *out = new PartReader(kPartReaderClass);
        return S_OK;
    }, u"Part reader", -1, u"PartReader", 0);
    gpTmObjManager->registerClass(kRefusingClass, [](ITmObject** out) {
        *out = new PartReader(kRefusingClass);
        return S_OK;
    }, u"Refusing", -1, u"Refusing", 0);
    SaveSample();
    gpTmDocManager->closeDocument(Document());
    const std::vector<char> saved = FileBytes();
    const std::vector<char> ours = GuidBytes(kTestEntityClass);
    const auto first = std::search(saved.begin(), saved.end(), ours.begin(), ours.end());
    ASSERT_NE(first, saved.end());
    struct Case {
        const char* name;
        CLSID taken;
    };
    const Case cases[] = {
        {"a class that is no entity and takes no data", CLSID_TmTextConverter},
        {"an entity that reads only the start", kPartReaderClass},
        {"an entity that refuses it", kRefusingClass},
    };
    const std::u16string again = trm::ToWindowsPath(TempDir() + "/again.trmdoc");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<char> damaged = saved;
        const std::vector<char> taken = GuidBytes(c.taken);
        std::copy(taken.begin(), taken.end(), damaged.begin() + (first - saved.begin()));
        WriteBytes(damaged);
        ITmDocument* raw = nullptr;
        ASSERT_EQ(gpTmDocManager->openDocument(&raw, m_path.c_str(), 0, 1), S_OK);
        TComPtr<ITmDocument> opened(raw);
        raw->Release();
        EXPECT_EQ(opened->unreadObjects(), std::vector<trmWorkID>{m_ids.GetAt(0)});
        EXPECT_EQ(opened->objectCount(), 2);
        EXPECT_EQ(*opened->findObject(m_ids.GetAt(0))->getClassID(), c.taken);
        ASSERT_EQ(gpTmDocManager->saveDocument(opened.Get(), again.c_str()), S_OK);
        std::ifstream in(trm::ToPosixPath(again), std::ios::binary);
        EXPECT_TRUE(std::vector<char>(std::istreambuf_iterator<char>(in), {}) == damaged) << "saved as it was read";
        gpTmDocManager->closeDocument(opened.Get());
    }
}

mode_t ModeOf(const std::string& path) {
    struct stat info {};
    stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

// A read-only file opens read-only and is never saved over, whoever runs the session: the
// permission bits are read, so the superuser is refused too. Its document saves elsewhere.
TEST_F(DocumentFileTest, AReadOnlyFileIsNeverSavedOver) {
    SaveSample();
    gpTmDocManager->closeDocument(Document());
    ASSERT_EQ(chmod(PosixPath().c_str(), 0444), 0);
    const std::vector<char> before = FileBytes();
    ITmDocument* raw = nullptr;
    ASSERT_EQ(gpTmDocManager->openDocument(&raw, m_path.c_str(), 0, 1), S_OK);
    TComPtr<ITmDocument> opened(raw);
    raw->Release();
    EXPECT_EQ(opened->access(), TmDocumentAccess::ReadOnlyFile);
    AppendTestEntity(9, u"nine");
    EXPECT_EQ(gpTmDocManager->saveDocument(opened.Get(), m_path.c_str()), STG_E_ACCESSDENIED);
    EXPECT_TRUE(FileBytes() == before) << "the file keeps its bytes";
    EXPECT_EQ(ModeOf(PosixPath()), 0444u);

    // Nor is a read-only file the target of another document's save.
    const std::u16string other = trm::ToWindowsPath(TempDir() + "/other.trmdoc");
    ASSERT_EQ(gpTmDocManager->saveDocument(opened.Get(), other.c_str()), S_OK);
    EXPECT_EQ(opened->access(), TmDocumentAccess::Writable);
    ITmDocument* fresh = gpTmDocManager->newDocument();
    EXPECT_EQ(gpTmDocManager->saveDocument(fresh, m_path.c_str()), STG_E_ACCESSDENIED);
    EXPECT_TRUE(FileBytes() == before) << "the file keeps its bytes";
}

// A file the session may not replace: a read-only one, one whose folder cannot take the new
// file a save writes first, or one another session holds. It opens read-only and a change to
// it is never saved over it; a session that changed nothing loses nothing, and its save, which
// writes nothing, says so (S_FALSE) rather than failing.
TEST_F(DocumentFileTest, AFileTheSessionMayNotReplaceKeepsItsBytesAndAnUnchangedSaveIsNoFailure) {
    const std::string folder = TempDir() + "/kept";
    std::filesystem::create_directory(folder);
    m_path = trm::ToWindowsPath(folder + "/plant.trmdoc");
    SaveSample();
    gpTmDocManager->closeDocument(Document());
    const std::vector<char> before = FileBytes();
    const std::string file = PosixPath();
    int other = -1;
    struct Case {
        const char* name;
        std::function<void()> keep;
        std::function<void()> free;
        TmDocumentAccess access;
        HRESULT changedSave;
    };
    const Case cases[] = {
        {"read-only folder", [&] { chmod(folder.c_str(), 0555); }, [&] { chmod(folder.c_str(), 0755); },
         TmDocumentAccess::ReadOnlyFolder, STG_E_ACCESSDENIED},
        {"read-only file", [&] { chmod(file.c_str(), 0444); }, [&] { chmod(file.c_str(), 0644); },
         TmDocumentAccess::ReadOnlyFile, STG_E_ACCESSDENIED},
        {"held by another session",
         [&] {
             other = open(file.c_str(), O_RDONLY);
             flock(other, LOCK_EX | LOCK_NB);
         },
         [&] { close(other); }, TmDocumentAccess::HeldElsewhere, STG_E_LOCKVIOLATION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.keep();
        ITmDocument* raw = nullptr;
        ASSERT_EQ(gpTmDocManager->openDocument(&raw, m_path.c_str(), 0, 1), S_OK);
        TComPtr<ITmDocument> opened(raw);
        raw->Release();
        EXPECT_EQ(opened->access(), c.access);
        EXPECT_EQ(gpTmDocManager->saveDocument(opened.Get(), m_path.c_str()), S_FALSE) << "nothing changed";
        EXPECT_EQ(opened->access(), c.access) << "still read-only";
        AppendTestEntity(9, u"nine");
        EXPECT_EQ(gpTmDocManager->saveDocument(opened.Get(), m_path.c_str()), c.changedSave);
        EXPECT_TRUE(FileBytes() == before) << "the file keeps its bytes";
        gpTmDocManager->closeDocument(opened.Get());
        c.free();
    }

    // Nor does a new document's save go into a folder that cannot be written.
    chmod(folder.c_str(), 0555);
    const std::string made = folder + "/new.trmdoc";
    EXPECT_EQ(gpTmDocManager->saveDocument(gpTmDocManager->newDocument(), trm::ToWindowsPath(made).c_str()),
              STG_E_ACCESSDENIED);
    chmod(folder.c_str(), 0755);
    EXPECT_FALSE(std::filesystem::exists(made));
    EXPECT_FALSE(std::filesystem::exists(file + ".partial"));
}

// A save through a symbolic link writes the file the link leads to (the link stays a link), and
// a file saved over keeps its permissions.
TEST_F(DocumentFileTest, ASaveWritesThroughALinkAndKeepsThePermissions) {
    SaveSample();
    gpTmDocManager->closeDocument(Document());
    ASSERT_EQ(chmod(PosixPath().c_str(), 0640), 0);
    std::filesystem::create_directory(TempDir() + "/links");
    const std::string link = TempDir() + "/links/plant.trmdoc";
    std::filesystem::create_symlink("../plant.trmdoc", link);
    const std::u16string linkPath = trm::ToWindowsPath(link);
    ITmDocument* raw = nullptr;
    ASSERT_EQ(gpTmDocManager->openDocument(&raw, linkPath.c_str(), 0, 1), S_OK);
    TComPtr<ITmDocument> opened(raw);
    raw->Release();
    AppendTestEntity(9, u"nine");
    ASSERT_EQ(gpTmDocManager->saveDocument(opened.Get(), linkPath.c_str()), S_OK);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ModeOf(PosixPath()), 0640u);
    gpTmDocManager->closeDocument(opened.Get());
    ASSERT_EQ(gpTmDocManager->openDocument(&raw, m_path.c_str(), 0, 1), S_OK);
    raw->Release();
    EXPECT_EQ(raw->objectCount(), 3) << "the file the link leads to holds the new object";
}

// A person who may write another's document through a group they share saves it: the file
// keeps its group and mode (only the superuser may give the owner back), so that the group may
// still write it.
TEST_F(DocumentFileTest, ASaveByAMemberOfTheFilesGroupKeepsTheGroup) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs the superuser to play two people";
    SaveSample();
    const std::string file = PosixPath();
    constexpr gid_t kShared = 65533;
    ASSERT_EQ(chmod(TempDir().c_str(), 0777), 0);
    ASSERT_EQ(chown(file.c_str(), 1, kShared), 0);
    ASSERT_EQ(chmod(file.c_str(), 0664), 0);
    AppendTestEntity(9, u"nine");
    const pid_t child = fork();
    if (child == 0) {
        const gid_t groups[] = {kShared};
        if (setgroups(1, groups) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
            _exit(2);
        _exit(gpTmDocManager->saveDocument(Document(), m_path.c_str()) == S_OK ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save as the group's member";
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_gid, kShared);
    EXPECT_EQ(info.st_mode & 07777, 0664u);
}

// Another person's document this session may write (mode 666) is saved in place: it stays its
// owner's, with its group and mode, in an ordinary folder and in one that lets only owners replace
// a file (sticky, as /tmp), where a new file could not take its name.
TEST_F(DocumentFileTest, ASaveOfAnotherPersonsWritableDocumentLeavesItItsOwner) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs the superuser to play two people";
    SaveSample();
    const std::string file = PosixPath();
    for (const mode_t folder : {mode_t{0777}, mode_t{01777}}) {
        SCOPED_TRACE(folder);
        ASSERT_EQ(chmod(TempDir().c_str(), folder), 0);
        ASSERT_EQ(chown(file.c_str(), 1, 1), 0);
        ASSERT_EQ(chmod(file.c_str(), 0666), 0);
        AppendTestEntity(9, u"nine");
        const pid_t child = fork();
        if (child == 0) {
            if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
                _exit(2);
            // The second save finds the first one's write, another process's to this one.
            _exit(SUCCEEDED(gpTmDocManager->saveDocument(Document(), m_path.c_str())) ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save as another person";
        struct stat info {};
        ASSERT_EQ(stat(file.c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, 1u);
        EXPECT_EQ(info.st_gid, 1u);
        EXPECT_EQ(info.st_mode & 07777, 0666u);
    }
    gpTmDocManager->closeDocument(Document());
    ITmDocument* raw = nullptr;
    ASSERT_EQ(gpTmDocManager->openDocument(&raw, m_path.c_str(), 0, 1), S_OK);
    raw->Release();
    EXPECT_EQ(raw->objectCount(), 4) << "both saves are in the file";
}

// Another program writes the document's file while the session has it open: the next save keeps
// what that program wrote under a name of its own, then saves; a later save, the file as this
// session left it, keeps nothing more.
TEST_F(DocumentFileTest, AFileAnotherProgramChangedMeanwhileIsKeptAsideBeforeTheSave) {
    SaveSample();
    const std::vector<char> notes{'n', 'o', 't', 'e', 's'};
    WriteBytes(notes);
    AppendTestEntity(9, u"nine");
    ASSERT_EQ(gpTmDocManager->saveDocument(Document(), m_path.c_str()), kTmChangedKeptAside);
    const std::string changed = PosixPath() + ".changed";
    EXPECT_EQ(gpTmDocManager->keptAside(Document()), changed);
    std::ifstream in(changed, std::ios::binary);
    EXPECT_EQ(std::vector<char>(std::istreambuf_iterator<char>(in), {}), notes);
    ASSERT_EQ(gpTmDocManager->saveDocument(Document(), m_path.c_str()), S_OK);
    EXPECT_FALSE(std::filesystem::exists(PosixPath() + ".changed-2"));
    gpTmDocManager->closeDocument(Document());
    ITmDocument* raw = nullptr;
    ASSERT_EQ(gpTmDocManager->openDocument(&raw, m_path.c_str(), 0, 1), S_OK);
    raw->Release();
    EXPECT_EQ(raw->objectCount(), 3) << "the file holds the session's document";
}

// A link left where a save writes its partial file is not followed: the file it leads to keeps
// its bytes and its owner's mode, and the save goes through.
TEST_F(DocumentFileTest, ALinkInThePlaceOfThePartialFileIsNotWrittenThrough) {
    const std::string victim = TempDir() + "/victim.txt";
    const std::string partial = PosixPath() + ".partial";
    // A symbolic link and a second name of another file.
    const std::pair<const char*, std::function<void()>> kinds[] = {
        {"symbolic link", [&] { std::filesystem::create_symlink(victim, partial); }},
        {"hard link", [&] { std::filesystem::create_hard_link(victim, partial); }},
    };
    for (const auto& [kind, make] : kinds) {
        SCOPED_TRACE(kind);
        std::filesystem::remove(victim);
        std::ofstream(victim) << "not a document";
        ASSERT_EQ(chmod(victim.c_str(), 0600), 0);
        make();
        SaveSample();
        std::ifstream in(victim);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "not a document");
        EXPECT_EQ(ModeOf(victim), 0600u);
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(partial)));
        EXPECT_FALSE(FileBytes().empty()) << "the save went through";
    }
    // A pipe there would hold the save for ever: the save is refused at once, never waiting.
    std::filesystem::remove(m_path);
    ASSERT_EQ(mkfifo(partial.c_str(), 0600), 0);
    EXPECT_NE(gpTmDocManager->saveDocument(Document(), m_path.c_str()), S_OK);
    std::filesystem::remove(partial);
}

// Whether a lock of its own on the file would be granted to another session now.
bool FreeForAnotherSession(const std::string& path) {
    const int file = open(path.c_str(), O_RDONLY);
    const bool free = file >= 0 && flock(file, LOCK_EX | LOCK_NB) == 0;
    if (file >= 0)
        close(file);
    return free;
}

// A session holds the file of a document it may save, through its saves, until it closes it;
// a file another session holds opens read-only and is not saved over.
TEST_F(DocumentFileTest, ASessionHoldsItsDocumentsFileAndLeavesAnotherSessionsAlone) {
    SaveSample();
    EXPECT_FALSE(FreeForAnotherSession(PosixPath())) << "held from its first save";
    ASSERT_EQ(gpTmDocManager->saveDocument(Document(), m_path.c_str()), S_OK);
    EXPECT_FALSE(FreeForAnotherSession(PosixPath())) << "held through a save that replaced the file";
    gpTmDocManager->closeDocument(Document());
    EXPECT_TRUE(FreeForAnotherSession(PosixPath()));

    const int other = open(PosixPath().c_str(), O_RDONLY);
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    const std::vector<char> before = FileBytes();
    ITmDocument* raw = nullptr;
    ASSERT_EQ(gpTmDocManager->openDocument(&raw, m_path.c_str(), 0, 1), S_OK);
    TComPtr<ITmDocument> opened(raw);
    raw->Release();
    EXPECT_EQ(opened->access(), TmDocumentAccess::HeldElsewhere);
    EXPECT_EQ(opened->objectCount(), 2) << "it reads the document";
    AppendTestEntity(9, u"nine");
    EXPECT_EQ(gpTmDocManager->saveDocument(opened.Get(), m_path.c_str()), STG_E_LOCKVIOLATION);
    ITmDocument* fresh = gpTmDocManager->newDocument();
    EXPECT_EQ(gpTmDocManager->saveDocument(fresh, m_path.c_str()), STG_E_LOCKVIOLATION);
    EXPECT_TRUE(FileBytes() == before) << "the file keeps its bytes";
    close(other);
}

TEST_F(DocumentFileTest, ChooseFileAnswersTheDriverRelativeToTheBase) {
    Driver().OnFileDialog([](const trm::FileDialogWait&) { return std::u16string(u"C:\\work\\sheets\\a.dwg"); });
    TrmStringW path(u"old");
    TmChooseFileOptions options;
    options.relative = 1;
    options.kind = 3;
    options.basePath = u"C:\\work";
    EXPECT_EQ(gpTmDocManager->chooseFile(path, options), S_OK);
    EXPECT_EQ(path, u"sheets\\a.dwg");
    Driver().OnFileDialog([](const trm::FileDialogWait&) { return std::optional<std::u16string>(); });
    EXPECT_EQ(gpTmDocManager->chooseFile(path, options), S_FALSE);
    EXPECT_EQ(path, u"sheets\\a.dwg");
}

// ---------------------------------------------------------------------------------------------
// Parameters

class ParamsTest : public trm::test::DocumentTest {};

TEST_F(ParamsTest, ScopesReadTheDocumentThenTheGlobalValues) {
    gpTmDefParamManager->setDefaultValue(5047, TRMVariant(u"Layer0"));
    gpTmDefParamManager->setDefaultValue(5064, TRMVariant(false));
    Document()->getParams()->setValue(5064, TRMVariant(true));

    struct Case {
        INT id;
        INT scope;
        const char16_t* text;  // null: absent
    };
    const Case cases[] = {
        {5064, kTmScopeDocument, u"1"},  // the document's own value first
        {5064, 0, u"0"},                 // other scopes read the global values
        {5047, kTmScopeDocument, u"Layer0"},
        {9999, kTmScopeDocument, nullptr},
    };
    for (const Case& c : cases) {
        TRMVariant value(1);
        const HRESULT result = gpTmDefParamManager->getValue(value, c.id, c.scope, 0);
        EXPECT_EQ(result, c.text ? S_OK : S_FALSE) << c.id;
        EXPECT_EQ(value.ToText(), c.text ? c.text : u"") << c.id;
    }
    EXPECT_TRUE(Document()->getParams()->getBool(5064));
    EXPECT_EQ(Document()->getParams()->getString(5047), u"Layer0");
    EXPECT_EQ(gpTmDefParamManager->getInt(9999), 0);
}

TEST_F(ParamsTest, ChangesAreValidatedByTheSinksThenReported) {
    struct Reactor : ITmEventsSink {
        HRESULT onParamValidate(INT, const TmParamKey& key, INT, INT* verdict, const TRMVariant& value) override {
            if (key.id != 16022)
                return S_OK;
            *verdict = E_FAIL;
            if (value.GetType() != TRMVT_INT)
                return E_INVALIDARG;
            if (value.ToInt() < 1 || value.ToInt() > 255)
                return E_FAIL;
            *verdict = 0;
            return S_OK;
        }
        HRESULT onParamChanged(INT, const TmParamKey& key, const TRMVariant& value) override {
            changed.push_back(key.id * 1000 + value.ToInt());
            return S_OK;
        }
        std::vector<int> changed;
    } reactor;
    TmAddEventsSink(&reactor, 0, TrmAllEventsMask(0));
    gpTmDefParamManager->setDefaultValue(16022, TRMVariant(20));

    EXPECT_EQ(gpTmDefParamManager->setValue(16022, TRMVariant(256), kTmScopeDocument, 0), E_FAIL);
    EXPECT_EQ(gpTmDefParamManager->setValue(16022, TRMVariant(2.0), kTmScopeDocument, 0), E_INVALIDARG);
    EXPECT_EQ(gpTmDefParamManager->getInt(16022, 0), 20);
    EXPECT_EQ(gpTmDefParamManager->setValue(16022, TRMVariant(255), kTmScopeDocument, 0), S_OK);
    EXPECT_EQ(gpTmDefParamManager->getInt(16022, 0), 255);
    EXPECT_EQ(reactor.changed, std::vector<int>{16022255});
    TmRemoveEventsSink(&reactor, 0);
}

// A value typed in the options reads as the kind of the one held; a parameter that holds none
// takes the kind of the text's own form. The sinks still judge it: a refusal keeps the value. A
// text that is no finite number is refused for a number by the platform itself.
TEST_F(ParamsTest, ATypedValueTakesTheKindOfTheHeldOne) {
    struct WholeNumbersOnly : ITmEventsSink {
        HRESULT onParamValidate(INT, const TmParamKey& key, INT, INT* verdict, const TRMVariant& value) override {
            *verdict = key.id == 7000 && value.GetType() != TRMVT_INT ? E_FAIL : 0;
            return S_OK;
        }
    } sink;
    TmAddEventsSink(&sink, 0, TrmAllEventsMask(0));
    gpTmDefParamManager->setDefaultValue(7001, TRMVariant(2.0));
    gpTmDefParamManager->setDefaultValue(7002, TRMVariant(20));
    gpTmDefParamManager->setDefaultValue(7003, TRMVariant(u"Standard"));
    struct Case {
        INT id;
        const char16_t* typed;
        HRESULT result;
        INT type;
        const char16_t* held;
    };
    const Case cases[] = {
        {7001, u"3", S_OK, TRMVT_DOUBLE, u"3"},   {7002, u"30", S_OK, TRMVT_INT, u"30"},
        {7003, u"12", S_OK, TRMVT_TEXT, u"12"},   {7004, u"30", S_OK, TRMVT_INT, u"30"},
        {7005, u"2.5", S_OK, TRMVT_DOUBLE, u"2.5"}, {7006, u"2,5", S_OK, TRMVT_TEXT, u"2,5"},
        {7000, u"2.5", E_FAIL, TRMVT_EMPTY, u""}, {7000, u"25", S_OK, TRMVT_INT, u"25"},
        // A text that is no finite number of the held kind, or a fraction where a whole number is
        // held, is refused and the value stays.
        {7000, u"2.7", DISP_E_TYPEMISMATCH, TRMVT_INT, u"25"},
        {7001, u"abc", DISP_E_TYPEMISMATCH, TRMVT_DOUBLE, u"3"}, {7001, u"inf", DISP_E_TYPEMISMATCH, TRMVT_DOUBLE, u"3"},
        {7001, u"nan", DISP_E_TYPEMISMATCH, TRMVT_DOUBLE, u"3"}, {7002, u"1e999", DISP_E_TYPEMISMATCH, TRMVT_INT, u"30"},
        {7002, u"3x", DISP_E_TYPEMISMATCH, TRMVT_INT, u"30"},    {7002, u"1e20", DISP_E_TYPEMISMATCH, TRMVT_INT, u"30"},
        {7007, u"inf", DISP_E_TYPEMISMATCH, TRMVT_EMPTY, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(trm::ToUtf8(c.typed));
        EXPECT_EQ(gpTmDefParamManager->typeValue(c.id, c.typed), c.result);
        TRMVariant held;
        gpTmDefParamManager->getValue(held, c.id);
        EXPECT_EQ(held.GetType(), c.type);
        EXPECT_EQ(held.ToText(), c.held);
    }
    TmRemoveEventsSink(&sink, 0);
}

// What the property grid makes of a typed text for each kind of value a property holds.
TEST(TypedLikeTest, ATextIsReadAsTheKindHeldOrRefused) {
    struct Case {
        TRMVariant held;
        const char16_t* typed;
        INT type;  // TRMVT_EMPTY: refused
        const char16_t* value;
    };
    const Case cases[] = {
        {TRMVariant(1.5), u" 2,5 ", TRMVT_DOUBLE, u"2.5"}, {TRMVariant(1.5), u"abc", TRMVT_EMPTY, u""},
        {TRMVariant(1.5), u"nan", TRMVT_EMPTY, u""},       {TRMVariant(1.5), u"", TRMVT_EMPTY, u""},
        {TRMVariant(1.5), u"0x10", TRMVT_EMPTY, u""},      {TRMVariant(4), u"0x10", TRMVT_EMPTY, u""},
        {TRMVariant(4), u"-7", TRMVT_INT, u"-7"},          {TRMVariant(4), u"7px", TRMVT_EMPTY, u""},
        {TRMVariant(4), u"2.5", TRMVT_EMPTY, u""},         {TRMVariant(4), u"3,0", TRMVT_INT, u"3"},
        {TRMVariant(4u), u"0.5", TRMVT_EMPTY, u""},
        {TRMVariant(4u), u"0xFF00", TRMVT_UINT, u"65280"}, {TRMVariant(4u), u"-1", TRMVT_EMPTY, u""},
        {TRMVariant(true), u"false", TRMVT_BOOL, u"0"},    {TRMVariant(true), u"maybe", TRMVT_EMPTY, u""},
        {TRMVariant(u"Standard"), u"abc", TRMVT_TEXT, u"abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(trm::ToUtf8(c.typed));
        const std::optional<TRMVariant> value = trm::TypedLike(c.held, c.typed);
        ASSERT_EQ(value.has_value(), c.type != TRMVT_EMPTY);
        if (!value)
            continue;
        EXPECT_EQ(value->GetType(), c.type);
        EXPECT_EQ(value->ToText(), c.value);
    }
}

// The grid shows a whole number in all its digits (two template ids differ in their last one)
// and a measure as "%g"; each shown text, typed back, gives the value it shows unchanged. A
// fraction "%g" wrote as a whole number (a count stored as 5.0000001) was shown "5", and "5"
// typed back kept the fraction: it is shown as held, and the whole number typed is taken. A
// length off a whole number by a computation's last digits is still shown whole.
TEST(TypedLikeTest, WhatTheGridShowsTypedBackIsTheSameValue) {
    const struct {
        double value;
        const char16_t* shown;
    } cases[] = {
        {19075000000012.0, u"19075000000012"}, {19075000000013.0, u"19075000000013"}, {-3.0, u"-3"},
        {1234567.0, u"1234567"},               {1e20, u"1e+20"},                      {527.22, u"527.22"},
        {0.1 + 0.2, u"0.3"},                   {5.0000001, u"5.0000001"},             {0.9999999, u"0.9999999"},
        {1234567.5, u"1234567.5"},             {77.999999999999972, u"78"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(trm::ToUtf8(c.shown));
        const TRMVariant held(c.value);
        EXPECT_EQ(trm::ShownText(held), c.shown);
        const std::optional<TRMVariant> typed = trm::TypedLike(held, c.shown);
        ASSERT_TRUE(typed.has_value());
        EXPECT_EQ(typed->ToDouble(), c.value);
    }
    EXPECT_EQ(trm::TypedLike(TRMVariant(5.0000001), u"5")->ToDouble(), 5.0);
    // The rounded text the grid showed before names another id, taken as typed.
    EXPECT_EQ(trm::TypedLike(TRMVariant(19075000000012.0), u"1.9075e+13")->ToDouble(), 19075000000000.0);
}

TEST_F(ParamsTest, SettingsPageIsAnsweredByTheDriver) {
    std::u16string shown;
    Driver().OnSettingsPage([&shown](const trm::PageWait& wait) {
        shown = wait.title;
        return true;
    });
    EXPECT_EQ(gpTmDefParamManager->showSettingsPage(nullptr, u"15002", 0), 1);
    EXPECT_EQ(shown, u"15002");
    Driver().OnSettingsPage([](const trm::PageWait&) { return false; });
    EXPECT_EQ(gpTmDefParamManager->showSettingsPage(nullptr, u"15003", 0), 0);
}

}  // namespace
