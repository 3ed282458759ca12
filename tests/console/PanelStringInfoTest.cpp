// The pane item's record: its 108 bytes read by an independent decoder, a damaged record
// read into bounded fields, and the font dialog's answers.
#include "console/PanelStringInfo.h"

#include <cstring>
#include <fstream>
#include <limits>

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <gtest/gtest.h>

#include "platform/core/Archive.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TestEnv.h"

using namespace helmora::test;

namespace {

// Serializes the item through an archive that writes into a vector. The tests that read a record
// build the archive over a span of bytes instead, and the same Serialize call then loads. The
// archive is closed before the vector is handed back.
std::vector<std::uint8_t> Record(CPanelStringInfo& item)
{
    std::vector<std::uint8_t> bytes;
    pf::Archive ar(&bytes);
    item.Serialize(ar);
    ar.Close();
    return bytes;
}

// Python's struct module reads the record as the layout says.
const char* kDecoder = R"(
import struct, sys
data = open(sys.argv[1], "rb").read()
assert len(data) == 108, len(data)
x, y, cx, cy, height, width, esc, orient, weight = struct.unpack_from("<9i", data, 0)
flags = struct.unpack_from("<8i", data, 36)
face = data[68:100]
color, spare = struct.unpack_from("<Ii", data, 100)
print(x, y, cx, cy, height, width, esc, orient, weight, *flags, color, spare)
print(face.rstrip(b"\0").decode("utf-8"), len(face), face[5:] == b"\0" * 27)
print(data[16:20].hex())
)";

} // namespace

TEST(PanelStringInfo, DefaultItemRecordReadByAnIndependentDecoder)
{
    CPanelStringInfo item;
    // The colour 0x00123456 is 1193046 in decimal, which is how the decoder prints it. Four
    // distinct positions and a negative spare value make a swapped or unsigned field show up in
    // the output.
    item.SetFont(DefaultPaneFont(), 0x00123456);
    item.m_x = 8;
    item.m_y = 4;
    item.m_cx = 30;
    item.m_cy = 17;
    item.m_spare = -7;
    const std::vector<std::uint8_t> bytes = Record(item);
    ASSERT_EQ(bytes.size(), CPanelStringInfo::kRecordSize);
    const auto path = TestDir() / "item.bin";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the Python process opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    const ProcessResult r = RunProcess({Python(), "-c", kDecoder, path.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The last of the eight flags is 49, or 0x31. "Arial" takes 5 of the 32 face bytes, which
    // leaves the 27 NULs the decoder checks. The hex line is the height -15 as a little-endian
    // 32-bit number, 0xFFFFFFF1.
    EXPECT_EQ(r.out, "8 4 30 17 -15 0 0 0 400 0 0 0 0 0 0 2 49 1193046 -7\n"
                     "Arial 32 True\n"
                     "f1ffffff\n");
}

TEST(PanelStringInfo, RecordReadsBackAndTakesOnlyTheLowByteOfTheByteFields)
{
    CPanelStringInfo item;
    pf::LogFont lf = DefaultPaneFont();
    lf.italic = 1;
    lf.weight = 700;
    lf.faceName = "Courier New";
    item.SetFont(lf, 0xFF);
    std::vector<std::uint8_t> bytes = Record(item);
    // The italic field's upper bytes set: only the low byte counts.
    bytes[36 + 1] = 0x7F;
    // With byte 36 still 1, the field now holds 0x80007F01, which is negative as a signed integer.
    // Anything but its low byte reaching italic would make the comparison with lf fail.
    bytes[36 + 3] = 0x80;
    CPanelStringInfo back;
    // The braces matter: with parentheses this line would parse as the declaration of a function
    // with a parameter named bytes.
    pf::Archive ar{std::span<const std::uint8_t>(bytes)};
    back.Serialize(ar);
    EXPECT_EQ(ar.RemainingBytes(), 0u);
    EXPECT_EQ(back.m_logFont, lf);
    EXPECT_EQ(back.m_color, 0xFFu);
    EXPECT_FALSE(back.m_font.IsNull());
    EXPECT_EQ(back.m_font.GetLogFont().faceName, "Courier New");
}

TEST(PanelStringInfo, DamagedRecordReadsIntoBoundedFields)
{
    CPanelStringInfo item;
    item.SetFont(DefaultPaneFont(), 0);
    std::vector<std::uint8_t> bytes = Record(item);
    // Overwrites one 32-bit field in little-endian order, so 0x7FFFFFFF is stored as FF FF FF 7F.
    auto put = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
    };
    put(0, 0x80000000u);         // x
    put(8, 0x7FFFFFFFu);         // cx
    put(16, 0x7FFFFFFFu);        // height 2^31 - 1
    put(20, 0x80000000u);        // width -2^31
    std::memset(bytes.data() + 68, 'A', 32); // a face of 32 bytes with no NUL
    CPanelStringInfo back;
    pf::Archive ar{std::span<const std::uint8_t>(bytes)};
    back.Serialize(ar);
    EXPECT_EQ(back.m_logFont.height, CPanelStringInfo::kMaxFontField);
    // The font fields are bounded on both sides of zero, because a negative height or width is
    // legal. A pixel position is different: x, damaged to -2^31, comes back as 0.
    EXPECT_EQ(back.m_logFont.width, -CPanelStringInfo::kMaxFontField);
    EXPECT_EQ(back.m_logFont.faceName, std::string(31, 'A'));
    EXPECT_EQ(back.m_x, 0);
    EXPECT_EQ(back.m_cx, CPanelStringInfo::kMaxPixels);
    EXPECT_FALSE(back.m_font.IsNull());
}

TEST(PanelStringInfo, FaceCutAtItsFirstNulAndNeverInsideACharacter)
{
    CPanelStringInfo item;
    item.SetFont(DefaultPaneFont(), 0);
    std::vector<std::uint8_t> bytes = Record(item);
    // "Arial\0junk": the junk after the NUL is not taken.
    std::memcpy(bytes.data() + 68, "Arial\0junk", 10);
    {
        CPanelStringInfo back;
        pf::Archive ar{std::span<const std::uint8_t>(bytes)};
        back.Serialize(ar);
        EXPECT_EQ(back.m_logFont.faceName, "Arial");
    }
    // 30 ASCII bytes and a two-byte character across the 31st and 32nd: it is dropped.
    std::memset(bytes.data() + 68, 'B', 30);
    // C3 A9 is one UTF-8 character. Keeping 31 bytes of the face would leave C3 alone at the end,
    // which is not valid UTF-8, so the text must stop at 30.
    bytes[68 + 30] = 0xC3;
    bytes[68 + 31] = 0xA9;
    CPanelStringInfo back;
    pf::Archive ar{std::span<const std::uint8_t>(bytes)};
    back.Serialize(ar);
    EXPECT_EQ(back.m_logFont.faceName, std::string(30, 'B'));
}

TEST(PanelStringInfo, ShortRecordChangesNothing)
{
    CPanelStringInfo item;
    item.SetFont(DefaultPaneFont(), 0x00FF00);
    CPanelStringInfo other;
    other.SetFont(DefaultPaneFont(), 0);
    std::vector<std::uint8_t> bytes = Record(other);
    // Sixty bytes end after six of the eight flags, so the positions and sizes are there but the
    // face and colour are not. The record's colour is 0 and the item's is 0x00FF00, so a colour
    // taken from it would be seen.
    bytes.resize(60);
    pf::Archive ar{std::span<const std::uint8_t>(bytes)};
    EXPECT_ANY_THROW(item.Serialize(ar));
    EXPECT_EQ(item.m_color, 0x00FF00u);
}

TEST(PanelStringInfo, EditFontOkSetsWidthZeroAndCancelChangesNothing)
{
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        CPanelStringInfo item;
        pf::LogFont lf = DefaultPaneFont();
        lf.width = 12;
        item.SetFont(lf, 0x0000FF);
        // The answer is queued before EditFont is called, since that call returns only once the
        // dialog has been answered. The timer fires while the dialog is open.
        QTimer::singleShot(50, [ok] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QDialog*>(w); d && d->objectName() == "FontDialog" && d->isVisible()) {
                    ok ? d->accept() : d->reject();
                    return;
                }
            ADD_FAILURE() << "no font dialog";
        });
        const bool answered = item.EditFont();
        EXPECT_EQ(answered, ok);
        EXPECT_EQ(item.m_color, 0x0000FFu);
        if (ok) {
            // The width of 12 set above is replaced by 0 on OK, while Cancel must leave the whole
            // font equal to lf, width included.
            EXPECT_EQ(item.m_logFont.width, 0);
            EXPECT_EQ(item.m_logFont.height, -15) << "15 pixels come back as 15 pixels";
            EXPECT_EQ(item.m_logFont.faceName, "Liberation Sans");
        } else {
            EXPECT_EQ(item.m_logFont, lf);
        }
    }
}
