#pragma once
// Fonts described the way the program stores them (a LOGFONT-like record), made into Qt
// fonts with the Windows height rules, and measured in a way that worker threads can use.
//
// Height: a positive height is the cell height (ascent + descent), a negative one the
// character height (the em size, without internal leading), 0 a default. Weight runs
// 100..900 (400 normal, 700 bold, 900 heavy; 0 means normal). Escapement is the text's
// angle in tenths of a degree, counter-clockwise.
//
// Faces without a Linux font are substituted: Arial and MS Sans Serif become Liberation
// Sans, Courier New Liberation Mono, Times New Roman Liberation Serif; an empty face takes
// the family from the pitch-and-family byte (sans by default).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <QFont>

#include "platform/core/Types.h"

namespace pf {

struct LogFont {
    // Values of the byte fields that the conversion reads.
    static constexpr std::uint8_t kAnsiCharset = 0;
    static constexpr std::uint8_t kDefaultQuality = 0;
    static constexpr std::uint8_t kDraftQuality = 1;
    static constexpr std::uint8_t kProofQuality = 2;
    static constexpr std::uint8_t kNonAntialiasedQuality = 3;
    static constexpr std::uint8_t kAntialiasedQuality = 4;
    static constexpr std::uint8_t kClearTypeQuality = 5;
    // Pitch (low two bits) and family (bits 4..7) of pitchAndFamily.
    static constexpr std::uint8_t kDefaultPitch = 0, kFixedPitch = 1, kVariablePitch = 2;
    static constexpr std::uint8_t kFamilyDontCare = 0x00, kFamilyRoman = 0x10, kFamilySwiss = 0x20,
                                  kFamilyModern = 0x30, kFamilyScript = 0x40, kFamilyDecorative = 0x50;
    static constexpr std::int32_t kNormalWeight = 400, kBoldWeight = 700, kHeavyWeight = 900;
    static constexpr std::size_t kFaceNameMax = 31; // bytes kept of the face name (whole UTF-8 characters)

    std::int32_t height = 0;
    std::int32_t width = 0; // average character width; 0 keeps the face's own proportions
    std::int32_t escapement = 0;
    std::int32_t orientation = 0;
    std::int32_t weight = 0;
    std::uint8_t italic = 0;
    std::uint8_t underline = 0;
    std::uint8_t strikeOut = 0;
    std::uint8_t charSet = kAnsiCharset;
    std::uint8_t outPrecision = 0;
    std::uint8_t clipPrecision = 0;
    std::uint8_t quality = kDefaultQuality;
    std::uint8_t pitchAndFamily = 0;
    std::string faceName; // UTF-8

    friend bool operator==(const LogFont&, const LogFont&) = default;
};

// The Linux family that stands in for a face name (see the header comment).
std::string SubstituteFace(std::string_view faceName, std::uint8_t pitchAndFamily);

// The description of a Qt font (what a font dialog returns): its family as the face, its
// pixel size as the character height (a point size at 96 pixels per inch), weight and
// styles.
LogFont LogFontFromQFont(const QFont& font);

// The Qt font that Font::Create makes of a description, without measuring its characters:
// for measuring candidate fonts cheaply. A width counts by its magnitude.
QFont MakeQFont(const LogFont& logFont);

// Measurements of a font in pixels.
struct TextMetrics {
    std::int32_t height = 0; // ascent + descent: the line height of text output
    std::int32_t ascent = 0;
    std::int32_t descent = 0;
    std::int32_t internalLeading = 0; // height - em size
    std::int32_t aveCharWidth = 0;
    std::int32_t maxCharWidth = 0;
    std::int32_t weight = 0;
};

// An immutable font: its description, the Qt font made from it and the metrics measured
// when it was made. Copies share one body. Create it on the GUI thread (it measures with
// Qt); everything else, text extents included, may be called from any thread.
//
// Text extents come from a table of character advances filled at creation for
// U+0000..U+00FF, so that worker threads never touch Qt's font machinery. Kerning and
// shaping are off (as in the Windows text output this program was designed around), so the
// sum of the advances is exactly what Qt draws. Characters past U+00FF are measured on the
// GUI thread when first met there (or by Prime); a worker thread that meets one not yet
// measured counts it at the font's widest advance, so that a rectangle computed from the
// extent still covers the drawn text.
class Font {
public:
    Font() = default; // the null font: a Dc then uses its stock font

    static Font Create(const LogFont& logFont);

    bool IsNull() const { return !m_d; }
    const LogFont& GetLogFont() const;
    const QFont& QtFont() const;
    const TextMetrics& Metrics() const;
    // Text angle in degrees, counter-clockwise (the escapement).
    double AngleDegrees() const;

    // Width and height of one line of UTF-8 text (height = the font's height; an empty text
    // has width 0). Line breaks are not interpreted here.
    Size TextExtent(std::string_view utf8) const;
    // The width of one line given as code points (no measuring on any thread).
    std::int32_t TextWidth(std::u32string_view text) const;
    // GUI thread: measures every character of the text that the table lacks, so that worker
    // threads find exact advances for it.
    void Prime(std::string_view utf8) const;

    friend bool operator==(const Font& a, const Font& b) { return a.m_d == b.m_d; }
    // What equality compares: the shared body (null for the null font), for hashing.
    const void* Identity() const { return m_d.get(); }

    struct Data;

private:
    std::shared_ptr<const Data> m_d;
};

} // namespace pf
