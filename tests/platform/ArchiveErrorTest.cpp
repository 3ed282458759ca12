// Malformed archives: each fault gives its own cause, truncations and corruptions give
// an ArchiveError (never a crash or a huge allocation, which the sanitizers would catch).
#include "platform/core/Archive.h"

#include "tests/platform/ArchiveStandIns.h"
#include "tests/platform/ArchiveTestUtil.h"
#include "tests/support/TestEnv.h"

#include <functional>
#include <optional>
#include <random>

#include <gtest/gtest.h>

using namespace archive_test;
using Cause = pf::ArchiveError::Cause;

namespace {

const pf::RuntimeClass& AnyObject()
{
    return pf::Object::ClassObject();
}

// The cause of the ArchiveError that `read` raises, or nothing when it raises none.
std::optional<Cause> CauseOf(const Bytes& bytes, const std::function<void(pf::Archive&)>& read)
{
    pf::Archive ar(bytes);
    try {
        read(ar);
    } catch (const pf::ArchiveError& e) {
        return e.cause();
    }
    return std::nullopt;
}

Bytes Description(std::uint16_t schema, std::string_view name)
{
    return Cat({B({0xFF, 0xFF, schema & 0xFF, schema >> 8, static_cast<int>(name.size()) & 0xFF,
                   static_cast<int>(name.size()) >> 8}),
                Ascii(name)});
}

Bytes GridFields()
{
    Bytes out;
    for (int i = 0; i < 8; ++i)
        out = Cat({out, UndefinedDouble()});
    return Cat({out, B({0x16}), Ascii("<Grid> - Plotting Grid")});
}

void ReadObjects(pf::Archive& ar)
{
    while (ar.RemainingBytes() > 0)
        ar.ReadObject(AnyObject());
}

} // namespace

TEST(ArchiveErrors, EachFaultHasItsCause)
{
    const Bytes tiny = Description(2, "StandInTiny");  // class 1, object 2
    struct Case {
        const char* name;
        Bytes bytes;
        std::function<void(pf::Archive&)> read;
        Cause cause;
    };
    const Case cases[] = {
        // Class descriptions.
        {"schema 1", Cat({Description(1, "CInstalledChartEmpty"), GridFields()}), ReadObjects, Cause::BadSchema},
        {"schema 3", Cat({Description(3, "CInstalledChartEmpty"), GridFields()}), ReadObjects, Cause::BadSchema},
        {"unknown class", Description(2, "CFoo"), ReadObjects, Cause::BadClass},
        {"name in other case", Cat({Description(2, "cinstalledchartempty"), GridFields()}), ReadObjects,
         Cause::BadClass},
        {"name of 64 characters", Description(2, std::string(64, 'C')), ReadObjects, Cause::BadClass},
        {"name length FFFF, nothing after it", B({0xFF, 0xFF, 0x02, 0x00, 0xFF, 0xFF}), ReadObjects,
         Cause::BadClass},
        {"class never archived, its own schema", Description(0xFFFF, "StandInNavObject"), ReadObjects,
         Cause::BadClass},
        {"class never archived, schema 2", Description(2, "StandInNavObject"), ReadObjects, Cause::BadClass},
        {"class without a factory", Description(0xFFFF, "StandInAbstract"), ReadObjects, Cause::BadClass},
        {"the root class", Description(0xFFFF, "Object"), ReadObjects, Cause::BadClass},
        {"a class of the wrong kind", Cat({Description(2, "CInstalledChartEmpty"), GridFields()}),
         [](pf::Archive& ar) { ar.ReadObject<StandInTiny>(); }, Cause::BadClass},
        // References.
        {"object reference past the highest index", B({0x01, 0x00}), ReadObjects, Cause::BadIndex},
        {"long object reference past the highest index", B({0xFF, 0x7F, 0x05, 0x00, 0x00, 0x00}),
         [](pf::Archive& ar) { ar.ReadObjectReference(AnyObject()); }, Cause::BadIndex},
        {"class reference to 0", B({0x00, 0x80}), ReadObjects, Cause::BadIndex},
        {"long class reference to 0", B({0xFF, 0x7F, 0x00, 0x00, 0x00, 0x80}), ReadObjects, Cause::BadIndex},
        {"class reference past the highest index", Cat({tiny, B({0x05, 0x80})}), ReadObjects, Cause::BadIndex},
        {"class reference to an object", Cat({tiny, B({0x02, 0x80})}), ReadObjects, Cause::BadIndex},
        {"object reference to a class", Cat({tiny, B({0x01, 0x00})}),
         [](pf::Archive& ar) {
             auto owned = ar.ReadObject(AnyObject());
             ar.ReadObjectReference(AnyObject());
         },
         Cause::BadIndex},
        {"long object reference to a class", Cat({tiny, B({0xFF, 0x7F, 0x01, 0x00, 0x00, 0x00})}),
         [](pf::Archive& ar) {
             auto owned = ar.ReadObject(AnyObject());
             ar.ReadObjectReference(AnyObject());
         },
         Cause::BadIndex},
        {"a second owner for one object", Cat({tiny, B({0x02, 0x00})}), ReadObjects, Cause::BadIndex},
        {"a new object where a reference belongs", tiny,
         [](pf::Archive& ar) { ar.ReadObjectReference(AnyObject()); }, Cause::BadIndex},
        {"a reference of the wrong kind", Cat({tiny, B({0x02, 0x00})}),
         [](pf::Archive& ar) {
             auto owned = ar.ReadObject(AnyObject());
             ar.ReadObjectReference(StandInNode::ClassObject());
         },
         Cause::BadClass},
        {"an object where a class belongs", Cat({tiny, B({0x02, 0x00})}),
         [](pf::Archive& ar) {
             auto owned = ar.ReadObject(AnyObject());
             ar.ReadClass(AnyObject());
         },
         Cause::BadIndex},
        // Lengths and counts that promise more than the file holds.
        {"string of 2 GiB", B({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x41}),
         [](pf::Archive& ar) { ar.ReadString(); }, Cause::EndOfFile},
        {"string of 4 GiB", B({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
         [](pf::Archive& ar) { ar.ReadString(); }, Cause::EndOfFile},
        {"16-bit string of 2^32 characters", B({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x41, 0x00}),
         [](pf::Archive& ar) { ar.ReadString(); }, Cause::EndOfFile},
        {"count of 2^32 - 1", B({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}),
         [](pf::Archive& ar) { ar.ReadCount(); }, Cause::EndOfFile},
        {"count of 300 eight-byte elements", B({0x2C, 0x01, 0x00, 0x00}),
         [](pf::Archive& ar) { ar.RequireRemaining(ar.ReadCount(), 8); }, Cause::EndOfFile},
        {"block of 1 TiB", B({1, 2, 3}), [](pf::Archive& ar) { ar.ReadBlock(1ull << 40); }, Cause::EndOfFile},
        {"count times size overflowing", B({1, 2, 3}),
         [](pf::Archive& ar) { ar.RequireRemaining(1ull << 62, 16); }, Cause::EndOfFile},
        {"nothing at all", {}, [](pf::Archive& ar) { ar.ReadUInt8(); }, Cause::EndOfFile},
        {"half a double", B({1, 2, 3, 4}), [](pf::Archive& ar) { ar.ReadDouble(); }, Cause::EndOfFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CauseOf(c.bytes, c.read), c.cause);
    }
}

TEST(ArchiveErrors, ObjectsNestedTooDeeplyAreRefused)
{
    // Each node holds the next as its child: 200 levels.
    Bytes bytes = Description(2, "StandInNode");
    for (int level = 0; level < 200; ++level)
        bytes = Cat({bytes, level ? B({0x01, 0x80}) : Bytes{}, B({level, 0, 0, 0})});
    EXPECT_EQ(CauseOf(bytes, ReadObjects), Cause::Generic);

    // A chain as deep as the limit still works both ways.
    auto root = std::make_unique<StandInNode>();
    StandInNode* last = root.get();
    for (int i = 1; i < pf::Archive::kMaxObjectDepth; ++i) {
        last->child = std::make_unique<StandInNode>();
        last = last->child.get();
    }
    const Bytes ok = Stored([&](pf::Archive& ar) { ar.WriteObject(root.get()); });
    pf::Archive in(ok);
    EXPECT_NE(in.ReadObject<StandInNode>(), nullptr);

    last->child = std::make_unique<StandInNode>();
    Bytes tooDeep;
    pf::Archive out(&tooDeep);
    EXPECT_THROW(out.WriteObject(root.get()), pf::ArchiveError);
}

TEST(ArchiveErrors, StoringAClassThatIsNeverArchivedFails)
{
    StandInNavObject nav;
    Bytes bytes;
    pf::Archive ar(&bytes);
    try {
        ar.WriteObject(&nav);
        FAIL() << "no error";
    } catch (const pf::ArchiveError& e) {
        EXPECT_EQ(e.cause(), Cause::BadClass);
    }
}

TEST(ArchiveErrors, AnArchiveIsUnusableAfterAnError)
{
    const Bytes bytes = B({0x01, 0x00, 0x07});
    pf::Archive ar(bytes);
    EXPECT_THROW(ar.ReadObject(AnyObject()), pf::ArchiveError);
    try {
        ar.ReadUInt8();
        FAIL() << "read after an error";
    } catch (const pf::ArchiveError& e) {
        EXPECT_EQ(e.cause(), Cause::Generic);
    }
}

namespace {

// A valid archive with every kind of value, and its reader.
Bytes SampleArchive()
{
    return Stored([](pf::Archive& ar) {
        CInstalledChartEmpty grid;
        CInstalledChartNOAARaster a, b;
        a.path = "noaarast/18400_1.kap";
        b.path = std::string(300, 'p');
        ar.WriteCount(3);
        ar.WriteObject(&grid);
        ar.WriteObject(&a);
        ar.WriteObject(&b);
        StandInNode node;
        node.value = 42;
        node.child = std::make_unique<StandInNode>();
        node.child->peer = &a;
        ar.WriteObject(&node);
        ar.WriteObject(&a);
        ar.WriteString("");
        ar.WriteString(std::string(300, 's'));
        // The long prefix form (not the writer's choice for so short a text, but read all
        // the same) and the 16-bit form.
        ar.WriteBytes(B({0xFF, 0xFF, 0xFF, 0x05, 0x00, 0x00, 0x00, 'h', 'e', 'l', 'l', 'o'}));
        ar.WriteBytes(B({0xFF, 0xFE, 0xFF, 0x02, 'o', 0, 'k', 0}));
        ar.WriteCount(0x12345);
        ar.WriteInt16(-5);
        ar.WriteUInt32(7);
        ar.WriteDouble(-12.5);
        ar.WriteBytes(B({9, 8, 7, 6, 5, 4, 3, 2}));
        ar.WriteBytes(Bytes(5000, 0xEE));  // past the file buffer's 4096 bytes
    });
}

void ReadSample(pf::Archive& ar)
{
    std::vector<std::unique_ptr<pf::Object>> owned;
    const std::uint32_t n = ar.ReadCount(2);
    for (std::uint32_t i = 0; i < n; ++i)
        owned.push_back(ar.ReadObject(AnyObject()));
    owned.push_back(ar.ReadObject<StandInNode>());
    ar.ReadObjectReference(AnyObject());
    for (int i = 0; i < 4; ++i)
        ar.ReadString();
    ar.ReadCount(0);
    ar.ReadInt16();
    ar.ReadUInt32();
    ar.ReadDouble();
    ar.ReadBlock(8);
    ar.ReadBlock(5000);
}

} // namespace

TEST(ArchiveErrors, EveryTruncationIsAnEndOfFile)
{
    const Bytes full = SampleArchive();
    ASSERT_EQ(CauseOf(full, ReadSample), std::nullopt);
    for (std::size_t length = 0; length < full.size(); ++length) {
        const Bytes prefix(full.begin(), full.begin() + static_cast<long>(length));
        ASSERT_EQ(CauseOf(prefix, ReadSample), Cause::EndOfFile) << "truncated to " << length;
    }
}

TEST(ArchiveErrors, EveryTruncationOfAFileIsAnEndOfFile)
{
    // The same through a file, whose archive reads in 4096-byte steps: every length up to
    // the end of the values, and those around the buffer's end and the file's.
    const Bytes full = SampleArchive();
    const auto path = helmora::test::TestDir() / "truncated.dat";
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n < full.size() - 4900; ++n)
        lengths.push_back(n);
    for (std::size_t n = 4000; n < 4200; ++n)
        lengths.push_back(n);
    for (std::size_t n = full.size() - 50; n < full.size(); ++n)
        lengths.push_back(n);
    for (std::size_t length : lengths) {
        {
            pf::File out = pf::File::Open(path, pf::File::Mode::Write);
            out.Write({full.data(), length});
            out.Close();
        }
        pf::File in = pf::File::Open(path, pf::File::Mode::Read);
        pf::Archive ar(in, pf::Archive::Mode::Load);
        try {
            ReadSample(ar);
            FAIL() << "no error when truncated to " << length;
        } catch (const pf::ArchiveError& e) {
            ASSERT_EQ(e.cause(), Cause::EndOfFile) << "truncated to " << length << ": " << e.what();
        }
    }
}

TEST(ArchiveErrors, CorruptedBytesGiveAnErrorOrAValue)
{
    const Bytes full = SampleArchive();
    std::mt19937 random(20240601);
    int errors = 0;
    for (int round = 0; round < 4000; ++round) {
        Bytes bytes = full;
        // The object part comes first and holds most of the structure: aim there half the time.
        const std::size_t span = (round % 2) ? 700 : bytes.size() - 5000;
        const std::size_t at = random() % span;
        switch (round % 4) {
        case 0: bytes[at] = static_cast<std::uint8_t>(random()); break;
        case 1: bytes[at] ^= static_cast<std::uint8_t>(1u << (random() % 8)); break;
        case 2:
            for (std::size_t i = at; i < at + 4 && i < bytes.size(); ++i)
                bytes[i] = 0xFF;
            break;
        case 3: bytes.erase(bytes.begin() + static_cast<long>(at)); break;
        }
        try {
            pf::Archive ar(bytes);
            ReadSample(ar);
        } catch (const pf::ArchiveError& e) {
            ++errors;
        }
    }
    EXPECT_GT(errors, 1000);
}
