// The archive encoding, byte for byte: values, strings, counts and object tags.
#include "platform/core/Archive.h"

#include "tests/platform/ArchiveStandIns.h"
#include "tests/platform/ArchiveTestUtil.h"
#include "tests/support/TestEnv.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

using namespace archive_test;

TEST(ArchiveValues, FixedWidthLittleEndian)
{
    const Bytes bytes = Stored([](pf::Archive& ar) {
        ar.WriteUInt8(0xAB);
        ar.WriteUInt16(0xBEEF);
        ar.WriteInt16(-2);
        ar.WriteUInt32(0xDEADBEEF);
        ar.WriteInt32(-123456);
        ar.WriteInt8(-1);
        ar.WriteDouble(1.0);
        ar.WriteBytes(B({1, 2, 3}));
    });
    EXPECT_EQ(bytes, B({0xAB, 0xEF, 0xBE, 0xFE, 0xFF, 0xEF, 0xBE, 0xAD, 0xDE, 0xC0, 0x1D, 0xFE, 0xFF,
                        0xFF, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 1, 2, 3}))
        << Hex(bytes);

    pf::Archive in(bytes);
    EXPECT_EQ(in.ReadUInt8(), 0xAB);
    EXPECT_EQ(in.ReadUInt16(), 0xBEEF);
    EXPECT_EQ(in.ReadInt16(), -2);
    EXPECT_EQ(in.ReadUInt32(), 0xDEADBEEFu);
    EXPECT_EQ(in.ReadInt32(), -123456);
    EXPECT_EQ(in.ReadInt8(), -1);
    EXPECT_EQ(in.ReadDouble(), 1.0);
    Bytes raw(3);
    in.ReadBytes(raw);
    EXPECT_EQ(raw, B({1, 2, 3}));
    EXPECT_EQ(in.RemainingBytes(), 0u);
}

TEST(ArchiveValues, UndefinedPositionIsTwoDoublesOf999_999)
{
    const Bytes bytes = Stored([](pf::Archive& ar) {
        ar.WriteDouble(999.999);  // latitude
        ar.WriteDouble(999.999);  // longitude
    });
    EXPECT_EQ(bytes, Cat({UndefinedDouble(), UndefinedDouble()})) << Hex(bytes);
}

TEST(ArchiveValues, DoublesKeepTheirExactBits)
{
    const double values[] = {0.0, -0.0, 1e-310 /* subnormal */, -123.456,
                             std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN(), 6.02214076e23};
    const Bytes bytes = Stored([&](pf::Archive& ar) {
        for (double v : values)
            ar.WriteDouble(v);
    });
    pf::Archive in(bytes);
    for (double v : values) {
        double back = in.ReadDouble();
        EXPECT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(v)) << v;
    }
}

TEST(ArchiveStrings, LengthPrefixByLength)
{
    struct Case {
        std::size_t length;
        Bytes prefix;
    };
    const Case cases[] = {
        {0, B({0x00})},
        {22, B({0x16})},
        {254, B({0xFE})},
        {255, B({0xFF, 0xFF, 0x00})},
        {65533, B({0xFF, 0xFD, 0xFF})},
        {65534, B({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00})},
        {70000, B({0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const std::string text(c.length, 'x');
        const Bytes bytes = Stored([&](pf::Archive& ar) { ar.WriteString(text); });
        ASSERT_EQ(bytes.size(), c.prefix.size() + c.length);
        EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(c.prefix.size())), c.prefix);
        pf::Archive in(bytes);
        EXPECT_EQ(in.ReadString(), text);
        EXPECT_EQ(in.RemainingBytes(), 0u);
    }
}

TEST(ArchiveStrings, GridNameAndUtf8AreStoredAsTheirBytes)
{
    EXPECT_EQ(Stored([](pf::Archive& ar) { ar.WriteString("<Grid> - Plotting Grid"); }),
              Cat({B({0x16}), Ascii("<Grid> - Plotting Grid")}));
    // "Zürich" is seven bytes in UTF-8; the prefix counts bytes.
    EXPECT_EQ(Stored([](pf::Archive& ar) { ar.WriteString("Z\xC3\xBCrich"); }),
              B({7, 'Z', 0xC3, 0xBC, 'r', 'i', 'c', 'h'}));
}

TEST(ArchiveStrings, SixteenBitFormReadsAsUtf8)
{
    auto utf16 = [](std::initializer_list<int> units) {
        Bytes out;
        for (int u : units) {
            out.push_back(static_cast<std::uint8_t>(u & 0xFF));
            out.push_back(static_cast<std::uint8_t>(u >> 8));
        }
        return out;
    };
    struct Case {
        const char* name;
        Bytes bytes;
        std::string text;
    };
    const Case cases[] = {
        {"one-byte inner length", Cat({B({0xFF, 0xFE, 0xFF, 0x03}), utf16({'a', 'b', 'c'})}), "abc"},
        {"empty", B({0xFF, 0xFE, 0xFF, 0x00}), ""},
        {"word inner length", Cat({B({0xFF, 0xFE, 0xFF, 0xFF, 0x02, 0x00}), utf16({'h', 'i'})}), "hi"},
        {"dword inner length",
         Cat({B({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00}), utf16({'z'})}), "z"},
        {"latin, euro and a pair", Cat({B({0xFF, 0xFE, 0xFF, 0x04}), utf16({0xE9, 0x20AC, 0xD834, 0xDD1E})}),
         "\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E"},
        {"unpaired surrogates", Cat({B({0xFF, 0xFE, 0xFF, 0x03}), utf16({0xDC00, 'a', 0xD800})}),
         "\xEF\xBF\xBD" "a" "\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pf::Archive in(c.bytes);
        EXPECT_EQ(in.ReadString(), c.text);
        EXPECT_EQ(in.RemainingBytes(), 0u);
    }
}

TEST(ArchiveCounts, WordOrEscapedDword)
{
    struct Case {
        std::uint32_t n;
        Bytes bytes;
    };
    const Case cases[] = {
        {0, B({0x00, 0x00})},
        {3, B({0x03, 0x00})},
        {0xFFFE, B({0xFE, 0xFF})},
        {0xFFFF, B({0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00})},
        {0x12345, B({0xFF, 0xFF, 0x45, 0x23, 0x01, 0x00})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        const Bytes bytes = Stored([&](pf::Archive& ar) { ar.WriteCount(c.n); });
        EXPECT_EQ(bytes, c.bytes) << Hex(bytes);
        // Elements of no size, so that the count is not held against the bytes left.
        pf::Archive in(bytes);
        EXPECT_EQ(in.ReadCount(0), c.n);
    }
}

// The chart database example: the grid record and two records of one class. The class
// of the third record is referenced (03 80), not described again.
TEST(ArchiveObjects, ChartDatabaseExampleBytes)
{
    CInstalledChartEmpty grid;
    CInstalledChartNOAARaster first, second;
    first.path = "a.kap";
    first.scale = 80000;
    first.runMask = 0x0F;
    first.pixelX = 1;
    first.pixelY = -1;
    second.path = "b.kap";
    second.scale = 20000;

    const Bytes bytes = Stored([&](pf::Archive& ar) {
        ar.WriteCount(3);
        ar.WriteObject(&grid);
        ar.WriteObject(&first);
        ar.WriteObject(&second);
    });

    Bytes gridFields;
    for (int i = 0; i < 8; ++i)
        gridFields = Cat({gridFields, UndefinedDouble()});
    gridFields = Cat({gridFields, B({0x16}), Ascii("<Grid> - Plotting Grid")});
    const Bytes expected = Cat({
        B({0x03, 0x00}),
        B({0xFF, 0xFF, 0x02, 0x00, 0x14, 0x00}), Ascii("CInstalledChartEmpty"), gridFields,
        B({0xFF, 0xFF, 0x02, 0x00, 0x19, 0x00}), Ascii("CInstalledChartNOAARaster"),
        B({5}), Ascii("a.kap"), B({0x80, 0x38, 0x01, 0x00}), B({0x0F}), B({1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}),
        B({0x03, 0x80}),
        B({5}), Ascii("b.kap"), B({0x20, 0x4E, 0x00, 0x00}), B({0x00}), B({0, 0, 0, 0, 0, 0, 0, 0}),
    });
    EXPECT_EQ(bytes, expected) << "got      " << Hex(bytes) << "\nexpected " << Hex(expected);
    // A database of the grid record alone is 115 bytes.
    EXPECT_EQ(Stored([&](pf::Archive& ar) {
                  ar.WriteCount(1);
                  ar.WriteObject(&grid);
              }).size(),
              115u);

    pf::Archive in(bytes);
    ASSERT_EQ(in.ReadCount(2), 3u);
    auto g = in.ReadObject<CInstalledChartEmpty>();
    auto a = in.ReadObject<CInstalledChartNOAARaster>();
    auto b = in.ReadObject<CInstalledChartNOAARaster>();
    ASSERT_TRUE(g && a && b);
    EXPECT_EQ(g->name, "<Grid> - Plotting Grid");
    EXPECT_EQ(g->corners[7], 999.999);
    EXPECT_EQ(a->path, "a.kap");
    EXPECT_EQ(a->scale, 80000);
    EXPECT_EQ(a->runMask, 0x0F);
    EXPECT_EQ(a->pixelY, -1);
    EXPECT_EQ(b->path, "b.kap");
    EXPECT_EQ(b->scale, 20000);
    EXPECT_EQ(in.RemainingBytes(), 0u);
}

// Classes and objects share one counter, the class numbered before its object; a
// reference to an object already written is its index.
TEST(ArchiveObjects, NullReferencesAndSharedNumbering)
{
    StandInNode a, b;
    a.value = 7;
    b.value = 8;
    b.peer = &a;  // index 2 by the time b is written
    const Bytes bytes = Stored([&](pf::Archive& ar) {
        ar.WriteObject(nullptr);
        ar.WriteObject(&a);  // class 1, object 2
        ar.WriteObject(&b);  // object 3, its peer a reference to 2
        ar.WriteObject(&a);
    });
    const Bytes expected = Cat({
        B({0x00, 0x00}),
        B({0xFF, 0xFF, 0x02, 0x00, 0x0B, 0x00}), Ascii("StandInNode"), B({7, 0, 0, 0}), B({0, 0}), B({0, 0}),
        B({0x01, 0x80}), B({8, 0, 0, 0}), B({0, 0}), B({0x02, 0x00}),
        B({0x02, 0x00}),
    });
    EXPECT_EQ(bytes, expected) << Hex(bytes);

    pf::Archive in(bytes);
    EXPECT_EQ(in.ReadObject<StandInNode>(), nullptr);
    auto ra = in.ReadObject<StandInNode>();
    auto rb = in.ReadObject<StandInNode>();
    ASSERT_TRUE(ra && rb);
    EXPECT_EQ(rb->peer, ra.get());
    EXPECT_EQ(in.ReadObjectReference(pf::Object::ClassObject()), ra.get());
}

TEST(ArchiveObjects, NestedObjectsTakeTheirIndexBeforeTheirFields)
{
    auto outer = std::make_unique<StandInNode>();
    outer->value = 1;
    outer->child = std::make_unique<StandInNode>();
    outer->child->value = 2;
    outer->child->peer = outer.get();  // refers back to the object being written
    const Bytes bytes = Stored([&](pf::Archive& ar) { ar.WriteObject(outer.get()); });
    const Bytes expected = Cat({
        B({0xFF, 0xFF, 0x02, 0x00, 0x0B, 0x00}), Ascii("StandInNode"), B({1, 0, 0, 0}),
        B({0x01, 0x80}), B({2, 0, 0, 0}), B({0, 0}), B({0x02, 0x00}),  // child: object 3, peer 2
        B({0, 0}),
    });
    EXPECT_EQ(bytes, expected) << Hex(bytes);

    pf::Archive in(bytes);
    auto back = in.ReadObject<StandInNode>();
    ASSERT_TRUE(back && back->child);
    EXPECT_EQ(back->child->value, 2);
    EXPECT_EQ(back->child->peer, back.get());
    EXPECT_EQ(back->peer, nullptr);
}

// Indexes from 0x7FFF on need the long tag, for object and class references alike.
TEST(ArchiveObjects, LongTagsPastIndex7FFE)
{
    // Class StandInTiny is index 1, its objects 2 .. 0x7FFE; then StandInTinyB is 0x7FFF
    // and its first object 0x8000.
    std::vector<StandInTiny> tinies(0x7FFD);
    StandInTinyB b1, b2;
    const Bytes bytes = Stored([&](pf::Archive& ar) {
        for (const StandInTiny& t : tinies)
            ar.WriteObject(&t);
        ar.WriteObject(&b1);
        ar.WriteObject(&b2);             // class reference 0x7FFF: long
        ar.WriteObject(&tinies.back());  // object 0x7FFE: short
        ar.WriteObject(&b1);             // object 0x8000: long
        ar.WriteObject(&tinies[0]);      // class 1 and object 2 stay short
        ar.WriteClass(StandInTiny::ClassObject());
    });
    const std::size_t head = 6 + 11 + 2 * (tinies.size() - 1);
    const Bytes tail(bytes.begin() + static_cast<long>(head), bytes.end());
    const Bytes expected = Cat({
        B({0xFF, 0xFF, 0x02, 0x00, 0x0C, 0x00}), Ascii("StandInTinyB"),
        B({0xFF, 0x7F, 0xFF, 0x7F, 0x00, 0x80}),
        B({0xFE, 0x7F}),
        B({0xFF, 0x7F, 0x00, 0x80, 0x00, 0x00}),
        B({0x02, 0x00}),
        B({0x01, 0x80}),
    });
    EXPECT_EQ(tail, expected) << Hex(tail);

    pf::Archive in(bytes);
    std::vector<std::unique_ptr<StandInTiny>> read;
    for (std::size_t i = 0; i < tinies.size(); ++i)
        read.push_back(in.ReadObject<StandInTiny>());
    auto rb1 = in.ReadObject<StandInTiny>();
    auto rb2 = in.ReadObject<StandInTiny>();
    ASSERT_TRUE(rb1 && rb2);
    EXPECT_TRUE(rb2->IsKindOf<StandInTinyB>());
    EXPECT_EQ(in.ReadObjectReference(StandInTiny::ClassObject()), read.back().get());
    EXPECT_EQ(in.ReadObjectReference(StandInTinyB::ClassObject()), rb1.get());
    EXPECT_EQ(in.ReadObjectReference(StandInTiny::ClassObject()), read.front().get());
    EXPECT_EQ(&in.ReadClass(pf::Object::ClassObject()), &StandInTiny::ClassObject());
    EXPECT_EQ(in.RemainingBytes(), 0u);
}

// Across the 4096-byte buffer, through a real file, the bytes are the same as in memory.
TEST(ArchiveFile, FileAndMemoryArchivesAgree)
{
    auto write = [](pf::Archive& ar) {
        for (int i = 0; i < 3000; ++i) {
            ar.WriteUInt8(static_cast<std::uint8_t>(i));
            ar.WriteDouble(i * 0.25);
            ar.WriteString(std::string(static_cast<std::size_t>(i % 300), 'q'));
        }
        ar.WriteBytes(Bytes(10000, 0x5A));
    };
    const Bytes memory = Stored(write);
    const auto path = helmora::test::TestDir() / "big.dat";
    {
        pf::File file = pf::File::Open(path, pf::File::Mode::Write);
        pf::Archive ar(file, pf::Archive::Mode::Store);
        write(ar);
        ar.Close();
        file.Close();
    }
    pf::File file = pf::File::Open(path, pf::File::Mode::Read);
    ASSERT_EQ(file.Length(), memory.size());
    Bytes onDisk(memory.size());
    ASSERT_EQ(file.Read(onDisk), memory.size());
    EXPECT_TRUE(onDisk == memory);

    pf::File again = pf::File::Open(path, pf::File::Mode::Read);
    pf::Archive in(again, pf::Archive::Mode::Load);
    for (int i = 0; i < 3000; ++i) {
        ASSERT_EQ(in.ReadUInt8(), static_cast<std::uint8_t>(i));
        ASSERT_EQ(in.ReadDouble(), i * 0.25);
        ASSERT_EQ(in.ReadString().size(), static_cast<std::size_t>(i % 300));
    }
    EXPECT_EQ(in.ReadBlock(10000), Bytes(10000, 0x5A));
    EXPECT_EQ(in.RemainingBytes(), 0u);
    EXPECT_THROW(in.ReadUInt8(), pf::ArchiveError);
}

TEST(ArchiveTransfer, OneSerializeForBothDirections)
{
    CInstalledChartNOAARaster out;
    out.path = "/charts/noaarast/18400_1.kap";
    out.scale = 40000;
    out.runMask = 7;
    out.pixelX = 123;
    out.pixelY = 456;
    const Bytes bytes = Stored([&](pf::Archive& ar) { out.Serialize(ar); });
    CInstalledChartNOAARaster in;
    pf::Archive ar(bytes);
    in.Serialize(ar);
    EXPECT_EQ(in.path, out.path);
    EXPECT_EQ(in.scale, out.scale);
    EXPECT_EQ(in.runMask, out.runMask);
    EXPECT_EQ(in.pixelX, out.pixelX);
    EXPECT_EQ(in.pixelY, out.pixelY);
}
