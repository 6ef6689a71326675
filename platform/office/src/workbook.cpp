// The workbook model's cells, styles and A1 references.
#include "workbook.h"

#include <algorithm>

namespace trm::office {

// Copy on write: a row shared with another sheet is duplicated before a cell is handed out, so
// writes must come through here and not through `rows`. Even a caller that only reads makes the
// cell; Find does not.
Cell& Sheet::At(LONG row, LONG column) {
    std::shared_ptr<CellRow>& shared = rows[row];
    if (!shared)
        shared = std::make_shared<CellRow>();
    else if (shared.use_count() > 1)
        shared = std::make_shared<CellRow>(*shared);
    return (*shared)[column];
}

const Cell* Sheet::Find(LONG row, LONG column) const {
    const auto found = rows.find(row);
    if (found == rows.end())
        return nullptr;
    const auto cell = found->second->find(column);
    return cell == found->second->end() ? nullptr : &cell->second;
}

double Sheet::ColumnWidth(LONG column) const {
    const auto found = columnWidths.find(column);
    return found == columnWidths.end() ? defaultWidth : found->second;
}

// Equal styles share one index. Styles are only appended, so indexes already held by cells stay
// valid.
std::uint32_t Workbook::Intern(const CellStyle& style) {
    const auto found = std::find(styles.begin(), styles.end(), style);
    if (found != styles.end())
        return static_cast<std::uint32_t>(found - styles.begin());
    styles.push_back(style);
    return static_cast<std::uint32_t>(styles.size() - 1);
}

std::u16string ColumnLetters(LONG column) {
    std::u16string letters;
    // Letters have no zero digit, hence the `column - 1`: 33 gives G (32 % 26 = 6), then 32 / 26 =
    // 1 gives A, so "AG".
    for (; column > 0; column = (column - 1) / 26)
        letters.insert(letters.begin(), static_cast<char16_t>(u'A' + (column - 1) % 26));
    return letters;
}

bool ParseCellReference(std::u16string_view text, LONG& row, LONG& column) {
    std::size_t at = 0;
    auto skipDollar = [&] {
        if (at < text.size() && text[at] == u'$')
            ++at;
    };
    skipDollar();
    column = 0;
    for (; at < text.size() && ((text[at] >= u'A' && text[at] <= u'Z') || (text[at] >= u'a' && text[at] <= u'z')); ++at) {
        column = column * 26 + ((text[at] | 0x20) - u'a' + 1);
        // Checked at every letter, so a long run of letters stops before it can overflow.
        if (column > kMaxColumns)
            return false;
    }
    skipDollar();
    row = 0;
    const std::size_t digits = at;
    for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at) {
        row = row * 10 + (text[at] - u'0');
        if (row > kMaxRows)
            return false;
    }
    // Letters, digits and nothing after them are required: "A", "5", "A0" and "A1x" all fail.
    // `row` and `column` may have been overwritten even then.
    return at == text.size() && at > digits && column > 0 && row > 0;
}

}  // namespace trm::office
