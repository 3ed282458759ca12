// Fonts from LOGFONT-like descriptions, text extents (also off the GUI thread), text output.
#include "platform/gui/Font.h"

#include <random>
#include <thread>

#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>

#include <gtest/gtest.h>

#include "platform/gui/Dc.h"
#include "platform/gui/Palette.h"

namespace {

pf::LogFont Face(const char* face, std::int32_t height, std::int32_t weight = 0)
{
    pf::LogFont lf;
    lf.faceName = face;
    lf.height = height;
    lf.weight = weight;
    return lf;
}

// Pixels of the given colour: their bounding box (exclusive), or an empty rectangle.
pf::Rect InkBox(const QImage& img, pf::COLORREF ink)
{
    pf::Rect r{1 << 20, 1 << 20, -(1 << 20), -(1 << 20)};
    bool any = false;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (pf::FromQRgb(img.pixel(x, y)) == ink) {
                any = true;
                r.left = std::min(r.left, x);
                r.top = std::min(r.top, y);
                r.right = std::max(r.right, x + 1);
                r.bottom = std::max(r.bottom, y + 1);
            }
    return any ? r : pf::Rect{};
}

std::string RandomLatin1(std::mt19937& rng)
{
    std::string s;
    const int n = 1 + int(rng() % 30);
    for (int i = 0; i < n; ++i) {
        char32_t c;
        do
            c = char32_t(32 + rng() % 224);
        while (c >= 0x7F && c < 0xA0);
        if (c < 0x80) {
            s.push_back(char(c));
        } else {
            s.push_back(char(0xC0 | (c >> 6)));
            s.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return s;
}

} // namespace

TEST(Font, FacesAreSubstitutedWithLinuxFamilies)
{
    struct Case {
        const char* face;
        std::uint8_t pitchAndFamily;
        const char* family;
    };
    const Case cases[] = {
        {"Arial", 0, "Liberation Sans"},
        {"arial", 0, "Liberation Sans"},
        {"MS Sans Serif", 0, "Liberation Sans"},
        {"Courier New", 0, "Liberation Mono"},
        {"Times New Roman", 0, "Liberation Serif"},
        {"", 0, "Liberation Sans"},
        {"", pf::LogFont::kFamilyRoman, "Liberation Serif"},
        {"", pf::LogFont::kFamilyModern | pf::LogFont::kFixedPitch, "Liberation Mono"},
        {"DejaVu Sans", 0, "DejaVu Sans"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        EXPECT_EQ(pf::SubstituteFace(c.face, c.pitchAndFamily), c.family);
        pf::LogFont lf = Face(c.face, 14);
        lf.pitchAndFamily = c.pitchAndFamily;
        EXPECT_EQ(QFontInfo(pf::Font::Create(lf).QtFont()).family().toStdString(), c.family);
    }
}

TEST(Font, HeightsFollowTheCellAndCharacterRules)
{
    for (std::int32_t h : {8, 12, 14, 20, 33, 60}) {
        SCOPED_TRACE(h);
        // Positive: the largest font whose cell (ascent + descent) fits the height.
        const pf::Font cell = pf::Font::Create(Face("Arial", h));
        EXPECT_LE(cell.Metrics().height, h);
        QFont bigger = cell.QtFont();
        bigger.setPixelSize(cell.QtFont().pixelSize() + 1);
        EXPECT_GT(QFontMetrics(bigger).height(), h);
        EXPECT_EQ(cell.Metrics().height, cell.Metrics().ascent + cell.Metrics().descent);
        // Negative: the character (em) height.
        const pf::Font em = pf::Font::Create(Face("Arial", -h));
        EXPECT_EQ(em.QtFont().pixelSize(), h);
        EXPECT_EQ(em.Metrics().internalLeading, em.Metrics().height - h);
        EXPECT_GE(em.Metrics().height, h);
    }
    EXPECT_GT(pf::Font::Create(Face("Arial", 0)).Metrics().height, 0);
}

TEST(Font, WeightStyleAndDescriptionAreKept)
{
    pf::LogFont lf = Face("Arial", 12, 900);
    lf.italic = 1;
    lf.underline = 1;
    lf.charSet = pf::LogFont::kAnsiCharset;
    lf.quality = pf::LogFont::kDraftQuality;
    lf.pitchAndFamily = pf::LogFont::kVariablePitch | pf::LogFont::kFamilySwiss;
    const pf::Font f = pf::Font::Create(lf);
    EXPECT_EQ(f.GetLogFont(), lf);
    EXPECT_EQ(f.QtFont().weight(), QFont::Black);
    EXPECT_TRUE(f.QtFont().italic());
    EXPECT_TRUE(f.QtFont().underline());
    EXPECT_EQ(f.Metrics().weight, 900);
    EXPECT_EQ(pf::Font::Create(Face("Arial", 14, 700)).QtFont().weight(), QFont::Bold);
    EXPECT_EQ(pf::Font::Create(Face("Arial", 14, 0)).QtFont().weight(), QFont::Normal);

    // The width field narrows or widens the characters.
    pf::LogFont narrow = Face("Arial", 20);
    const pf::Font natural = pf::Font::Create(narrow);
    narrow.width = natural.Metrics().aveCharWidth / 2;
    EXPECT_LT(pf::Font::Create(narrow).TextExtent("MMMMMMMMMM").cx, natural.TextExtent("MMMMMMMMMM").cx * 3 / 4);
}

TEST(Font, TextExtentsEqualQtMeasurements)
{
    std::mt19937 rng(11);
    for (const char* face : {"Arial", "Courier New", "Times New Roman"})
        for (std::int32_t h : {-9, 12, 14, -17, 24})
            for (std::int32_t w : {400, 700}) {
                const pf::Font f = pf::Font::Create(Face(face, h, w));
                const QFontMetrics fm(f.QtFont());
                for (int k = 0; k < 20; ++k) {
                    const std::string s = k == 0 ? "888.888 MM - 888 M" : RandomLatin1(rng);
                    SCOPED_TRACE(face + std::string(" ") + s);
                    const pf::Size ext = f.TextExtent(s);
                    EXPECT_EQ(ext.cx, fm.horizontalAdvance(QString::fromStdString(s)));
                    EXPECT_EQ(ext.cy, fm.height());
                }
            }
    EXPECT_EQ(pf::Font::Create(Face("Arial", 12)).TextExtent("").cx, 0);
}

TEST(Font, WorkerThreadsMeasureAsTheGuiThreadDoes)
{
    const pf::Font f = pf::Font::Create(Face("Arial", 12, 900));
    const std::string latin = "MOB 12 - Fjord \xC3\xA6\xC3\xB8\xC3\xA5";   // Latin-1 only
    const std::string greek = "\xCE\xA9\xCE\xB1\xCE\xB2\xCE\xB3 sea";    // past U+00FF
    const std::string greek2 = "\xCE\xB4\xCE\xB5 bay";
    f.Prime(greek); // the GUI thread measures what it will need
    pf::Size onWorker[3];
    std::thread worker([&] {
        onWorker[0] = f.TextExtent(latin);
        onWorker[1] = f.TextExtent(greek);
        onWorker[2] = f.TextExtent(greek2); // never measured: counted at the widest advance
    });
    worker.join();
    const QFontMetrics fm(f.QtFont());
    EXPECT_EQ(onWorker[0], f.TextExtent(latin));
    EXPECT_EQ(onWorker[0].cx, fm.horizontalAdvance(QString::fromStdString(latin)));
    EXPECT_EQ(onWorker[1].cx, fm.horizontalAdvance(QString::fromStdString(greek)));
    EXPECT_GE(onWorker[2].cx, fm.horizontalAdvance(QString::fromStdString(greek2)));
    // Back on the GUI thread the characters get measured and the extent is exact.
    EXPECT_EQ(f.TextExtent(greek2).cx, fm.horizontalAdvance(QString::fromStdString(greek2)));
}

TEST(Font, TextOutPlacesTextFromItsTopLeftCorner)
{
    const pf::Font f = pf::Font::Create(Face("Arial", 14, 700));
    const std::string text = "Mark 007";
    const pf::Size ext = f.TextExtent(text);
    struct Case {
        const char* name;
        std::uint32_t align;
        pf::Point cell; // where the text cell's top-left must be for reference point (50, 30)
    };
    const Case cases[] = {
        {"top left", pf::TextAlign::kLeft | pf::TextAlign::kTop, {50, 30}},
        {"right", pf::TextAlign::kRight | pf::TextAlign::kTop, {50 - ext.cx, 30}},
        {"centre", pf::TextAlign::kCenter | pf::TextAlign::kTop, {50 - ext.cx / 2, 30}},
        {"bottom", pf::TextAlign::kLeft | pf::TextAlign::kBottom, {50, 30 - ext.cy}},
        {"baseline", pf::TextAlign::kLeft | pf::TextAlign::kBaseline, {50, 30 - f.Metrics().ascent}},
    };
    const pf::COLORREF bg = pf::RGB(10, 20, 30), back = pf::RGB(255, 255, 0), ink = pf::RGB(0, 0, 255);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage img(160, 80, QImage::Format_RGB32);
        img.fill(pf::ToQRgb(bg));
        {
            pf::Dc dc(img);
            dc.Select(f);
            dc.SetTextAlign(c.align);
            dc.SetBkColor(back);
            dc.SetTextColor(ink);
            dc.TextOut(50, 30, text);
        }
        const pf::Rect cellRect{c.cell.x, c.cell.y, c.cell.x + ext.cx, c.cell.y + ext.cy};
        // The opaque background covers exactly the text's cell ...
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const pf::COLORREF px = pf::FromQRgb(img.pixel(x, y));
                if (cellRect.PtInRect({x, y}))
                    ASSERT_TRUE(px == back || px == ink) << x << "," << y;
                else
                    ASSERT_EQ(px, bg) << x << "," << y;
            }
        // ... and the glyphs, drawn without smoothing in the text colour, lie inside it.
        const pf::Rect inkBox = InkBox(img, ink);
        ASSERT_FALSE(inkBox.IsRectEmpty());
        EXPECT_GE(inkBox.top, cellRect.top);
        EXPECT_LE(inkBox.bottom, cellRect.bottom);
        EXPECT_GE(inkBox.left, cellRect.left);
        EXPECT_LE(inkBox.right, cellRect.right + 1);
    }

    // Transparent: the background stays.
    QImage img(160, 80, QImage::Format_RGB32);
    img.fill(pf::ToQRgb(bg));
    {
        pf::Dc dc(img);
        dc.Select(f);
        dc.SetBkMode(pf::BkMode::Transparent);
        dc.SetTextColor(ink);
        dc.TextOut(50, 30, text);
    }
    EXPECT_TRUE(InkBox(img, back).IsRectEmpty());
    EXPECT_FALSE(InkBox(img, ink).IsRectEmpty());
}

TEST(Font, EscapementTurnsTextCounterClockwise)
{
    pf::LogFont lf = Face("Arial", 14);
    lf.escapement = 2700; // reads downward
    const pf::Font f = pf::Font::Create(lf);
    const pf::Size ext = f.TextExtent("12 30 W");
    QImage img(100, 120, QImage::Format_RGB32);
    img.fill(qRgb(255, 255, 255));
    {
        pf::Dc dc(img);
        dc.Select(f);
        dc.SetBkMode(pf::BkMode::Transparent);
        dc.TextOut(50, 10, "12 30 W");
    }
    const pf::Rect ink = InkBox(img, 0x000000);
    ASSERT_FALSE(ink.IsRectEmpty());
    EXPECT_GT(ink.Height(), ink.Width());
    EXPECT_GE(ink.left, 50 - ext.cy - 1);
    EXPECT_LE(ink.right, 51);
    EXPECT_GE(ink.top, 10);
    EXPECT_LE(ink.bottom, 10 + ext.cx + 1);
}

TEST(Font, DrawTextMeasuresAndBreaksLines)
{
    const pf::Font f = pf::Font::Create(Face("Arial", 12, 900));
    QImage img(200, 100, QImage::Format_RGB32);
    img.fill(qRgb(255, 255, 255));
    pf::Dc dc(img);
    dc.Select(f);
    const std::int32_t h = f.Metrics().height;

    struct Case {
        const char* name;
        const char* text;
        std::uint32_t format;
        std::int32_t width; // expected width, -1: the widest of the lines given
        std::int32_t height;
    };
    const std::int32_t wLong = f.TextExtent("a longer second line").cx;
    const Case cases[] = {
        {"one line", "Depth 5 m", 0, f.TextExtent("Depth 5 m").cx, h},
        {"three lines", "Depth\r\na longer second line\nx", 0, wLong, 3 * h},
        {"single line ignores breaks", "ab\ncd", pf::TextFormat::kSingleLine, f.TextExtent("abcd").cx, h},
        {"prefix", "Save && Exit", 0, f.TextExtent("Save & Exit").cx, h},
        {"no prefix", "Save && Exit", pf::TextFormat::kNoPrefix, f.TextExtent("Save && Exit").cx, h},
        {"empty", "", 0, 0, h},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pf::Rect r{10, 20, 10, 20};
        const std::int32_t ret = dc.DrawText(c.text, r, c.format | pf::TextFormat::kCalcRect);
        EXPECT_EQ(ret, c.height);
        EXPECT_EQ(r, (pf::Rect{10, 20, 10 + c.width, 20 + c.height}));
    }

    // Word breaking keeps every line within the width (a single long word excepted).
    pf::Rect r{0, 0, 60, 0};
    dc.DrawText("Anchorage for the night with good holding", r, pf::TextFormat::kWordBreak | pf::TextFormat::kCalcRect);
    EXPECT_GT(r.Height(), 2 * h);
    EXPECT_LE(r.Width(), 60);

    // Drawn text stays inside its rectangle.
    pf::Rect box{5, 5, 40, 5 + h};
    dc.SetTextColor(0x0000FF);
    dc.DrawText("clipped at the rectangle edge", box, 0);
    const pf::Rect ink = InkBox(img, 0x0000FF);
    ASSERT_FALSE(ink.IsRectEmpty());
    EXPECT_GE(ink.left, box.left);
    EXPECT_GE(ink.top, box.top);
    EXPECT_LE(ink.right, box.right);
    EXPECT_LE(ink.bottom, box.bottom);
    dc.Select(pf::Font{});
    EXPECT_EQ(dc.GetFont(), pf::StockFont());
}

TEST(Font, LogFontFromAQtFontDescribesTheSameFont)
{
    QFont chosen("Liberation Mono");
    chosen.setPixelSize(15);
    chosen.setWeight(QFont::Bold);
    chosen.setItalic(true);
    const pf::LogFont lf = pf::LogFontFromQFont(chosen);
    EXPECT_EQ(lf.height, -15);
    EXPECT_EQ(lf.weight, 700);
    EXPECT_EQ(lf.italic, 1);
    EXPECT_EQ(lf.faceName, "Liberation Mono");
    const pf::Font made = pf::Font::Create(lf);
    EXPECT_EQ(made.QtFont().pixelSize(), 15);
    EXPECT_EQ(QFontInfo(made.QtFont()).family(), "Liberation Mono");
    EXPECT_TRUE(made.QtFont().italic());

    QFont points("Liberation Sans", 12); // 12 points at 96 pixels per inch
    EXPECT_EQ(pf::LogFontFromQFont(points).height, -16);

    // A face name longer than the record holds is cut between characters.
    QFont longName(QString::fromUtf8("Caf\xC3\xA9 Caf\xC3\xA9 Caf\xC3\xA9 Caf\xC3\xA9 Caf\xC3\xA9 Caf\xC3\xA9"));
    const std::string face = pf::LogFontFromQFont(longName).faceName;
    EXPECT_LE(face.size(), pf::LogFont::kFaceNameMax);
    EXPECT_EQ(QString::fromStdString(face).toStdString(), face);
    EXPECT_NE(static_cast<unsigned char>(face.back()) & 0xC0, 0x80u);
}

TEST(Font, WorkerThreadsLayOutTextAsDrawTextMeasures)
{
    const pf::Font f = pf::Font::Create(Face("Arial", 12, 900));
    const std::string text = "Anchorage\r\nGood holding in sand & mud, 5 m\n\tsheltered from W";
    const pf::Rect at{40, 60, 140, 60};
    QImage img(10, 10, QImage::Format_RGB32);
    pf::Dc dc(img);
    dc.Select(f);
    for (std::uint32_t format : {0u, pf::TextFormat::kWordBreak, pf::TextFormat::kExpandTabs | pf::TextFormat::kNoPrefix,
                                 pf::TextFormat::kSingleLine}) {
        SCOPED_TRACE(format);
        pf::Rect onGui = at;
        dc.DrawText(text, onGui, format | pf::TextFormat::kCalcRect);
        pf::Rect onWorker;
        std::thread([&] { onWorker = pf::CalcTextRect(f, text, at, format); }).join();
        EXPECT_EQ(onWorker, onGui);
    }
}

TEST(Font, NegativeWidthCountsByItsMagnitude)
{
    pf::LogFont lf;
    lf.faceName = "Arial";
    lf.height = -15;
    lf.width = 8;
    const pf::Font positive = pf::Font::Create(lf);
    lf.width = -8;
    const pf::Font negative = pf::Font::Create(lf);
    EXPECT_NE(positive.QtFont().stretch(), QFont::AnyStretch);
    EXPECT_NE(positive.QtFont().stretch(), 100);
    EXPECT_EQ(negative.QtFont().stretch(), positive.QtFont().stretch());
    EXPECT_EQ(negative.TextExtent("12.3 kts"), positive.TextExtent("12.3 kts"));
    // The measuring font is the drawing font without its table.
    EXPECT_EQ(pf::MakeQFont(lf), negative.QtFont());
    EXPECT_EQ(QFontMetrics(pf::MakeQFont(lf)).horizontalAdvance("12.3 kts"), negative.TextExtent("12.3 kts").cx);
}

TEST(Font, ArialResolvesToLiberationSans)
{
    pf::LogFont lf;
    lf.faceName = "Arial";
    lf.height = -15;
    lf.pitchAndFamily = 0x31;
    EXPECT_EQ(QFontInfo(pf::MakeQFont(lf)).family(), "Liberation Sans");
    EXPECT_EQ(QFontInfo(pf::Font::Create(lf).QtFont()).pixelSize(), 15);
}
