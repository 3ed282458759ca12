/*
 * Keeps one text with the reference it is measured by, its font and colour, and moves all but the
 * text to and from a fixed-size record. The font exists twice, as a description and as an object
 * built from it, so code that writes the description directly must call RecreateFont afterwards.
 * Lengths and capacities count characters, not bytes. The item does not measure itself: its owner
 * measures the widest text and stores the extent here.
 */
#include "console/PanelStringInfo.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/core/Archive.h"
#include "platform/widgets/CommonDialogs.h"

namespace {

std::int32_t Bounded(std::int32_t v, std::int32_t lo, std::int32_t hi)
{
    return std::clamp(v, lo, hi);
}

// Counts each byte that is not a UTF-8 continuation byte (10xxxxxx), so a two-byte letter counts
// as one character.
int Characters(std::string_view utf8)
{
    int n = 0;
    for (const char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++n;
    return n;
}

// The face name of a record: up to its first NUL and at most 31 bytes, never ending in a
// cut UTF-8 sequence.
std::string FaceFromRecord(const std::array<std::uint8_t, 32>& raw)
{
    std::size_t n = 0;
    while (n < pf::LogFont::kFaceNameMax && raw[n] != 0)
        ++n;
    std::string face(reinterpret_cast<const char*>(raw.data()), n);
    std::size_t keep = face.size();
    // Back off an incomplete trailing sequence.
    std::size_t lead = keep;
    while (lead > 0 && (static_cast<unsigned char>(face[lead - 1]) & 0xC0) == 0x80)
        --lead;
    if (lead > 0) {
        const auto c = static_cast<unsigned char>(face[lead - 1]);
        // The lead byte tells how long its sequence must be. If 31 bytes end in E2 82, the lead is
        // at index 29 and needs 3 bytes but has 2, so the name is cut to 29 bytes.
        const std::size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (keep - (lead - 1) < need)
            keep = lead - 1;
    }
    face.resize(keep);
    return face;
}

} // namespace

pf::LogFont DefaultPaneFont()
{
    pf::LogFont lf;
    lf.faceName = "Arial";
    lf.height = -15;
    lf.weight = pf::LogFont::kNormalWeight;
    lf.quality = pf::LogFont::kProofQuality;
    lf.pitchAndFamily = 0x31;
    return lf;
}

void CPanelStringInfo::Reset(std::string_view text, int capacity)
{
    m_text.assign(text);
    m_widest = m_text;
    m_length = Characters(text);
    // A capacity below the text's length is raised to it, so a label reset with 0 gets exactly its
    // own length.
    m_capacity = std::max(capacity, m_length);
}

void CPanelStringInfo::SetText(std::string_view text, bool wider)
{
    m_text.assign(text);
    m_length = Characters(text);
    // With no reference text yet, the new one is taken even if it is not called wider.
    if (wider || m_widest.empty())
        m_widest = m_text;
}

void CPanelStringInfo::SetFont(const pf::LogFont& logFont, pf::COLORREF color)
{
    m_logFont = logFont;
    RecreateFont();
    m_color = color;
}

bool CPanelStringInfo::EditFont(QWidget* parent)
{
    pf::LogFont lf = m_logFont;
    pf::COLORREF color = m_color;
    if (!pf::ChooseFont(parent, lf, color))
        return false;
    // Width 0 lets the font take its natural proportions for the chosen height; a width left by an
    // earlier fit would distort it.
    lf.width = 0;
    m_logFont = lf;
    RecreateFont();
    m_color = color;
    return true;
}

void CPanelStringInfo::RecreateFont()
{
    m_font = pf::Font::Create(m_logFont);
}

void CPanelStringInfo::Serialize(pf::Archive& ar)
{
    if (ar.IsStoring()) {
        for (const std::int32_t v : {m_x, m_y, m_cx, m_cy, m_logFont.height, m_logFont.width, m_logFont.escapement,
                                     m_logFont.orientation, m_logFont.weight})
            ar.WriteInt32(v);
        // Each of these bytes fills four in the record: 9 numbers, 8 widened bytes, the name, the
        // colour and the spare make 36 + 32 + 32 + 4 + 4 = 108.
        for (const std::uint8_t b : {m_logFont.italic, m_logFont.underline, m_logFont.strikeOut, m_logFont.charSet,
                                     m_logFont.outPrecision, m_logFont.clipPrecision, m_logFont.quality,
                                     m_logFont.pitchAndFamily})
            ar.WriteInt32(b);
        std::array<std::uint8_t, 32> face{};
        // The array starts zeroed and at most 31 bytes are copied, so the stored name ends in a
        // NUL.
        std::memcpy(face.data(), m_logFont.faceName.data(),
                    std::min(m_logFont.faceName.size(), pf::LogFont::kFaceNameMax));
        ar.WriteBytes(face);
        ar.WriteUInt32(m_color);
        ar.WriteInt32(m_spare);
        return;
    }
    // Everything is read before anything is taken, so a short record changes nothing.
    std::int32_t place[4];
    for (std::int32_t& v : place)
        v = ar.ReadInt32();
    std::int32_t numbers[5];
    for (std::int32_t& v : numbers)
        v = ar.ReadInt32();
    std::uint8_t bytes[8];
    for (std::uint8_t& b : bytes)
        b = static_cast<std::uint8_t>(ar.ReadUInt32() & 0xFF);
    std::array<std::uint8_t, 32> face{};
    ar.ReadBytes(face);
    const std::uint32_t color = ar.ReadUInt32();
    const std::int32_t spare = ar.ReadInt32();

    m_x = Bounded(place[0], 0, kMaxPixels);
    m_y = Bounded(place[1], 0, kMaxPixels);
    m_cx = Bounded(place[2], 0, kMaxPixels);
    m_cy = Bounded(place[3], 0, kMaxPixels);
    pf::LogFont lf;
    lf.height = Bounded(numbers[0], -kMaxFontField, kMaxFontField);
    lf.width = Bounded(numbers[1], -kMaxFontField, kMaxFontField);
    lf.escapement = numbers[2];
    lf.orientation = numbers[3];
    lf.weight = numbers[4];
    lf.italic = bytes[0];
    lf.underline = bytes[1];
    lf.strikeOut = bytes[2];
    lf.charSet = bytes[3];
    lf.outPrecision = bytes[4];
    lf.clipPrecision = bytes[5];
    lf.quality = bytes[6];
    lf.pitchAndFamily = bytes[7];
    lf.faceName = FaceFromRecord(face);
    m_logFont = lf;
    m_color = color;
    m_spare = spare;
    RecreateFont();
}
