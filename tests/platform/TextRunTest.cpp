// Labels drawn through their runs against the same labels drawn by the plain text code:
// the same pixels, on a background of noise, for the program's label fonts and others,
// every alignment and background mode, day and night colours, labels crossing the clip.
#include "platform/gui/TextRun.h"

#include <random>
#include <string>
#include <vector>

#include <QImage>

#include <gtest/gtest.h>

#include "platform/gui/Dc.h"
#include "platform/gui/Palette.h"
#include "tests/support/NoiseImage.h"

namespace {

using testsupport::Noise;

// The fonts of the object layers: the names' (12, heavy, Arial, draft) and the legs' (14,
// bold, the default face); and two others the run must leave to the plain code or handle.
pf::Font NameFont()
{
    pf::LogFont lf;
    lf.height = 12;
    lf.weight = pf::LogFont::kHeavyWeight;
    lf.quality = pf::LogFont::kDraftQuality;
    lf.pitchAndFamily = pf::LogFont::kVariablePitch | pf::LogFont::kFamilySwiss;
    lf.faceName = "Arial";
    return pf::Font::Create(lf);
}

pf::Font LabelFont()
{
    pf::LogFont lf;
    lf.height = 14;
    lf.weight = pf::LogFont::kBoldWeight;
    return pf::Font::Create(lf);
}

pf::Font SmoothFont()
{
    pf::LogFont lf;
    lf.height = -20;
    lf.quality = pf::LogFont::kAntialiasedQuality;
    lf.faceName = "Times New Roman";
    lf.italic = 1;
    return pf::Font::Create(lf);
}

pf::Font TurnedFont()
{
    pf::LogFont lf;
    lf.height = 16;
    lf.escapement = 900;
    return pf::Font::Create(lf);
}

struct Colours {
    pf::COLORREF text, background;
};
constexpr Colours kDay{0x000000, 0xFFFFFF};
constexpr Colours kNight{0xFF0000, 0x808080};

struct Label {
    const char* text;
    std::uint32_t align;
    pf::BkMode mode;
};

const Label kLabels[] = {
    {"Mark 12", pf::TextAlign::kLeft | pf::TextAlign::kTop, pf::BkMode::Opaque},
    {"1.234 NM - 045 M", pf::TextAlign::kLeft | pf::TextAlign::kTop, pf::BkMode::Opaque},
    {"Jetty & Quay", pf::TextAlign::kCenter | pf::TextAlign::kBaseline, pf::BkMode::Transparent},
    {"Pointe-\xC3\xA0-Pitre \xC3\x85lesund \xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1", pf::TextAlign::kRight | pf::TextAlign::kBottom,
     pf::BkMode::Opaque},
    {"jjj gyq (|)", pf::TextAlign::kLeft | pf::TextAlign::kBaseline, pf::BkMode::Opaque},
    {"", pf::TextAlign::kLeft | pf::TextAlign::kTop, pf::BkMode::Opaque},
    {"\xE6\xB8\xAF\xE5\x8F\xA3 harbour", pf::TextAlign::kLeft | pf::TextAlign::kTop, pf::BkMode::Opaque},
};

// Draws the label at each place (inside, and across every edge of the clip) with the
// plain code and through one run each, and compares the images.
void ExpectSamePixels(const pf::Font& font, const Label& label, Colours colours, bool expectExact)
{
    const pf::Rect clip{20, 15, 180, 95};
    const pf::Point places[] = {{60, 50}, {8, 40}, {170, 60}, {90, 8}, {100, 90}, {15, 12}};
    for (const pf::Point at : places) {
        QImage plain = Noise(200, 110, 7);
        QImage cached = plain;
        pf::TextRun run;
        for (QImage* img : {&plain, &cached}) {
            pf::Dc dc(*img);
            dc.SetClipRect(clip);
            dc.Select(font);
            dc.SetTextAlign(label.align);
            dc.SetBkMode(label.mode);
            dc.SetTextColor(colours.text);
            dc.SetBkColor(colours.background);
            if (img == &plain)
                dc.TextOut(at.x, at.y, label.text);
            else
                dc.TextOut(at.x, at.y, label.text, run);
        }
        EXPECT_TRUE(plain == cached) << "'" << label.text << "' at " << at.x << "," << at.y;
        if (expectExact) {
            EXPECT_TRUE(run.IsExact()) << "'" << label.text << "'";
        }
    }
}

TEST(TextRun, TextOutThroughARunSetsThePixelsOfThePlainCode)
{
    for (const pf::Font& font : {NameFont(), LabelFont()})
        for (const Label& label : kLabels)
            for (Colours colours : {kDay, kNight})
                ExpectSamePixels(font, label, colours, std::string(label.text).find("\xE6") == std::string::npos);
}

TEST(TextRun, SmoothOrTurnedTextIsLeftToThePlainCode)
{
    for (const Label& label : kLabels) {
        ExpectSamePixels(SmoothFont(), label, kDay, false);
        ExpectSamePixels(TurnedFont(), label, kNight, false);
    }
    // Antialiased glyphs cannot be kept as shapes: such a run holds no spans.
    QImage img = Noise(100, 40, 1);
    pf::Dc dc(img);
    dc.Select(SmoothFont());
    pf::TextRun run;
    dc.TextOut(10, 10, "Smooth", run);
    EXPECT_FALSE(run.IsExact());
}

TEST(TextRun, DrawTextThroughARunSetsThePixelsOfThePlainCode)
{
    struct Case {
        const char* text;
        std::uint32_t format;
        pf::Rect rect;
    };
    const Case cases[] = {
        {"Anchorage\r\nGood holding, sand\rDepth 4 m\nLast line", pf::TextFormat::kLeft | pf::TextFormat::kNoPrefix, {30, 20, 130, 80}},
        {"Clipped text that runs past its box", pf::TextFormat::kLeft | pf::TextFormat::kNoPrefix, {40, 30, 90, 42}},
        {"Centre &line\nand another", pf::TextFormat::kCenter, {25, 25, 160, 70}},
        {"Right\tafter a tab", pf::TextFormat::kRight | pf::TextFormat::kExpandTabs | pf::TextFormat::kNoClip, {30, 40, 100, 60}},
        {"Words that wrap inside a narrow box", pf::TextFormat::kWordBreak | pf::TextFormat::kNoClip, {60, 20, 120, 100}},
        {"One line, centred vertically", pf::TextFormat::kSingleLine | pf::TextFormat::kVCenter, {10, 50, 190, 80}},
        // A description taller and wider than the picture (its scratch is let go after).
        {"Many lines\nMany lines\nMany lines\nMany lines\nMany lines\nMany lines\nMany lines\nMany lines\n"
         "Many lines\nMany lines\nMany lines\nMany lines\nMany lines\nMany lines\nMany lines\nMany lines\n"
         "Many lines\nMany lines\nMany lines\nMany lines\nMany lines\nMany lines\nMany lines\nMany lines\n"
         "Many lines\nMany lines\nMany lines\nMany lines\nMany lines\nMany lines\nMany lines\nMany lines\n"
         "Many lines\nMany lines\nMany lines\nMany lines\nMany lines\nMany lines\nMany lines\nthe last",
         pf::TextFormat::kLeft | pf::TextFormat::kNoPrefix, {30, 20, 700, 620}},
    };
    for (const Case& c : cases)
        for (pf::BkMode mode : {pf::BkMode::Opaque, pf::BkMode::Transparent})
            for (Colours colours : {kDay, kNight}) {
                QImage plain = Noise(200, 110, 3);
                QImage cached = plain;
                pf::TextRun run;
                int heights[2] = {0, 0};
                for (QImage* img : {&plain, &cached}) {
                    pf::Dc dc(*img);
                    dc.SetClipRect({20, 15, 180, 95});
                    dc.Select(NameFont());
                    dc.SetBkMode(mode);
                    dc.SetTextColor(colours.text);
                    dc.SetBkColor(colours.background);
                    pf::Rect r = c.rect;
                    heights[img == &cached] = img == &plain ? dc.DrawText(c.text, r, c.format)
                                                            : dc.DrawText(c.text, r, c.format, run);
                }
                EXPECT_TRUE(plain == cached) << c.text;
                EXPECT_EQ(heights[0], heights[1]) << c.text;
                EXPECT_TRUE(run.IsExact()) << c.text;
            }
}

// A run is made again when what it was made for changes, and only then.
TEST(TextRun, ARunIsMadeAgainWhenItsTextFontOrModeChangesNotItsColours)
{
    QImage img = Noise(200, 60, 5);
    pf::Dc dc(img);
    dc.Select(NameFont());
    pf::TextRun run;
    dc.TextOut(10, 10, "Mark 1", run);
    EXPECT_EQ(run.Builds(), 1);
    dc.TextOut(50, 30, "Mark 1", run); // moved: the same layout
    dc.SetTextColor(0x0000FF);
    dc.SetBkColor(0x808080);
    dc.TextOut(50, 30, "Mark 1", run); // other colours: the same layout
    EXPECT_EQ(run.Builds(), 1);
    dc.TextOut(50, 30, "Mark 2", run); // renamed
    EXPECT_EQ(run.Builds(), 2);
    EXPECT_EQ(run.Text(), "Mark 2");
    dc.Select(LabelFont());
    dc.TextOut(50, 30, "Mark 2", run); // another font
    EXPECT_EQ(run.Builds(), 3);
    dc.SetBkMode(pf::BkMode::Transparent);
    dc.TextOut(50, 30, "Mark 2", run); // another background mode
    EXPECT_EQ(run.Builds(), 4);
    run.Clear();
    EXPECT_TRUE(run.IsEmpty());
    EXPECT_TRUE(run.Text().empty());
}

} // namespace
