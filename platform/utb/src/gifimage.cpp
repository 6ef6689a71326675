/*
 * Decodes the first image of a GIF into 32-bit pixels with alpha in the top byte, and makes a
 * bitmap from a GIF held as an RCDATA resource. DecodeGif walks the blocks up to the first image,
 * ReadFrame unpacks that image into palette indices, and Paint maps them onto a transparent canvas
 * of screen size. One ByteReader moves forward through all of this, so the parts must be read in
 * stream order. The output image is assigned only when everything has succeeded.
 */
#include "utb/gifimage.h"

#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include "win/resource.h"

namespace {

// A screen larger than this is refused rather than allocated; so is a frame larger than its
// screen, before its indices are allocated.
constexpr std::size_t kMaxPixels = std::size_t{1} << 24;
// LZW codes are at most 12 bits wide, hence 4096 table entries.
constexpr int kMaxCodes = 4096;

// A bounds-checked cursor. m_pos never passes m_size, so the subtraction in Skip and Take can't
// wrap, as adding a large count to m_pos could.
class ByteReader {
public:
    ByteReader(const BYTE* data, std::size_t size) : m_data(data), m_size(size) {}

    bool Byte(BYTE& value) {
        if (m_pos >= m_size)
            return false;
        value = m_data[m_pos++];
        return true;
    }
    // Low byte first: 2C 01 reads as 0x012C, 300.
    bool Word(WORD& value) {
        BYTE low = 0, high = 0;
        if (!Byte(low) || !Byte(high))
            return false;
        value = static_cast<WORD>(low | (high << 8));
        return true;
    }
    bool Skip(std::size_t count) {
        if (count > m_size - m_pos)
            return false;
        m_pos += count;
        return true;
    }
    // Returns a pointer into the caller's data, not a copy; on failure the position stays put.
    const BYTE* Take(std::size_t count) {
        if (count > m_size - m_pos)
            return nullptr;
        const BYTE* start = m_data + m_pos;
        m_pos += count;
        return start;
    }
    // Sub-blocks up to the empty one, appended to `out` when given.
    bool SubBlocks(std::vector<BYTE>* out) {
        // Each block is a length byte and that many bytes: 02 AA BB 00 appends AA BB and stops at
        // the zero.
        for (;;) {
            BYTE length = 0;
            if (!Byte(length))
                return false;
            if (length == 0)
                return true;
            const BYTE* block = Take(length);
            if (!block)
                return false;
            if (out)
                out->insert(out->end(), block, block + length);
        }
    }

private:
    const BYTE* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

using Palette = std::vector<DWORD>;

bool ReadPalette(ByteReader& reader, BYTE packed, Palette& palette) {
    // The low three bits give the size as a power of two: 0 means 2 entries, 7 means 256.
    const std::size_t count = std::size_t{2} << (packed & 7);
    const BYTE* rgb = reader.Take(count * 3);
    if (!rgb)
        return false;
    // Every entry is overwritten, so nothing of an earlier palette remains. The bytes FF 80 00
    // become the opaque 0xFFFF8000.
    palette.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        palette[i] = 0xFF000000u | (DWORD{rgb[3 * i]} << 16) | (DWORD{rgb[3 * i + 1]} << 8) | rgb[3 * i + 2];
    return true;
}

// Holds a reference, so the data must outlive the reader.
class BitReader {
public:
    explicit BitReader(const std::vector<BYTE>& data) : m_data(data) {}

    bool Read(int bits, int& value) {
        if (m_bitPos + static_cast<std::size_t>(bits) > m_data.size() * 8)
            return false;
        // Codes are packed from the low bit up: with 3-bit codes the byte 0x8C yields 4, then 1,
        // and its top two bits begin the next code.
        value = 0;
        for (int i = 0; i < bits; ++i, ++m_bitPos)
            value |= ((m_data[m_bitPos / 8] >> (m_bitPos % 8)) & 1) << i;
        return true;
    }

private:
    const std::vector<BYTE>& m_data;
    std::size_t m_bitPos = 0;
};

// The LZW string table: every code is its prefix code followed by one last index.
class LzwDecoder {
public:
    // The single-index entries are written once and survive every Reset, because new entries start
    // above them. `out` must already have its final size.
    LzwDecoder(int minCodeSize, std::vector<BYTE>& out) : m_minCodeSize(minCodeSize), m_out(out) {
        for (int code = 0; code < (1 << minCodeSize); ++code) {
            m_last[code] = static_cast<BYTE>(code);
            m_first[code] = static_cast<BYTE>(code);
            m_length[code] = 1;
        }
        Reset();
    }

    // Success means that the output is full, so a missing end code does no harm, but an end code
    // or the end of the data before that fails.
    bool Decode(const std::vector<BYTE>& data) {
        BitReader bits(data);
        // With a minimum size of 2, clear is 4, the end code is 5 and the first free entry is 6.
        const int clear = 1 << m_minCodeSize;
        while (m_written < m_out.size()) {
            int code = 0;
            if (!bits.Read(m_codeSize, code))
                return false;
            if (code == clear) {
                Reset();
                continue;
            }
            if (code == clear + 1)
                return false;
            if (!Take(code))
                return false;
        }
        return true;
    }

private:
    // Old entries need no erasing: Take refuses codes above m_next, so they can't be reached until
    // overwritten.
    void Reset() {
        m_codeSize = m_minCodeSize + 1;
        m_next = (1 << m_minCodeSize) + 2;
        m_previous = -1;
    }

    bool Take(int code) {
        // The first code after a reset has no previous string to extend, so it must be a single
        // index and adds no entry.
        if (m_previous < 0) {
            if (code >= (1 << m_minCodeSize))
                return false;
            Write(code);
            m_previous = code;
            return true;
        }
        // m_next itself is allowed because its entry is added just below. With a full table
        // nothing would be added, and the index would lie past the arrays.
        if (code > m_next || (code == m_next && m_next == kMaxCodes))
            return false;
        // A code not yet in the table is the previous string and its own first index.
        const BYTE first = code == m_next ? m_first[m_previous] : m_first[code];
        // The entry must exist before Write, which may need it at once. With minimum size 2, code
        // 1 followed by 6 defines 6 as "1 1", so the output is 1 1 1.
        AddEntry(m_previous, first);
        Write(code);
        m_previous = code;
        return true;
    }

    void AddEntry(int prefix, BYTE last) {
        // A full table stays as it is, and decoding goes on with it until a clear code.
        if (m_next >= kMaxCodes)
            return;
        m_prefix[m_next] = static_cast<WORD>(prefix);
        m_last[m_next] = last;
        m_first[m_next] = m_first[prefix];
        m_length[m_next] = static_cast<WORD>(m_length[prefix] + 1);
        ++m_next;
        // The width grows as soon as the next free code needs another bit: when entry 7 is added,
        // m_next becomes 8 and codes go from 3 to 4 bits.
        if (m_next == (1 << m_codeSize) && m_codeSize < 12)
            ++m_codeSize;
    }

    // Writes the string of `code` from its end backwards; what runs past the image is dropped.
    void Write(int code) {
        const std::size_t length = m_length[code];
        for (std::size_t i = length; i-- > 0;) {
            if (m_written + i < m_out.size())
                m_out[m_written + i] = m_last[code];
            code = m_prefix[code];
        }
        // The full length counts even if the tail was dropped, which ends the loop in Decode.
        m_written += length;
    }

    int m_minCodeSize;
    int m_codeSize = 0;
    int m_next = 0;
    int m_previous = -1;
    std::vector<BYTE>& m_out;
    std::size_t m_written = 0;
    // Four parallel arrays indexed by code; keeping the first index and the length spares a walk
    // down the prefix chain.
    std::array<WORD, kMaxCodes> m_prefix{};
    std::array<BYTE, kMaxCodes> m_last{};
    std::array<BYTE, kMaxCodes> m_first{};
    std::array<WORD, kMaxCodes> m_length{};
};

// The indices stay in decoded order, even when interlaced; Paint finds the real row.
struct Frame {
    WORD left = 0, top = 0, width = 0, height = 0;
    bool interlaced = false;
    std::vector<BYTE> indices;
};

// The row of the image that the n-th decoded row of an interlaced image belongs to.
int InterlacedRow(int n, int height) {
    static constexpr int kStart[] = {0, 4, 2, 1};
    static constexpr int kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
        // Rows in this pass, rounded up. At height 10 the passes hold 2, 1, 2 and 5 rows, so n = 3
        // skips the first two passes and lands on row 2.
        const int rows = kStart[pass] < height ? (height - kStart[pass] + kStep[pass] - 1) / kStep[pass] : 0;
        if (n < rows)
            return kStart[pass] + n * kStep[pass];
        n -= rows;
    }
    return 0;
}

// `screenWidth` × `screenHeight` is within the pixel cap, and so the frame is once it fits.
bool ReadFrame(ByteReader& reader, WORD screenWidth, WORD screenHeight, Palette& palette, Frame& frame) {
    BYTE packed = 0;
    if (!reader.Word(frame.left) || !reader.Word(frame.top) || !reader.Word(frame.width) ||
        !reader.Word(frame.height) || !reader.Byte(packed))
        return false;
    if (frame.width > screenWidth || frame.height > screenHeight)
        return false;
    // The frame's own palette replaces the copy of the global one that the caller passed in.
    if ((packed & 0x80) && !ReadPalette(reader, packed, palette))
        return false;
    frame.interlaced = (packed & 0x40) != 0;
    BYTE minCodeSize = 0;
    std::vector<BYTE> data;
    if (!reader.Byte(minCodeSize) || minCodeSize < 2 || minCodeSize > 8 || !reader.SubBlocks(&data))
        return false;
    // A frame of zero width or height has no indices, so Decode succeeds at once and the canvas
    // stays transparent.
    frame.indices.assign(std::size_t{frame.width} * frame.height, 0);
    return LzwDecoder(minCodeSize, frame.indices).Decode(data);
}

// The transparent index of a graphic control extension, if it names one.
bool ReadExtension(ByteReader& reader, std::optional<BYTE>& transparent) {
    BYTE label = 0;
    if (!reader.Byte(label))
        return false;
    // The blocks of every extension are read, whatever its label, to bring the reader to the next
    // introducer.
    std::vector<BYTE> data;
    if (!reader.SubBlocks(&data))
        return false;
    if (label == 0xF9 && data.size() >= 4 && (data[0] & 1))
        transparent = data[3];
    return true;
}

bool Paint(const Frame& frame, const Palette& palette, std::optional<BYTE> transparent, trm::Image& canvas) {
    for (int n = 0; n < frame.height; ++n) {
        const int row = frame.interlaced ? InterlacedRow(n, frame.height) : n;
        for (int x = 0; x < frame.width; ++x) {
            const BYTE index = frame.indices[static_cast<std::size_t>(n) * frame.width + x];
            // A palette may have fewer than 256 entries, or none at all. This comes before the
            // clipping test, so an invisible pixel with a bad index also fails the image.
            if (index >= palette.size())
                return false;
            const int canvasX = frame.left + x;
            const int canvasY = frame.top + row;
            // The frame's offset may push it past the screen edge, so it is clipped here. Without
            // a transparent index the last comparison is never true.
            if (canvasX >= canvas.width || canvasY >= canvas.height || index == transparent)
                continue;
            canvas.pixels[static_cast<std::size_t>(canvasY) * canvas.width + canvasX] = palette[index];
        }
    }
    return true;
}

}  // namespace

namespace trm {

bool DecodeGif(const void* data, std::size_t size, Image& out) {
    if (!data)
        return false;
    ByteReader reader(static_cast<const BYTE*>(data), size);
    const BYTE* signature = reader.Take(6);
    if (!signature || (std::memcmp(signature, "GIF87a", 6) != 0 && std::memcmp(signature, "GIF89a", 6) != 0))
        return false;
    WORD width = 0, height = 0;
    BYTE packed = 0;
    // The two skipped bytes are the background index and the aspect ratio, which play no part
    // here.
    if (!reader.Word(width) || !reader.Word(height) || !reader.Byte(packed) || !reader.Skip(2))
        return false;
    // The product is formed in size_t; 4096 by 4096 is exactly the limit and still accepted.
    if (width == 0 || height == 0 || std::size_t{width} * height > kMaxPixels)
        return false;
    Palette global;
    if ((packed & 0x80) && !ReadPalette(reader, packed, global))
        return false;
    // Lives outside the loop so that an extension read earlier still applies to the image after
    // it.
    std::optional<BYTE> transparent;
    for (;;) {
        BYTE introducer = 0;
        if (!reader.Byte(introducer))
            return false;
        if (introducer == 0x21) {
            if (!ReadExtension(reader, transparent))
                return false;
            continue;
        }
        if (introducer != 0x2C)
            return false;  // the trailer, or garbage, before any image
        Palette palette = global;
        Frame frame;
        if (!ReadFrame(reader, width, height, palette, frame))
            return false;
        Image canvas;
        canvas.width = width;
        canvas.height = height;
        canvas.pixels.assign(std::size_t{width} * height, 0);
        if (!Paint(frame, palette, transparent, canvas))
            return false;
        out = std::move(canvas);
        return true;
    }
}

}  // namespace trm

HBITMAP TrmLoadGifBitmap(HINSTANCE module, UINT id) {
    HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(id), RT_RCDATA);
    if (!resource)
        return nullptr;
    // If the resource can't be loaded, the null pointer is refused by DecodeGif.
    const void* data = LockResource(LoadResource(module, resource));
    trm::Image image;
    if (!trm::DecodeGif(data, SizeofResource(module, resource), image))
        return nullptr;
    return trm::CreateBitmapFromImage(std::move(image));
}
