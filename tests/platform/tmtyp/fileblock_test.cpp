// The blocks behind file streams: a large file's block is kept for the next large file once
// nobody holds it, and never handed on while a nested stream still shares it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tmtyp/stream.h"
#include "trmtest/fixture.h"
#include "win/files.h"

namespace {

// Large enough for a block of its own.
constexpr std::size_t kLargeFile = std::size_t{17} << 20;

TComPtr<ITrmStream> Adopt(ITrmStream* raw) {
    TComPtr<ITrmStream> held(raw);
    if (raw)
        raw->Release();
    return held;
}

class FileBlocks : public trm::test::PlatformTest {
protected:
    // A file of `padding` bytes and then a nested stream holding `mark`; its path.
    std::u16string WriteFile(const std::string& name, std::size_t padding, INT mark) {
        const std::u16string path = trm::ToWindowsPath(TempDir() + "/" + name);
        ITrmStream* raw = nullptr;
        EXPECT_EQ(trmCreateFileStream(&raw, path.c_str(), kTrmFileCreate), S_OK);
        TComPtr<ITrmStream> file = Adopt(raw);
        EXPECT_EQ(trmCreateStream(&raw, 0), S_OK);
        TComPtr<ITrmStream> inner = Adopt(raw);
        inner->writeInt(mark);
        const std::vector<BYTE> pad(padding, static_cast<BYTE>(mark));
        file->writeBytes(pad.data(), static_cast<UINT>(pad.size()));
        file->writeStream(inner.Get());
        return path;
    }

    // The file's nested stream, read past the padding; the file's own stream is let go.
    static TComPtr<ITrmStream> NestedOf(const std::u16string& path) {
        ITrmStream* raw = nullptr;
        EXPECT_EQ(trmCreateFileStream(&raw, path.c_str(), kTrmFileRead), S_OK);
        TComPtr<ITrmStream> file = Adopt(raw);
        TrmArray<BYTE> padding;
        EXPECT_EQ(file->readBytes(padding), S_OK);
        raw = nullptr;
        EXPECT_EQ(trmReadNestedStream(file.Get(), &raw), S_OK);
        EXPECT_TRUE(file->isEnd());
        return Adopt(raw);
    }

    static INT MarkOf(const TComPtr<ITrmStream>& nested) {
        INT mark = 0;
        EXPECT_EQ(nested->seek(0, kTrmSeekStart), S_OK);
        EXPECT_EQ(nested->readInt(mark), S_OK);
        EXPECT_TRUE(nested->isEnd());
        return mark;
    }
};

TEST_F(FileBlocks, ABlockStillSharedIsNotHandedToTheNextFile) {
    const std::u16string larger = WriteFile("larger.bin", kLargeFile + 4096, 1);
    const std::u16string smaller = WriteFile("smaller.bin", kLargeFile, 2);

    // Read once and let go, the larger file's block is kept; read again, it takes that block,
    // which the smaller file, read while the first is still held, must not take as well.
    EXPECT_EQ(MarkOf(NestedOf(larger)), 1);
    TComPtr<ITrmStream> first = NestedOf(larger);
    TComPtr<ITrmStream> second = NestedOf(smaller);
    EXPECT_EQ(MarkOf(first), 1) << "the next file was read over a block still shared";
    EXPECT_EQ(MarkOf(second), 2);

    // Both let go: each file read again, into whichever block was kept, gives its own bytes, a
    // smaller file in a larger block included.
    first.Release();
    second.Release();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        EXPECT_EQ(MarkOf(NestedOf(smaller)), 2);
        EXPECT_EQ(MarkOf(NestedOf(larger)), 1);
    }
}

}  // namespace
