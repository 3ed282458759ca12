// What the C++ archive writes, read back by an independent decoder in Python
// (tests/platform/tools/archive_decode.py): a field in the wrong place or width shows up
// here, where a C++ round trip would read it back the same wrong way.
#include "platform/core/Archive.h"

#include "tests/platform/ArchiveStandIns.h"
#include "tests/platform/ArchiveTestUtil.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TestEnv.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace archive_test;

namespace {

fs::path Decoder()
{
    return helmora::test::SourceDir() / "tests/platform/tools/archive_decode.py";
}

fs::path WriteArchive(const std::string& name, const std::function<void(pf::Archive&)>& write)
{
    const fs::path path = helmora::test::TestDir() / name;
    pf::File file = pf::File::Open(path, pf::File::Mode::Write);
    pf::Archive ar(file, pf::Archive::Mode::Store);
    write(ar);
    ar.Close();
    file.Close();
    return path;
}

helmora::test::ProcessResult Decode(const fs::path& file, const std::vector<std::string>& classes,
                                    const std::string& layout)
{
    std::vector<std::string> argv = {helmora::test::Python(), Decoder().string(), file.string()};
    for (const std::string& c : classes) {
        argv.push_back("--class");
        argv.push_back(c);
    }
    argv.push_back(layout);
    return helmora::test::RunProcess(argv);
}

QJsonArray Parse(const helmora::test::ProcessResult& r)
{
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).array();
}

std::string Str(const QJsonValue& v)
{
    return v.toString().toStdString();
}

std::string Bits(const QJsonValue& v)
{
    return Str(v.toObject()["bits"]);
}

const std::vector<std::string> kClasses = {
    "CInstalledChartEmpty=2:f64*8,str",
    "CInstalledChartNOAARaster=2:str,i32,u8,i32,i32",
    "StandInNode=2:i32,obj,obj",
};

} // namespace

TEST(ArchiveDecoder, PythonReadsEveryValueWhereCppWroteIt)
{
    const std::vector<std::string> strings = {
        "", "<Grid> - Plotting Grid", std::string(254, 'a'), std::string(255, 'b'),
        std::string(65533, 'c'), std::string(65534, 'd'), std::string(70000, 'e'),
        "Z\xC3\xBCrich \xE2\x82\xAC"};
    CInstalledChartEmpty grid;
    grid.corners[2] = 36.5;
    CInstalledChartNOAARaster a, b;
    a.path = "/charts/noaarast/18400_1.kap";
    a.scale = 80000;
    a.runMask = 0x1F;
    a.pixelX = 17;
    a.pixelY = -1;
    b.path = "b.kap";
    b.scale = -5;
    StandInNode node;
    node.value = -9;
    node.child = std::make_unique<StandInNode>();
    node.child->value = 11;
    node.child->peer = &a;

    const fs::path file = WriteArchive("sample.dat", [&](pf::Archive& ar) {
        ar.WriteUInt8(0xAB);
        ar.WriteInt8(-3);
        ar.WriteUInt16(0xBEEF);
        ar.WriteInt16(-2);
        ar.WriteUInt32(0xDEADBEEF);
        ar.WriteInt32(-123456);
        ar.WriteDouble(999.999);
        ar.WriteDouble(-0.1);
        for (const std::string& s : strings)
            ar.WriteString(s);
        for (std::uint32_t n : {0u, 0xFFFEu, 0xFFFFu, 0x12345u})
            ar.WriteCount(n);
        ar.WriteInt32(17);  // a pixel pair, read as one raw block
        ar.WriteInt32(-1);
        ar.WriteCount(3);
        ar.WriteObject(&grid);
        ar.WriteObject(&a);
        ar.WriteObject(&b);
        ar.WriteObject(&node);
        ar.WriteObject(&a);
        ar.WriteObject(nullptr);
        ar.WriteBytes(B({0xFF, 0xFE, 0xFF, 0x02, 'o', 0, 'k', 0}));
    });

    const QJsonArray v =
        Parse(Decode(file, kClasses, "u8,i8,u16,i16,u32,i32,f64*2,str*8,count*4,raw:8,objs,obj*3,str"));
    ASSERT_EQ(v.size(), 6 + 2 + 8 + 4 + 1 + 1 + 3 + 1);
    EXPECT_EQ(v[0].toInt(), 0xAB);
    EXPECT_EQ(v[1].toInt(), -3);
    EXPECT_EQ(v[2].toInt(), 0xBEEF);
    EXPECT_EQ(v[3].toInt(), -2);
    EXPECT_EQ(v[4].toDouble(), 0xDEADBEEF);
    EXPECT_EQ(v[5].toInt(), -123456);
    EXPECT_EQ(Bits(v[6]), "408f3ffdf3b645a2");
    EXPECT_EQ(v[7].toObject()["f64"].toDouble(), -0.1);
    for (std::size_t i = 0; i < strings.size(); ++i)
        EXPECT_EQ(Str(v[8 + static_cast<int>(i)]), strings[i]) << "string " << i;
    EXPECT_EQ(v[16].toInt(), 0);
    EXPECT_EQ(v[17].toInt(), 0xFFFE);
    EXPECT_EQ(v[18].toInt(), 0xFFFF);
    EXPECT_EQ(v[19].toInt(), 0x12345);
    EXPECT_EQ(Str(v[20]), "11000000ffffffff");

    const QJsonArray records = v[21].toArray();
    ASSERT_EQ(records.size(), 3);
    const QJsonObject g = records[0].toObject();
    EXPECT_EQ(Str(g["tag"]), "new-class");
    EXPECT_EQ(Str(g["class"]), "CInstalledChartEmpty");
    EXPECT_EQ(g["class-index"].toInt(), 1);
    EXPECT_EQ(g["index"].toInt(), 2);
    EXPECT_EQ(g["fields"].toArray()[2].toObject()["f64"].toDouble(), 36.5);
    EXPECT_EQ(Bits(g["fields"].toArray()[7]), "408f3ffdf3b645a2");
    EXPECT_EQ(Str(g["fields"].toArray()[8]), "<Grid> - Plotting Grid");
    const QJsonObject ra = records[1].toObject();
    EXPECT_EQ(Str(ra["tag"]), "new-class");
    EXPECT_EQ(ra["class-index"].toInt(), 3);
    EXPECT_EQ(ra["index"].toInt(), 4);
    const QJsonArray fa = ra["fields"].toArray();
    EXPECT_EQ(Str(fa[0]), a.path);
    EXPECT_EQ(fa[1].toInt(), 80000);
    EXPECT_EQ(fa[2].toInt(), 0x1F);
    EXPECT_EQ(fa[3].toInt(), 17);
    EXPECT_EQ(fa[4].toInt(), -1);
    const QJsonObject rb = records[2].toObject();
    EXPECT_EQ(Str(rb["tag"]), "class-ref");
    EXPECT_EQ(rb["class-index"].toInt(), 3);
    EXPECT_EQ(rb["index"].toInt(), 5);
    EXPECT_EQ(rb["fields"].toArray()[1].toInt(), -5);

    const QJsonObject n = v[22].toObject();
    EXPECT_EQ(Str(n["tag"]), "new-class");
    EXPECT_EQ(n["index"].toInt(), 7);
    const QJsonArray nf = n["fields"].toArray();
    EXPECT_EQ(nf[0].toInt(), -9);
    const QJsonObject child = nf[1].toObject();
    EXPECT_EQ(Str(child["tag"]), "class-ref");
    EXPECT_EQ(child["index"].toInt(), 8);
    EXPECT_EQ(child["fields"].toArray()[0].toInt(), 11);
    EXPECT_EQ(Str(child["fields"].toArray()[2].toObject()["tag"]), "ref");
    EXPECT_EQ(child["fields"].toArray()[2].toObject()["index"].toInt(), 4);
    EXPECT_EQ(Str(nf[2].toObject()["tag"]), "null");
    EXPECT_EQ(Str(v[23].toObject()["tag"]), "ref");
    EXPECT_EQ(v[23].toObject()["index"].toInt(), 4);
    EXPECT_EQ(Str(v[24].toObject()["tag"]), "null");
    EXPECT_EQ(Str(v[25]), "ok");

    // The decoder is strict: the same bytes under a layout that reads one byte as a WORD fail.
    const auto swapped = Decode(file, {kClasses[0], "CInstalledChartNOAARaster=2:str,i32,u16,i32,i32", kClasses[2]},
                                "u8,i8,u16,i16,u32,i32,f64*2,str*8,count*4,raw:8,objs,obj*3,str");
    EXPECT_EQ(swapped.exitCode, 1) << swapped.out;
}

TEST(ArchiveDecoder, PythonFollowsTheLongTags)
{
    std::vector<StandInTiny> tinies(0x7FFD);
    StandInTinyB b1, b2;
    const fs::path file = WriteArchive("long.dat", [&](pf::Archive& ar) {
        for (const StandInTiny& t : tinies)
            ar.WriteObject(&t);
        ar.WriteObject(&b1);
        ar.WriteObject(&b2);
        ar.WriteObject(&b1);
        ar.WriteObject(&tinies.back());
    });
    const int count = static_cast<int>(tinies.size()) + 4;
    const QJsonArray v = Parse(Decode(file, {"StandInTiny=2:", "StandInTinyB=2:"}, "obj*" + std::to_string(count)));
    ASSERT_EQ(v.size(), count);
    const QJsonObject first = v[count - 4].toObject();
    EXPECT_EQ(Str(first["tag"]), "new-class");
    EXPECT_EQ(first["class-index"].toInt(), 0x7FFF);
    EXPECT_EQ(first["index"].toInt(), 0x8000);
    const QJsonObject second = v[count - 3].toObject();
    EXPECT_EQ(Str(second["tag"]), "class-ref");
    EXPECT_EQ(Str(second["form"]), "long");
    EXPECT_EQ(second["class-index"].toInt(), 0x7FFF);
    const QJsonObject ref = v[count - 2].toObject();
    EXPECT_EQ(Str(ref["form"]), "long");
    EXPECT_EQ(ref["index"].toInt(), 0x8000);
    const QJsonObject shortRef = v[count - 1].toObject();
    EXPECT_EQ(Str(shortRef["form"]), "short");
    EXPECT_EQ(shortRef["index"].toInt(), 0x7FFE);
}
