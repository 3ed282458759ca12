// Text extents read by worker threads while the GUI thread adds measured characters.
#include "platform/gui/GlyphAdvances.h"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

TEST(GlyphAdvances, ReadersAndAWriterShareTheTable)
{
    pf::GlyphAdvances::Table table{};
    for (std::size_t c = 0; c < table.size(); ++c)
        table[c] = 64 * 7; // 7 pixels each
    pf::GlyphAdvances advances(table, 64 * 12);
    const std::u32string latin = U"Mark 001";
    const std::u32string greek = U"\u03A9\u03B1";

    std::atomic<bool> done{false};
    std::atomic<int> badLatin{0}, badGreek{0};
    std::vector<std::jthread> readers;
    for (int i = 0; i < 4; ++i)
        readers.emplace_back([&] {
            while (!done.load()) {
                if (advances.Width(latin) != 56)
                    ++badLatin;
                const std::int32_t w = advances.Width(greek);
                if (w != 24 && w != 16 && w != 20) // before, during and after the writer
                    ++badGreek;
            }
        });
    std::jthread writer([&] {
        for (int round = 0; round < 2000; ++round) {
            advances.Insert(U'\u03A9', 64 * 8);
            advances.Insert(char32_t(0x4000 + round), 64 * 9); // the map grows while read
        }
        advances.Insert(U'\u03B1', 64 * 8);
    });
    writer.join();
    done = true;
    readers.clear();
    EXPECT_EQ(badLatin.load(), 0);
    EXPECT_EQ(badGreek.load(), 0);
    EXPECT_EQ(advances.Width(greek), 16);
    EXPECT_EQ(advances.Find(char32_t(0x4000 + 1999)), 64 * 9);
}

TEST(GlyphAdvances, DecodesUtf8AndReplacesBadBytes)
{
    EXPECT_EQ(pf::GlyphAdvances::DecodeUtf8("A\xC3\xA6\xE2\x82\xAC\xF0\x9F\x8C\x8A"), U"A\u00E6\u20AC\U0001F30A");
    EXPECT_EQ(pf::GlyphAdvances::DecodeUtf8("a\xFF" "b\xC3"), U"a\uFFFDb\uFFFD");
    EXPECT_EQ(pf::GlyphAdvances::DecodeUtf8("\xC0\xAF"), U"\uFFFD\uFFFD"); // overlong
    EXPECT_EQ(pf::GlyphAdvances::DecodeUtf8("\xED\xA0\x80"), U"\uFFFD\uFFFD\uFFFD"); // surrogate
}
