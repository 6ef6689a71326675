// The tests' GIF encoder: LSB-first variable-width codes and a plain LZW string table.
#include "trmtest/gifencode.h"

#include <algorithm>
#include <map>
#include <utility>

namespace trm::test {

namespace {

// LSB-first packing of variable-width codes, as GIF stores them.
class BitWriter {
public:
    // Appends the low bits of code, lowest first, opening a new byte whenever the last one is
    // full. Code 4 and then code 1, three bits each, give the single byte 0x0C: bit 2 comes from
    // the 4 and bit 3 from the 1.
    void Put(int code, int bits) {
        for (int i = 0; i < bits; ++i, ++m_bits) {
            if (m_bits % 8 == 0)
                m_bytes.push_back(0);
            m_bytes.back() |= static_cast<BYTE>(((code >> i) & 1) << (m_bits % 8));
        }
    }
    const GifBytes& Bytes() const { return m_bytes; }

private:
    GifBytes m_bytes;
    // Counts all bits written so far; its remainder by 8 is the next free position in the last
    // byte.
    int m_bits = 0;
};

// A plain LZW encoder, enough to give the decoder real table codes (and the case of a code
// that is defined by its own use) and a clear when the table fills.
GifBytes Lzw(const GifBytes& indices, int minCodeSize) {
    // The codes below clear stand for single indices, clear + 1 ends the data and clear + 2 is the
    // first free table code. With minCodeSize 2 these are 0 to 3, 4, 5 and 6, and codes start 3
    // bits wide.
    const int clear = 1 << minCodeSize;
    BitWriter out;
    std::map<std::pair<int, int>, int> table;
    int codeSize = minCodeSize + 1;
    int next = clear + 2;
    auto reset = [&] {
        table.clear();
        codeSize = minCodeSize + 1;
        next = clear + 2;
    };
    out.Put(clear, codeSize);
    // Needs at least one index. The indices 1, 1, 1 with minCodeSize 2 give the codes 4, 1, 6, 5:
    // code 6 is sent right after the step that defined it, before a decoder has completed that
    // entry.
    int prefix = indices[0];
    for (std::size_t i = 1; i < indices.size(); ++i) {
        const int k = indices[i];
        if (auto found = table.find({prefix, k}); found != table.end()) {
            prefix = found->second;
            continue;
        }
        out.Put(prefix, codeSize);
        if (next < 4096) {
            table[{prefix, k}] = next;
            // The width grows only once the entry that no longer fits has been assigned: 6 and 7
            // keep 3 bits, assigning 8 makes it 4. A decoder completes its entries one code later,
            // so widening any earlier would put the two out of step. Codes stop at 4095, so the
            // width never passes 12.
            if (next++ == (1 << codeSize))
                ++codeSize;
        } else {
            // The clear code still goes out at the old width; only then may reset() narrow it.
            out.Put(clear, codeSize);
            reset();
        }
        prefix = k;
    }
    out.Put(prefix, codeSize);
    out.Put(clear + 1, codeSize);
    return out.Bytes();
}

void PutWord(GifBytes& out, int value) {
    out.push_back(static_cast<BYTE>(value & 0xFF));
    out.push_back(static_cast<BYTE>(value >> 8));
}

void PutSubBlocks(GifBytes& out, const GifBytes& data) {
    // Each block holds up to 255 bytes after its length byte, so 600 bytes become blocks of 255,
    // 255 and 90. The closing zero is written even for empty data.
    for (std::size_t at = 0; at < data.size(); at += 255) {
        const std::size_t length = std::min<std::size_t>(255, data.size() - at);
        out.push_back(static_cast<BYTE>(length));
        out.insert(out.end(), data.begin() + static_cast<long>(at), data.begin() + static_cast<long>(at + length));
    }
    out.push_back(0);
}


// Finds the size field of a colour table, which stands for 2 << bits colours: 12 bytes are four
// colours and give 1. MakeGif writes the table unpadded, so three colours would be announced as
// four.
int TableBits(const GifBytes& rgb) {
    int bits = 0;
    while ((2 << bits) * 3 < static_cast<int>(rgb.size()))
        ++bits;
    return bits;
}

// Reorders the rows into the four interlace passes; ten rows come out as 0, 8, 4, 2, 6, 1, 3, 5,
// 7, 9. The rows must hold width * height indices.
GifBytes InterlaceOrder(const GifSpec& spec) {
    GifBytes ordered;
    for (auto [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
        for (int row = start; row < spec.height; row += step)
            ordered.insert(ordered.end(), spec.rows.begin() + row * spec.width,
                           spec.rows.begin() + (row + 1) * spec.width);
    return ordered;
}

}  // namespace

GifBytes MakeGif(const GifSpec& spec) {
    GifBytes gif = {'G', 'I', 'F', '8', '9', 'a'};
    PutWord(gif, spec.screenWidth);
    PutWord(gif, spec.screenHeight);
    gif.push_back(spec.globalRgb.empty() ? 0 : static_cast<BYTE>(0x80 | TableBits(spec.globalRgb)));
    gif.insert(gif.end(), {0, 0});
    gif.insert(gif.end(), spec.globalRgb.begin(), spec.globalRgb.end());
    // A negative index means no transparency. This extension applies to the image that follows, so
    // it has to precede the image descriptor.
    if (spec.transparent >= 0)
        gif.insert(gif.end(), {0x21, 0xF9, 4, 1, 0, 0, static_cast<BYTE>(spec.transparent), 0});
    gif.insert(gif.end(), {0x21, 0xFE, 3, 'a', 'b', 'c', 0});  // a comment to be skipped
    gif.push_back(0x2C);
    PutWord(gif, spec.left);
    PutWord(gif, spec.top);
    PutWord(gif, spec.width);
    PutWord(gif, spec.height);
    BYTE packed = spec.interlaced ? 0x40 : 0;
    if (!spec.localRgb.empty())
        packed |= static_cast<BYTE>(0x80 | TableBits(spec.localRgb));
    gif.push_back(packed);
    gif.insert(gif.end(), spec.localRgb.begin(), spec.localRgb.end());
    gif.push_back(static_cast<BYTE>(spec.minCodeSize));
    PutSubBlocks(gif, Lzw(spec.interlaced ? InterlaceOrder(spec) : spec.rows, spec.minCodeSize));
    gif.push_back(0x3B);
    return gif;
}


const GifBytes& GifFourColours() {
    static const GifBytes colours = {0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    return colours;
}

GifSpec SamplePicture(int width, int height) {
    GifSpec spec;
    spec.screenWidth = spec.width = width;
    spec.screenHeight = spec.height = height;
    spec.globalRgb = GifFourColours();
    // The remainder by 4 keeps each index inside the four-colour table, while the mixed terms
    // break up long runs: x = 8, y = 5 gives (1 + 1 + 1) % 4 = 3.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            spec.rows.push_back(static_cast<BYTE>((x / 7 + y / 5 + (x * y) % 3) % 4));
    return spec;
}

}  // namespace trm::test
