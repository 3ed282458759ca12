#pragma once
// The NMEA 0183 tables the user chooses from: the talkers offered for input devices and for
// autopilot output, and the autopilot sentences selected bit by bit in a 32-bit mask.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// The devices offered for input, "GP - GPS" and so on; the first two characters of a row
// are the talker identifier.
inline constexpr int kInputTalkerCount = 8;
extern const std::array<const char*, kInputTalkerCount> g_inputTalkers;

// The talker identifiers offered for autopilot output.
inline constexpr int kOutputTalkerCount = 10;
extern const std::array<const char*, kOutputTalkerCount> g_outputTalkers;

// Row i is selected by bit i of the autopilot sentence mask (and of the hexadecimal text of
// AutopilotStringsToSend); the first three characters of a row are the sentence type.
inline constexpr int kAutopilotSentenceCount = 28;
extern const std::array<const char*, kAutopilotSentenceCount> g_autopilotSentenceNames;

// The bits, named by sentence type.
enum AutopilotSentenceBit : int {
    AP_AAM = 0, AP_APA, AP_APB, AP_BEC, AP_BOD, AP_BPI, AP_BWC, AP_BWR, AP_BWW, AP_GLL,
    AP_HDG, AP_HDM, AP_HDT, AP_HSC, AP_RMA, AP_RMB, AP_RMC, AP_VHW, AP_VTG, AP_WCV,
    AP_WDC, AP_WDR, AP_WNC, AP_WNR, AP_WPL, AP_XTE, AP_XTR, AP_ZDA,
};

// The three-letter type of row `bit` ("AAM"), empty outside 0-27.
std::string_view AutopilotSentenceType(int bit);

// AutopilotStringsToSend read as a hexadecimal number, an optional "0x" or "0X" first and
// blanks around it allowed; an empty or unreadable text (or one beyond 32 bits) gives 0.
std::uint32_t ParseAutopilotSentenceMask(std::string_view text);
// The stored form of a mask: "0x%x".
std::string FormatAutopilotSentenceMask(std::uint32_t mask);

// The default autopilot talker identifier.
inline constexpr std::string_view kDefaultAutopilotTalker = "EC";

// The talker identifier that goes into an output sentence: exactly two letters or digits.
// Letters are taken in upper case; any other text (empty, one character, a blank, more than
// two characters, punctuation, bytes beyond ASCII) gives the default "EC", so that no
// malformed address ever leaves the program.
std::string AutopilotTalkerForSentences(std::string_view setting);
