/*
 * Reads records and their KEY=value fields out of header text by scanning characters, without
 * building any parsed form. HeaderTextFromBytes has to come first, since the other functions look
 * only for LF as a line end. HeaderField and HeaderFieldN both cut the record out with RecordText
 * and locate the key with FindKey, then walk the value under different continuation rules. No
 * state is kept between calls, and the views and offsets handed back refer to the caller's text,
 * which must outlive them.
 */
#include "charts/bsb/BsbText.h"

#include <algorithm>
#include <cstdint>

namespace bsb {

namespace {

constexpr std::string_view kContinuation = "    ";

bool IsNumberedTag(std::string_view tag) { return !tag.empty() && tag.back() != '/'; }

// Whether the line that starts at `pos` begins with four blanks.
bool StartsContinuation(std::string_view rec, std::size_t pos)
{
    // A position equal to the size yields an empty piece and so false; one beyond it would make
    // substr throw. Callers pass the offset just after a line end, which is at most the size.
    return rec.substr(pos, kContinuation.size()) == kContinuation;
}

// The offset of "KEY=" at the start of a field of the record, or npos. One pass: where the
// current line starts and whether it holds only blanks so far are carried along, so that
// a long line of blanks costs no more than its length.
std::size_t FindKey(std::string_view rec, std::string_view key)
{
    const std::size_t tagLength = 4;
    std::size_t lineStart = 0;
    bool blanksOnly = false;  // rec[lineStart, i) holds only blanks
    auto take = [&](std::size_t j) {
        if (rec[j] == '\n') {
            lineStart = j + 1;
            blanksOnly = true;
        } else if (rec[j] != ' ') {
            blanksOnly = false;
        }
    };
    // Feeds the first three characters; the main loop then starts by taking the fourth, so the
    // line state always covers exactly what lies before i.
    for (std::size_t j = 0; j + 1 < tagLength && j < rec.size(); ++j)
        take(j);
    // The bound keeps the character after the key readable, so a "KEY=" that ends the record is
    // still found, with an empty value.
    for (std::size_t i = tagLength; i + key.size() < rec.size(); ++i) {
        take(i - 1);
        const char before = rec[i - 1];
        bool fieldStart = i == tagLength || before == ',';
        // After the blanks that open a continuation line.
        if (!fieldStart && before == ' ' && lineStart > 0 && blanksOnly && i - lineStart >= kContinuation.size())
            fieldStart = true;
        // Requiring '=' right after the key keeps "N" from matching "NA=".
        if (fieldStart && rec.substr(i, key.size()) == key && rec[i + key.size()] == '=')
            return i;
    }
    return std::string_view::npos;
}

} // namespace

std::string HeaderTextFromBytes(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        char c = bytes[i];
        if (c == '\x1A' || c == '\0')
            break;
        // Only the CR directly before an LF is dropped; the LF itself is appended on the next
        // turn.
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            continue;
        text.push_back(c);
    }
    return text;
}

std::size_t FindRecord(std::string_view text, std::string_view tag)
{
    // An empty tag would otherwise match at offset 0 of any text.
    if (tag.empty())
        return std::string_view::npos;
    const bool numbered = IsNumberedTag(tag);
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (text.substr(pos, tag.size()) == tag
            && (!numbered || (pos + tag.size() < text.size() && text[pos + tag.size()] == ',')))
            return pos;
        std::size_t eol = text.find('\n', pos);
        if (eol == std::string_view::npos)
            break;
        pos = eol + 1;
    }
    return std::string_view::npos;
}

std::string_view RecordText(std::string_view text, std::string_view tag)
{
    std::size_t start = FindRecord(text, tag);
    if (start == std::string_view::npos)
        return {};
    std::size_t end = start;
    for (;;) {
        std::size_t eol = text.find('\n', end);
        if (eol == std::string_view::npos) {
            end = text.size();
            break;
        }
        // The end moves past the LF before the next line is tested, so the record keeps its line
        // ends. If the text stops there, the test fails and the loop ends.
        end = eol + 1;
        if (!StartsContinuation(text, end))
            break;
    }
    return text.substr(start, end - start);
}

std::string HeaderField(std::string_view text, std::string_view tag, std::string_view key)
{
    std::string_view rec = RecordText(text, tag);
    std::string value;
    if (rec.size() < 4)
        return value;
    if (key.empty()) {
        std::size_t eol = rec.find('\n');
        return std::string(rec.substr(4, eol == std::string_view::npos ? std::string_view::npos : eol - 4));
    }
    std::size_t at = FindKey(rec, key);
    if (at == std::string_view::npos)
        return value;
    for (std::size_t j = at + key.size() + 1; j < rec.size(); ++j) {
        char c = rec[j];
        if (c == ',')
            break;
        if (c == '\n') {
            // Goes on only into a continuation line that does not open a new key.
            std::size_t next = j + 1;
            // With "NA=LONG", a next line "    ISLAND" has 'L' in seventh place and gives
            // "LONGISLAND", while "    DU=254" has '=' there and ends the value.
            if (next + 3 < rec.size() && rec[next + 3] == ' '
                && (next + 6 >= rec.size() || rec[next + 6] != '=') && StartsContinuation(rec, next)) {
                // Stops on the last of the four blanks because the loop's own increment steps onto
                // the first character after them. Further blanks become part of the value.
                j = next + kContinuation.size() - 1;
                continue;
            }
            break;
        }
        value.push_back(c);
    }
    return value;
}

std::string HeaderFieldN(std::string_view text, std::string_view tag, std::string_view key, int n)
{
    std::string_view rec = RecordText(text, tag);
    std::string value;
    // An empty key finds nothing here, unlike in HeaderField, where it stands for the rest of the
    // tag's line.
    std::size_t at = key.empty() ? std::string_view::npos : FindKey(rec, key);
    if (at == std::string_view::npos || n < 1)
        return value;
    // Past a line end into a continuation line (all its blanks skipped), or npos.
    auto overLineEnd = [&](std::size_t eol) -> std::size_t {
        // After the record's final LF this equals the record's size, which is no continuation, so
        // the value ends there.
        std::size_t next = eol + 1;
        if (!StartsContinuation(rec, next))
            return std::string_view::npos;
        while (next < rec.size() && rec[next] == ' ')
            ++next;
        return next;
    };
    std::size_t j = at + key.size() + 1;
    // Every comma counts, even one that leads into another key's field. For "RA=11422,5221" and n
    // = 2, the comma raises skipped to 1 and the increment leaves j on the '5'. Running out of
    // commas gives an empty value.
    for (int skipped = 0; skipped < n - 1; ++j) {
        if (j >= rec.size())
            return value;
        if (rec[j] == ',') {
            ++skipped;
        } else if (rec[j] == '\n') {
            std::size_t next = overLineEnd(j);
            if (next == std::string_view::npos)
                return value;
            // One short of the target, since this loop increments j; the copying loop below does
            // not and takes next as it is.
            j = next - 1;
        }
    }
    while (j < rec.size()) {
        char c = rec[j];
        if (c == ',')
            break;
        if (c == '\n') {
            std::size_t next = overLineEnd(j);
            if (next == std::string_view::npos)
                break;
            j = next;
            continue;
        }
        value.push_back(c);
        ++j;
    }
    return value;
}

std::vector<std::string_view> SplitLineAt(std::string_view text, std::size_t start)
{
    std::vector<std::string_view> fields;
    // Also covers npos, so a failed FindRecord result can be passed straight in and gives an empty
    // list.
    if (start >= text.size())
        return fields;
    std::size_t eol = text.find('\n', start);
    std::string_view line = text.substr(start, eol == std::string_view::npos ? std::string_view::npos : eol - start);
    for (;;) {
        std::size_t comma = line.find(',');
        // Empty fields are kept, so positions stay fixed: "a,,b" gives three fields, and a
        // trailing comma adds an empty last one.
        fields.push_back(line.substr(0, comma));
        if (comma == std::string_view::npos)
            break;
        line.remove_prefix(comma + 1);
    }
    return fields;
}

std::vector<std::size_t> NumberedRecords(std::string_view text, std::string_view family)
{
    std::vector<std::size_t> first;
    // Bounds the list as well as the numbers: "RGB/999999999" in a ten-line text is ignored
    // instead of growing the list to that size.
    const std::size_t lineCount = std::size_t(std::count(text.begin(), text.end(), '\n')) + 1;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t eol = text.find('\n', pos);
        std::string_view line = text.substr(pos, eol == std::string_view::npos ? std::string_view::npos : eol - pos);
        if (line.substr(0, family.size()) == family) {
            std::size_t comma = line.find(',');
            // A line without a comma gets no digits and is rejected just below.
            std::string_view digits = line.substr(family.size(), comma == std::string_view::npos ? 0 : comma - family.size());
            std::uint64_t n = 0;
            // A leading zero is refused, so "RGB/01" does not count as record 1.
            bool ok = !digits.empty() && digits.size() <= 9 && digits[0] != '0';
            for (char c : digits) {
                ok = ok && c >= '0' && c <= '9';
                // A non-digit may wrap this unsigned sum, which does no harm because ok is already
                // false.
                n = n * 10 + std::uint64_t(c - '0');
            }
            // A record number past the number of lines cannot be part of the run from 1.
            if (ok && n <= lineCount) {
                if (first.size() < n)
                    first.resize(n, std::string_view::npos);
                // The first of several lines with the same number wins, as in FindRecord.
                if (first[n - 1] == std::string_view::npos)
                    first[n - 1] = pos;
            }
        }
        if (eol == std::string_view::npos)
            break;
        pos = eol + 1;
    }
    // Cuts at the first gap: records 1, 2 and 4 leave a list of two.
    for (std::size_t i = 0; i < first.size(); ++i)
        if (first[i] == std::string_view::npos) {
            first.resize(i);
            break;
        }
    return first;
}

} // namespace bsb
