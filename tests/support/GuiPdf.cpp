#include "tests/support/GuiPdf.h"

#include "platform/core/Text.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TestEnv.h"


namespace helmora::test {

namespace {

double Number(const std::string& text)
{
    return pf::ParseDouble(text).value_or(0.0);  // the C locale, whatever the process's
}

} // namespace

QImage PdfPageImage(const std::filesystem::path& pdf, int page, int dpi)
{
    const std::filesystem::path prefix = TestDir() / ("pdfpage-" + std::to_string(page));
    const ProcessResult r = RunProcess({"pdftoppm", "-r", std::to_string(dpi), "-png", "-f", std::to_string(page),
                                        "-l", std::to_string(page), "-singlefile", pdf.string(), prefix.string()});
    if (r.exitCode != 0)
        return {};
    return QImage(QString::fromStdString(prefix.string() + ".png")).convertToFormat(QImage::Format_RGB32);
}

PdfText PdfWords(const std::filesystem::path& pdf)
{
    PdfText out;
    const ProcessResult r = RunProcess({"pdftotext", "-bbox", pdf.string(), "-"});
    if (r.exitCode != 0)
        return out;
    // The XHTML pdftotext writes: <page width=".." height=".."> and
    // <word xMin=".." yMin=".." xMax=".." yMax="..">text</word>.
    auto attribute = [](const std::string& tag, const char* name) {
        const std::string key = std::string(name) + "=\"";
        const std::size_t at = tag.find(key);
        if (at == std::string::npos)
            return 0.0;
        const std::size_t from = at + key.size();
        return Number(tag.substr(from, tag.find('"', from) - from));
    };
    std::size_t pos = 0;
    while ((pos = r.out.find('<', pos)) != std::string::npos) {
        const std::size_t close = r.out.find('>', pos);
        if (close == std::string::npos)
            break;
        const std::string tag = r.out.substr(pos, close - pos + 1);
        if (tag.rfind("<page ", 0) == 0) {
            if (out.pages++ == 0) {
                out.pageWidth = attribute(tag, "width");
                out.pageHeight = attribute(tag, "height");
            }
        } else if (tag.rfind("<word ", 0) == 0) {
            const std::size_t end = r.out.find("</word>", close);
            PdfWord word;
            word.text = r.out.substr(close + 1, end == std::string::npos ? 0 : end - close - 1);
            word.page = out.pages;
            word.xMin = attribute(tag, "xMin");
            word.yMin = attribute(tag, "yMin");
            word.xMax = attribute(tag, "xMax");
            word.yMax = attribute(tag, "yMax");
            out.words.push_back(std::move(word));
        }
        pos = close + 1;
    }
    return out;
}

std::vector<std::string> PdfLayoutLines(const std::filesystem::path& pdf)
{
    std::vector<std::string> lines;
    const ProcessResult r = RunProcess({"pdftotext", "-layout", pdf.string(), "-"});
    if (r.exitCode != 0)
        return lines;
    std::size_t from = 0;
    while (from < r.out.size()) {
        const std::size_t end = r.out.find('\n', from);
        lines.push_back(r.out.substr(from, end == std::string::npos ? std::string::npos : end - from));
        if (end == std::string::npos)
            break;
        from = end + 1;
    }
    return lines;
}

} // namespace helmora::test
