#pragma once
// The text rules of a BSB/KAP header: how its bytes become text, how a record is found
// and how a KEY=value field is read out of it. Plain code over a string; no file, no chart.
//
// A header is a sequence of records. A record starts at a line start with a four-character
// tag ("BSB/", "KNP/", "RGB/" followed by its number, ...); a line that begins with four
// blanks continues the record before it. Values are KEY=value pairs separated by commas.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace bsb {

// The header bytes read as the text they were written as: CR LF becomes LF (a lone CR
// stays), and the text ends at the first Ctrl-Z (0x1A) or 0 byte, whichever comes first.
std::string HeaderTextFromBytes(std::string_view bytes);

// The offset of the record whose tag line starts with `tag` at a line start, or npos.
// A numbered tag ("RGB/1") must be followed by a comma, so that "RGB/1" never finds
// "RGB/10"; a plain tag ("KNP/") may be followed by anything. Comment lines ('!') never
// match, since they do not start with a tag.
std::size_t FindRecord(std::string_view text, std::string_view tag);

// The text of a record from its tag to its end: its first line and the continuation lines
// that follow it (each beginning with four blanks), line ends included. Empty when absent.
std::string_view RecordText(std::string_view text, std::string_view tag);

// The value of KEY= in the record `tag` (the key written without '=', e.g. "NA"): the
// characters after "KEY=" up to the next comma. At a line end the value goes on when the
// next line's fourth character is a blank and its seventh is not '=' (a continuation that
// does not start a new key); the line end and four blanks are then skipped. With an empty
// key the value is the rest of the tag's line after the four-character tag. A key is only
// found at the start of a field: after the tag, after a comma or after a continuation
// line's blanks. Empty when the record or the key is absent.
std::string HeaderField(std::string_view text, std::string_view tag, std::string_view key);

// The n-th value (n from 1) of KEY= in the record `tag`: n - 1 commas are skipped first,
// and at a line end the value goes on whenever the next line begins with four or more
// blanks (all of them are skipped). "RA=11422,5221" followed by "    DU=254" gives
// "11422" for n = 1 and "5221DU=254" for n = 2.
std::string HeaderFieldN(std::string_view text, std::string_view tag, std::string_view key, int n);

// The comma-separated fields of the line that starts at `start`, the tag included:
// "REF/1,122,1543,28.9,-89.1" gives {"REF/1", "122", "1543", "28.9", "-89.1"}.
std::vector<std::string_view> SplitLineAt(std::string_view text, std::size_t start);

// Where each numbered record ("RGB/3", "REF/12", "PLY/1") of a family starts, found in one
// pass over the text: entry n - 1 is the first line that starts with the family's tag, n and
// a comma, or npos. The list ends before the first number that has no record, so its size
// is the count of consecutive records from 1.
std::vector<std::size_t> NumberedRecords(std::string_view text, std::string_view family);

} // namespace bsb
