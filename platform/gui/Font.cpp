#include "platform/gui/Font.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include <QCoreApplication>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QString>
#include <QThread>

#include "platform/gui/GlyphAdvances.h"

namespace pf {

struct Font::Data {
    LogFont logFont;
    QFont qfont;
    TextMetrics metrics;
    mutable GlyphAdvances advances; // grows (under its own lock) as characters are measured

    Data(const LogFont& lf, const QFont& f, const TextMetrics& m, const GlyphAdvances::Table& t,
         std::int32_t fallback)
        : logFont(lf), qfont(f), metrics(m), advances(t, fallback)
    {
    }
};

namespace {

// Height of a font whose height field is 0.
constexpr std::int32_t kDefaultCellHeight = 16;

std::string Lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// At most kFaceNameMax bytes, never cutting a UTF-8 sequence.
std::string ShortFace(std::string face)
{
    if (face.size() <= LogFont::kFaceNameMax)
        return face;
    std::size_t n = LogFont::kFaceNameMax;
    while (n > 0 && (static_cast<unsigned char>(face[n]) & 0xC0) == 0x80)
        --n;
    face.resize(n);
    return face;
}

bool OnGuiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

std::int32_t Advance64(const QFontMetricsF& fm, char32_t c)
{
    const QString s = QString::fromUcs4(&c, 1);
    return std::int32_t(std::lround(fm.horizontalAdvance(s) * 64.0));
}

} // namespace

std::string SubstituteFace(std::string_view faceName, std::uint8_t pitchAndFamily)
{
    struct Row {
        const char* face; // lower case
        const char* family;
    };
    static constexpr Row kFaces[] = {
        {"arial", "Liberation Sans"},
        {"helvetica", "Liberation Sans"},
        {"ms sans serif", "Liberation Sans"},
        {"ms shell dlg", "Liberation Sans"},
        {"ms shell dlg 2", "Liberation Sans"},
        {"microsoft sans serif", "Liberation Sans"},
        {"tahoma", "Liberation Sans"},
        {"verdana", "Liberation Sans"},
        {"system", "Liberation Sans"},
        {"courier new", "Liberation Mono"},
        {"courier", "Liberation Mono"},
        {"fixedsys", "Liberation Mono"},
        {"terminal", "Liberation Mono"},
        {"lucida console", "Liberation Mono"},
        {"times new roman", "Liberation Serif"},
        {"times", "Liberation Serif"},
        {"ms serif", "Liberation Serif"},
    };
    const std::string key = Lower(faceName);
    if (!key.empty()) {
        for (const Row& r : kFaces)
            if (key == r.face)
                return r.family;
        return std::string(faceName);
    }
    switch (pitchAndFamily & 0xF0) {
    case LogFont::kFamilyRoman:
        return "Liberation Serif";
    case LogFont::kFamilyModern:
        return "Liberation Mono";
    default:
        return (pitchAndFamily & 0x03) == LogFont::kFixedPitch ? "Liberation Mono" : "Liberation Sans";
    }
}

LogFont LogFontFromQFont(const QFont& font)
{
    LogFont lf;
    const int px = font.pixelSize() > 0 ? font.pixelSize() : int(std::lround(font.pointSizeF() * 96.0 / 72.0));
    lf.height = -std::max(1, px);
    lf.weight = font.weight();
    lf.italic = font.italic() ? 1 : 0;
    lf.underline = font.underline() ? 1 : 0;
    lf.strikeOut = font.strikeOut() ? 1 : 0;
    lf.quality = font.styleStrategy() & QFont::PreferAntialias ? LogFont::kAntialiasedQuality : LogFont::kDefaultQuality;
    lf.pitchAndFamily = font.fixedPitch() ? LogFont::kFixedPitch : LogFont::kVariablePitch;
    lf.faceName = ShortFace(font.family().toStdString());
    return lf;
}

// The Qt font of a description, and its pixel (em) size.
static QFont MakeQFontAt(const LogFont& lf, std::int32_t& px)
{
    QFont f(QString::fromStdString(SubstituteFace(lf.faceName, lf.pitchAndFamily)));
    const bool smooth = lf.quality == LogFont::kAntialiasedQuality || lf.quality == LogFont::kClearTypeQuality;
    f.setStyleStrategy(QFont::StyleStrategy(QFont::PreferNoShaping | QFont::PreferMatch |
                                            (smooth ? QFont::PreferAntialias : QFont::NoAntialias)));
    f.setKerning(false);
    f.setWeight(QFont::Weight(lf.weight <= 0 ? LogFont::kNormalWeight : std::clamp(lf.weight, 1, 1000)));
    f.setItalic(lf.italic != 0);
    f.setUnderline(lf.underline != 0);
    f.setStrikeOut(lf.strikeOut != 0);

    // A positive height is the cell height: take the largest pixel (em) size whose line
    // height does not exceed it. Start from the size the face's proportions suggest.
    const std::int32_t cell = lf.height == 0 ? kDefaultCellHeight : lf.height;
    px = 1;
    if (cell < 0) {
        px = std::int32_t(std::min<std::int64_t>(-std::int64_t(cell), 1 << 20));
        f.setPixelSize(px);
    } else {
        auto heightAt = [&f](std::int32_t size) {
            f.setPixelSize(size);
            return QFontMetrics(f).height();
        };
        const int h0 = heightAt(std::max(1, cell));
        px = std::max(1, h0 > 0 ? int(std::lround(double(cell) * cell / h0)) : cell);
        while (px > 1 && heightAt(px) > cell)
            --px;
        while (heightAt(px + 1) <= cell)
            ++px;
        f.setPixelSize(px);
    }

    // The width counts by its magnitude (fitting steps it through negative values).
    if (lf.width != 0) {
        const double width = std::fabs(double(lf.width));
        const int natural = QFontMetrics(f).averageCharWidth();
        if (natural > 0)
            f.setStretch(std::clamp(int(std::lround(100.0 * width / natural)), 1, 4000));
    }
    return f;
}


QFont MakeQFont(const LogFont& lf)
{
    std::int32_t px = 1;
    return MakeQFontAt(lf, px);
}

Font Font::Create(const LogFont& lf)
{
    std::int32_t px = 1;
    const QFont f = MakeQFontAt(lf, px);
    const QFontMetrics fm(f);
    TextMetrics m;
    m.height = fm.height();
    m.ascent = fm.ascent();
    m.descent = fm.descent();
    m.internalLeading = std::max(0, m.height - px);
    m.aveCharWidth = fm.averageCharWidth();
    m.maxCharWidth = fm.maxWidth();
    m.weight = lf.weight <= 0 ? LogFont::kNormalWeight : lf.weight;

    const QFontMetricsF fmf(f);
    GlyphAdvances::Table table{};
    std::int32_t widest = m.maxCharWidth * 64;
    for (char32_t c = 0; c < table.size(); ++c) {
        table[c] = Advance64(fmf, c);
        widest = std::max(widest, table[c]);
    }

    LogFont kept = lf;
    kept.faceName = ShortFace(kept.faceName);
    Font font;
    font.m_d = std::make_shared<const Data>(kept, f, m, table, widest);
    return font;
}

const LogFont& Font::GetLogFont() const
{
    static const LogFont kNone;
    return m_d ? m_d->logFont : kNone;
}

const QFont& Font::QtFont() const
{
    static const QFont kNone;
    return m_d ? m_d->qfont : kNone;
}

const TextMetrics& Font::Metrics() const
{
    static const TextMetrics kNone;
    return m_d ? m_d->metrics : kNone;
}

double Font::AngleDegrees() const
{
    return m_d ? m_d->logFont.escapement / 10.0 : 0.0;
}

Size Font::TextExtent(std::string_view utf8) const
{
    if (!m_d)
        return {};
    const std::u32string text = GlyphAdvances::DecodeUtf8(utf8);
    if (OnGuiThread())
        Prime(utf8);
    return {m_d->advances.Width(text), m_d->metrics.height};
}

std::int32_t Font::TextWidth(std::u32string_view text) const
{
    return m_d ? m_d->advances.Width(text) : 0;
}

void Font::Prime(std::string_view utf8) const
{
    if (!m_d || !OnGuiThread())
        return;
    std::u32string missing;
    for (char32_t c : GlyphAdvances::DecodeUtf8(utf8))
        if (!m_d->advances.Find(c))
            missing.push_back(c);
    if (missing.empty())
        return;
    const QFontMetricsF fm(m_d->qfont);
    for (char32_t c : missing)
        m_d->advances.Insert(c, Advance64(fm, c));
}

} // namespace pf
