// The glyphs of the pictures: a line of text rasterized with FreeType from the DejaVu fonts
// (Sans, and Sans Mono for the fixed-pitch faces; bold and oblique as the font asks),
// anti-aliased, and fitted into the box the fixed text metric laid the line out in, so that
// layout and measuring stay what dialogs and tests rely on. The drawing font's own signs in the
// private-use area (the diameter sign, the lock glyph) are drawn in DejaVu's style too.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "gdiimpl.h"
#include "win/strings.h"
#include "win/textcheck.h"

namespace trm::detail {

namespace {

constexpr const char* kFontFolder = "/usr/share/fonts/truetype/dejavu/";

// The font files, opened once and kept for the life of the process.
class Faces {
public:
    static Faces& Get() {
        static Faces faces;
        return faces;
    }

    // Null when the file (or FreeType) is missing.
    FT_Face Face(const std::string& file) {
        if (!m_library)
            return nullptr;
        auto found = m_faces.find(file);
        if (found != m_faces.end())
            return found->second;
        FT_Face face = nullptr;
        if (FT_New_Face(m_library, (std::string(kFontFolder) + file).c_str(), 0, &face) != 0)
            face = nullptr;
        return m_faces.emplace(file, face).first->second;
    }

private:
    Faces() {
        if (FT_Init_FreeType(&m_library) != 0)
            m_library = nullptr;
    }
    ~Faces() {
        for (auto& [file, face] : m_faces) {
            if (face)
                FT_Done_Face(face);
        }
        if (m_library)
            FT_Done_FreeType(m_library);
    }
    Faces(const Faces&) = delete;
    Faces& operator=(const Faces&) = delete;

    FT_Library m_library = nullptr;
    std::map<std::string, FT_Face> m_faces;
};

bool IsFixedPitch(const std::u16string& face) {
    static const char16_t* const fixed[] = {u"Courier", u"Courier New", u"Consolas", u"Lucida Console", u"Fixedsys",
                                            u"Terminal", u"System"};
    for (const char16_t* name : fixed) {
        if (lstrcmpiW(face.c_str(), name) == 0)
            return true;
    }
    return false;
}

std::string FontFile(const FontInfo& font, bool bold, bool italic) {
    std::string name = IsFixedPitch(font.face) ? "DejaVuSansMono" : "DejaVuSans";
    if (bold || italic)
        name += std::string("-") + (bold ? "Bold" : "") + (italic ? "Oblique" : "");
    return name + ".ttf";
}

// The face of the font's weight and slant. The oblique faces come in a font package of their
// own: without them a slanted text is drawn upright rather than as boxes.
FT_Face FaceOf(const FontInfo& font) {
    const bool bold = font.weight >= FW_SEMIBOLD;
    FT_Face face = Faces::Get().Face(FontFile(font, bold, font.italic));
    if (!face && font.italic)
        face = Faces::Get().Face(FontFile(font, bold, false));
    return face;
}

// The drawing font keeps its own signs in the private-use area, which DejaVu leaves empty. Its
// diameter sign is a circle as tall as a capital with a slash through it: DejaVu's empty set
// has that shape (its diameter sign is only as tall as a small letter).
char32_t DejaVuCharacter(char32_t c) {
    constexpr char32_t kDrawingDiameterSign = 0xE712;
    return c == kDrawingDiameterSign ? U'\u2205' : c;
}

// The code points of a UTF-16 line, a pair of surrogates read as one.
std::u32string CodePoints(std::u16string_view text) {
    std::u32string points;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t unit = text[i];
        const bool pair = unit >= 0xD800 && unit < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                          text[i + 1] < 0xE000;
        points += pair ? 0x10000 + ((unit - 0xD800) << 10) + (text[++i] - 0xDC00) : DejaVuCharacter(unit);
    }
    return points;
}

// The drawing font's lock glyph has no DejaVu counterpart: it is drawn here as a padlock as tall
// as a capital, its body on the baseline and its shackle above. Its shape in em units from the
// pen on the baseline (y up); `stroke` is the shackle's width.
constexpr char32_t kDrawingLockGlyph = 0xE738;
constexpr double kLockWidth = 0.72;

bool InsideLock(double x, double y, double stroke) {
    constexpr double kBodyLeft = 0.08, kBodyRight = 0.64, kBodyTop = 0.42;
    constexpr double kShackleX = 0.36, kShackleY = 0.5, kShackleRadius = 0.22;
    if (x >= kBodyLeft && x <= kBodyRight && y >= 0 && y <= kBodyTop)
        return true;
    const double r = std::hypot(x - kShackleX, std::max(y - kShackleY, 0.0));
    return y >= kBodyTop - 0.02 && r <= kShackleRadius && r >= kShackleRadius - stroke;
}

// Whole pixels, as the hinted glyphs advance.
FT_Pos LockAdvance(FT_Face face) {
    return static_cast<FT_Pos>(std::lround(kLockWidth * face->size->metrics.x_ppem)) * 64;
}

// The coverage of the pixel at column `col` and row `row` of the line by a lock whose pen stands
// at `x` on the row boundary `baseline`, `em` pixels to the em, `width` the em's width there.
BYTE LockCoverage(int col, int row, double x, int baseline, double em, double width, double stroke) {
    constexpr int kSamples = 4;
    int inside = 0;
    for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
            const double ex = (col + (sx + 0.5) / kSamples - x) / width;
            const double ey = (baseline - (row + (sy + 0.5) / kSamples)) / em;
            inside += InsideLock(ex, ey, stroke) ? 1 : 0;
        }
    }
    return static_cast<BYTE>(inside * 255 / (kSamples * kSamples));
}

// Paints the lock at pen `x`, squeezed with the line (`scale`, 16.16), as thick as the face's stems.
void DrawLock(TextMask& mask, FT_Face face, int x, int baseline, FT_Fixed scale) {
    const double em = face->size->metrics.x_ppem;
    const double width = em * scale / 65536.0;
    const double stroke = (face->style_flags & FT_STYLE_FLAG_BOLD) ? 0.14 : 0.09;
    const int top = std::max(baseline - static_cast<int>(std::ceil(0.75 * em)), mask.top);
    const int bottom = std::min(baseline, mask.top + mask.height);
    const int left = std::max(x, mask.left);
    const int right = std::min(x + static_cast<int>(std::ceil(kLockWidth * width)), mask.left + mask.width - 1);
    for (int row = top; row < bottom; ++row) {
        for (int col = left; col <= right; ++col) {
            BYTE& cell = mask.coverage[static_cast<std::size_t>(row - mask.top) * mask.width + (col - mask.left)];
            cell = std::max(cell, LockCoverage(col, row, x, baseline, em, width, stroke));
        }
    }
}

// The cell height of the fixed metric holds DejaVu's ascent and descent at 11/13 of it.
void SetPixelSize(FT_Face face, const FontInfo& font) {
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(std::max(1, (font.height * 11 + 6) / 13)));
}

// The hinted advance of a character in 26.6 pixels (whole pixels).
FT_Pos Advance(FT_Face face, char32_t c) {
    if (c == kDrawingLockGlyph)
        return LockAdvance(face);
    if (FT_Load_Char(face, c, FT_LOAD_DEFAULT) != 0)
        return 0;
    return face->glyph->advance.x;
}

// Where the line starts in its box: glyphs narrower than the box are aligned in it as the
// text was; wider ones are squeezed into it (`scale` < 1, 16.16).
FT_Pos StartIn(int boxWidth, FT_Pos natural, UINT format, FT_Fixed& scale) {
    const FT_Pos box = static_cast<FT_Pos>(boxWidth) * 64;
    scale = natural > box ? static_cast<FT_Fixed>(box * 65536 / natural) : 65536;
    if (natural >= box)
        return 0;
    if (format & DT_CENTER)
        return (box - natural) / 2;
    return (format & DT_RIGHT) ? box - natural : 0;
}

void Blit(TextMask& mask, const FT_Bitmap& bitmap, int left, int top) {
    for (unsigned row = 0; row < bitmap.rows; ++row) {
        const int y = top + static_cast<int>(row) - mask.top;
        if (y < 0 || y >= mask.height)
            continue;
        for (unsigned col = 0; col < bitmap.width; ++col) {
            const int x = left + static_cast<int>(col) - mask.left;
            if (x < 0 || x >= mask.width)
                continue;
            BYTE& cell = mask.coverage[static_cast<std::size_t>(y) * mask.width + x];
            cell = std::max(cell, bitmap.buffer[row * static_cast<unsigned>(bitmap.pitch) + col]);
        }
    }
}

// Without the font a character shows as a hollow box in its cell, so the picture still tells
// where text is.
void Boxes(TextMask& mask, std::size_t count, const FontInfo& font) {
    const int cell = CharWidth(font);
    const int bottom = (font.height * 10 + 6) / 13;
    for (std::size_t i = 0; i <= count; ++i)
        mask.starts.push_back(static_cast<int>(i) * cell);
    for (std::size_t i = 0; i < count; ++i) {
        const int x0 = static_cast<int>(i) * cell + 1 - mask.left;
        const int x1 = x0 + cell - 3;
        for (int y = bottom - 7 - mask.top; y <= bottom - mask.top; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const bool edge = y == bottom - 7 - mask.top || y == bottom - mask.top || x == x0 || x == x1;
                if (edge && x >= 0 && x < mask.width && y >= 0 && y < mask.height)
                    mask.coverage[static_cast<std::size_t>(y) * mask.width + x] = 255;
            }
        }
    }
}

bool HasGlyph(FT_Face face, char32_t c) {
    return c < U' ' || c == kDrawingLockGlyph || FT_Get_Char_Index(face, c) != 0;
}

}  // namespace

TextMask MaskLine(std::u16string_view text, const FontInfo& font, int boxWidth, UINT format) {
    TextMask mask;
    mask.left = -2;
    mask.top = -2;
    mask.width = std::max(boxWidth, 0) + 4;
    mask.height = font.height + 4;
    mask.coverage.assign(static_cast<std::size_t>(mask.width) * mask.height, 0);
    FT_Face face = FaceOf(font);
    const std::u32string points = CodePoints(text);
    if (!face) {
        Boxes(mask, points.size(), font);
        return mask;
    }
    SetPixelSize(face, font);
    FT_Pos natural = 0;
    for (char32_t c : points)
        natural += Advance(face, c);
    FT_Fixed scale = 65536;
    FT_Pos pen = StartIn(boxWidth, natural, format, scale);
    const int baseline = (font.height * 10 + 6) / 13;
    // Hinted glyphs on whole pixels keep small text crisp; a squeezed line is drawn narrower.
    FT_Matrix squeeze{scale, 0, 0, 65536};
    FT_Set_Transform(face, scale < 65536 ? &squeeze : nullptr, nullptr);
    for (char32_t c : points) {
        const int x = static_cast<int>((pen + 32) >> 6);
        mask.starts.push_back(x);
        if (c == kDrawingLockGlyph) {
            DrawLock(mask, face, x, baseline, scale);
            pen += FT_MulFix(LockAdvance(face), scale);
            continue;
        }
        if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0)
            continue;
        Blit(mask, face->glyph->bitmap, x + face->glyph->bitmap_left, baseline - face->glyph->bitmap_top);
        pen += face->glyph->advance.x;  // squeezed with the glyph
    }
    FT_Set_Transform(face, nullptr, nullptr);
    mask.starts.push_back(static_cast<int>((pen + 32) >> 6));
    return mask;
}

int AlphabetWidth(const FontInfo& font) {
    constexpr std::u16string_view kAlphabet = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    FT_Face face = FaceOf(font);
    if (!face)
        return static_cast<int>(kAlphabet.size()) * CharWidth(font);
    SetPixelSize(face, font);
    FT_Pos width = 0;
    for (char16_t c : kAlphabet)
        width += Advance(face, c);
    return static_cast<int>((width + 32) >> 6);
}

}  // namespace trm::detail

namespace trm {

std::u16string MissingGlyphs(std::u16string_view text, const FontInfo& font) {
    FT_Face face = detail::FaceOf(font);
    std::u16string missing;
    std::size_t unit = 0;
    for (char32_t c : detail::CodePoints(text)) {
        const std::size_t units = c >= 0x10000 ? 2 : 1;
        if (!face || !detail::HasGlyph(face, c))
            missing.append(text.substr(unit, units));
        unit += units;
    }
    return missing;
}

}  // namespace trm
