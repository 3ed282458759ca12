#pragma once
// Counting a BSB row's runs without decoding them, eight bytes at a time: the columns left
// of a view are only counted, and most runs there are one or two bytes long. A run-by-run
// loop branches on every run's length (one byte or two, unpredictably); here a word's
// runs are summed with masks and the only branches are the rare stops.
#include <bit>
#include <cstdint>
#include <cstring>

#include "charts/bsb/BsbRowDecoder.h"

namespace bsb {

// From bytes[p] (the first byte of a run) on, skips whole words of runs while the column
// after them stays at or below `limit`, adding their pixels to `column` and leaving p at
// the first byte of the next run; atWord(p, column) is called after each word taken, with
// the first byte and the column of the run after the word's last whole run. A word is
// taken only when it holds nothing but runs of one and two bytes and no end mark (with
// checkColours, no colour past the palette either: a damaged run is left to the caller's
// reader, which reports it). Words lie eight bytes apart, so that no word's load waits for
// the word before: a two-byte run that starts in a word's last byte is counted in part
// there and in part in the next word, and left whole to the caller when that word is not
// taken. Stops at the first word it does not take, or when fewer than eight bytes are
// left: the caller reads on run by run.
template <bool checkColours, typename AtWord>
inline void SkipShortRuns(const std::uint8_t* data, std::size_t size, std::size_t& p, std::int64_t& column,
                          std::int64_t limit, const RowCoding& coding, AtWord&& atWord)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kTop = 0x80 * kOnes;
    constexpr std::uint64_t kLow = 0x7F * kOnes;
    const std::uint64_t lengthBits = std::uint64_t(coding.runMask & 0x7F);
    const std::uint64_t runMask = lengthBits * kOnes;
    const int shift = coding.colorShift & 7;
    const std::uint64_t colourMask = std::uint64_t((0x7F >> shift) & 0x7F) * kOnes;
    // A colour value past lastIndex + 1 is damage; values are at most 127.
    const std::int32_t highest = std::int32_t(coding.lastIndex) + 1;
    const bool anyBad = checkColours && highest < 0x7F;
    const std::uint64_t badAdd = std::uint64_t(anyBad ? 0x7F - highest : 0) * kOnes;
    auto sum = [](std::uint64_t x) {
        const std::uint64_t pairs = (x & 0x00FF00FF00FF00FFull) + ((x >> 8) & 0x00FF00FF00FF00FFull);
        return std::int64_t((pairs * 0x0001000100010001ull) >> 48);
    };
    std::size_t q = p;
    std::uint64_t carry = 0;       // 0x80 when the word's first byte ends a run begun in the word before
    std::int64_t running = column; // the pixels counted so far, the split run's first part too
    std::int64_t whole = column;   // where the run after the last whole run counted begins
    while (q + 8 <= size) {
        std::uint64_t w;
        std::memcpy(&w, data + q, 8);
        if constexpr (std::endian::native == std::endian::big)
            w = __builtin_bswap64(w);
        const std::uint64_t lead = w & kTop;  // bytes whose run goes on into the next byte
        if (lead & ((lead << 8) | carry))
            break;  // a run of three bytes or more
        const std::uint64_t second = (lead << 8) | carry;     // the top bit of each second byte
        const std::uint64_t leadBytes = (lead >> 7) * 0xFF;   // 0xFF in each leading byte
        const std::uint64_t secondBytes = (second >> 7) * 0xFF;
        const std::uint64_t oneBytes = ~(leadBytes | secondBytes);  // one-byte runs
        // An end mark is a zero byte where a run starts (a second byte may be zero).
        const std::uint64_t nonZero = (((w & kLow) + kLow) | w) & kTop;
        if (~nonZero & oneBytes & kTop)
            break;
        if (checkColours && anyBad) {
            const std::uint64_t colours = (w >> shift) & colourMask;
            if (((colours + badAdd) & kTop) & (oneBytes | leadBytes))
                break;
        }
        // Pixels: the first byte's length bits (times 128 when a second byte follows), the
        // second byte's seven bits, and one more for each run.
        const std::uint64_t low = (w & runMask & oneBytes) | (w & secondBytes);  // disjoint bytes, each < 128
        const std::uint64_t high = w & runMask & leadBytes;
        const std::int64_t runs = std::int64_t(((((oneBytes | leadBytes) & kTop) >> 7) * kOnes) >> 56);
        const std::int64_t total = sum(low) + 128 * sum(high) + runs;
        // The first part of a run split across this word and the next.
        const std::uint64_t split = lead >> 56;  // 0x80 or 0
        const std::int64_t tail = split ? std::int64_t(((w >> 56) & lengthBits) * 128 + 1) : 0;
        const std::int64_t after = running + total - tail;
        if (after > limit)
            break;
        running += total;
        whole = after;
        q += 8;
        carry = split;
        atWord(q - (split >> 7), after);
    }
    p = q - (carry >> 7);
    column = whole;
}

} // namespace bsb
