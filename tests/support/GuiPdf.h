#pragma once
// PDF oracles from poppler: a page rendered by pdftoppm and the words with their boxes
// from pdftotext -bbox, both in points at 72 dpi unless asked otherwise.
#include <filesystem>
#include <string>
#include <vector>

#include <QImage>

namespace helmora::test {

struct PdfWord {
    std::string text;
    int page = 0;  // 1-based
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

struct PdfText {
    double pageWidth = 0, pageHeight = 0;  // of the first page, points
    int pages = 0;
    std::vector<PdfWord> words;            // every page's
};

// Page `page` (1-based) rendered at `dpi`; a null image when pdftoppm fails.
QImage PdfPageImage(const std::filesystem::path& pdf, int page = 1, int dpi = 72);
PdfText PdfWords(const std::filesystem::path& pdf);
// The text of every page as pdftotext -layout sets it out, line by line in reading order
// (pages apart by a form feed); empty when pdftotext fails.
std::vector<std::string> PdfLayoutLines(const std::filesystem::path& pdf);

} // namespace helmora::test
