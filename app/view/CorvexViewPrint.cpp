// The chart view: printing the chart window and its preview. One page: the chart with
// every object on it, scaled onto the page below the chart's name in the top tenth,
// framed, with the warning and the program's identification at the foot.
#include "app/view/CorvexView.h"

#include "app/CorvexApp.h"
#include "app/MainFrame.h"
#include "charts/manager/InstalledChart.h"
#include "model/core/MessageBox.h"
#include "model/core/NavClock.h"
#include "model/core/UpdateHints.h"
#include "model/objects/NavObjectManager.h"
#include "platform/core/Text.h"
#include "platform/gui/Dc.h"
#include "platform/gui/PrintCanvas.h"
#include "platform/print/AppPrinter.h"
#include "platform/print/PrintJob.h"
#include "platform/widgets/Cursors.h"

#include <algorithm>
#include <cstdint>
#include <ctime>

#include <QPainter>

namespace {

constexpr std::uint32_t ID_FILE_PRINT = 57607;
constexpr std::uint32_t ID_FILE_PRINT_PREVIEW = 57609;

constexpr const char* kWarningLine = "DO NOT USE FOR NAVIGATION";

// Bold italic Arial of a cell height, as every text of the printout is made.
pf::Font PrintFont(int height)
{
    pf::LogFont logFont;
    logFont.height = height;
    logFont.weight = pf::LogFont::kBoldWeight;
    logFont.italic = 1;
    logFont.charSet = pf::LogFont::kAnsiCharset;
    logFont.quality = pf::LogFont::kDraftQuality;
    logFont.pitchAndFamily = pf::LogFont::kFamilySwiss;
    logFont.faceName = "Arial";
    return pf::Font::Create(logFont);
}

int TopMargin(int h)
{
    return int(0.1 * h);
}

std::string ChartName(const CChartBase* chart)
{
    return chart && chart->Record() ? chart->Record()->m_name : std::string();
}

// "YYYY-MM-DD hh:mm" of the local time now.
std::string PrintedAt()
{
    const std::time_t t = NavNowSeconds();
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

} // namespace

bool CCorvexView::RoutePrintCommands(std::uint32_t id, pf::CommandCall& call)
{
    static const pf::CommandMap<CCorvexView> map{
        pf::Command(ID_FILE_PRINT, &CCorvexView::OnFilePrint),
        pf::Command(ID_FILE_PRINT_PREVIEW, &CCorvexView::OnFilePrintPreview),
    };
    return map.Route(*this, id, call);
}

void CCorvexView::OnFilePrint()
{
    if (pf::PrintView(*this, g_pMainFrame) == pf::PrintOutcome::Failed)
        OnPrintFailed(false);
}

void CCorvexView::OnFilePrintPreview()
{
    g_bPreviewRunning = true;
    const pf::PrintOutcome outcome = pf::PreviewView(*this, g_pMainFrame);
    // A preparation that said no never reaches OnEndPrintPreview.
    g_bPreviewRunning = false;
    if (outcome == pf::PrintOutcome::Failed)
        OnPrintFailed(true);
}

void CCorvexView::OnPrintFailed(bool preview)
{
    // OnEndPrinting never ran: what it ends ends here, after the box that says why.
    m_printTitleFont = pf::Font();
    m_printTitleFontPage = {0, 0};
    {
        MessageBoxScope box(*this);
        FormattedMessageBox(preview ? "Can Not Display Print Preview" : "Can Not Print", MB_OK | MB_ICONEXCLAMATION,
                            "%s", pf::PrintFailureText(pf::AppPrinter()).c_str());
    }
    setFocus(Qt::OtherFocusReason);
}

pf::Font CCorvexView::FindPrintTitleFont(const std::string& name, int w, int h, int* height)
{
    const int margin = TopMargin(h);
    auto fits = [&](const pf::Font& font) {
        const pf::Size extent = font.TextExtent(name);
        return extent.cx < w && extent.cy < margin;
    };
    auto found = [height](pf::Font font, int cell) {
        if (height)
            *height = cell;
        return font;
    };
    // The first height from 1000 down at which the name fits. A text's size grows with its
    // height, about in proportion, so the heights well above the proportional estimate from
    // the largest font cannot fit and are not tried (up to 1000 fonts would be made).
    pf::Font largest = PrintFont(1000);
    if (fits(largest))
        return found(largest, 1000);
    const pf::Size extent = largest.TextExtent(name);
    double estimate = 1000.0;
    if (extent.cx > 0)
        estimate = std::min(estimate, 1000.0 * w / extent.cx);
    if (extent.cy > 0)
        estimate = std::min(estimate, 1000.0 * margin / extent.cy);
    const int start = std::min(999, int(estimate * 1.1) + 8);
    for (int cell = start; cell >= 1; --cell) {
        pf::Font font = PrintFont(cell);
        if (fits(font))
            return found(font, cell);
    }
    // A name that fits at no height is printed as small as a font goes.
    return found(PrintFont(1), 1);
}

bool CCorvexView::OnPreparePrinting(pf::PrintInfo& info)
{
    info.SetMaxPage(1);
    const bool prepared = info.DoPreparePrinting();
    const char* caption = info.preview ? "Can Not Display Print Preview" : "Can Not Print";
    if (!prepared || !info.hasPrinter) {
        // A rejected print dialog was the user's answer: nothing to tell.
        if (!info.cancelled) {
            MessageBoxScope box(*this);
            FormattedMessageBox(caption, MB_OK | MB_ICONEXCLAMATION, "%s", "No printers selected.");
        }
        return false;
    }
    if (!info.canBitBlt) {
        MessageBoxScope box(*this);
        FormattedMessageBox(caption, MB_OK | MB_ICONEXCLAMATION,
                            "The selected printer driver %s does not support graphics functions.\n"
                            "Print preview aborted.",
                            info.deviceName.c_str());
        return false;
    }
    pf::WaitCursor wait;
    m_printTitleFont = FindPrintTitleFont(ChartName(m_chart.get()), info.pagePx.cx, info.pagePx.cy);
    m_printTitleFontPage = info.pagePx;
    return true;
}

void CCorvexView::OnBeginPrinting(QPainter&, pf::PrintInfo& info)
{
    // The preview runs the pages again whenever its page setup changes.
    if (m_printTitleFont.IsNull() || m_printTitleFontPage != info.pagePx) {
        pf::WaitCursor wait;
        m_printTitleFont = FindPrintTitleFont(ChartName(m_chart.get()), info.pagePx.cx, info.pagePx.cy);
        m_printTitleFontPage = info.pagePx;
    }
}

void CCorvexView::OnPrint(QPainter& painter, pf::PrintInfo& info)
{
    if (!m_chart)
        return;
    pf::WaitCursor wait;
    const int w = info.pagePx.cx;
    const int h = info.pagePx.cy;
    const int margin = TopMargin(h);
    const int iw = m_chart->Image().Columns();
    const int ih = m_chart->Image().Rows();
    if (w <= 0 || h <= 0 || iw <= 0 || ih <= 0)
        return;
    const double f = std::min(double(w) / iw, double(h - margin) / ih);
    const int pw = int(f * iw);
    const int ph = int(f * ih);
    const int x0 = w / 2 - pw / 2;
    const int y0 = (h - margin) / 2 + margin - ph / 2;

    // Printers ignore raster operations: the picture is made as on screen, then scaled.
    {
        pf::PrintCanvas canvas({iw, ih});
        if (!canvas.IsNull()) {
            const pf::Rect all{0, 0, iw, ih};
            pf::Dc& dc = canvas.GetDc();
            m_chart->Draw(dc, all);
            if (g_pNavObjects && m_viewIndex >= 0)
                g_pNavObjects->DrawAll(m_viewIndex, dc, all);
            const QRect target(x0, y0, pw, ph);
            if (info.monochrome) {
                const QImage grey = canvas.Finish().convertToFormat(QImage::Format_Grayscale8);
                painter.save();
                painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
                painter.drawImage(target, grey);
                painter.restore();
            } else {
                canvas.DrawOnto(painter, target);
            }
        }
    }

    // The white around the frame, then the frame: they share no device pixel, but a PDF
    // viewer that renders the page coarser than the printer would let a white fill drawn
    // later cover the one-pixel line beside it.
    pf::Dc dc(painter);
    dc.FillSolidRect({0, 0, w, y0 - 1}, 0xFFFFFF);
    dc.FillSolidRect({0, y0 + ph + 1, w, h}, 0xFFFFFF);
    dc.FillSolidRect({0, 0, x0 - 1, h}, 0xFFFFFF);
    dc.FillSolidRect({x0 + pw + 1, 0, w, h}, 0xFFFFFF);
    {
        pf::ScopedSelect<pf::Pen> pen(dc, pf::Pen::Solid(1, 0x000000));
        pf::ScopedSelect<pf::Brush> brush(dc, pf::Brush::Hollow());
        dc.Rectangle(x0, y0, x0 + pw + 1, y0 + ph + 1);
    }

    const pf::COLORREF oldText = dc.SetTextColor(0x000000);
    const pf::COLORREF oldBk = dc.SetBkColor(0xFFFFFF);
    const pf::BkMode oldMode = dc.SetBkMode(pf::BkMode::Transparent);
    const std::string name = ChartName(m_chart.get());
    {
        const pf::Font title = m_printTitleFont.IsNull()
                                   ? FindPrintTitleFont(name, w, h)
                                   : m_printTitleFont;
        pf::ScopedSelect<pf::Font> font(dc, title);
        const pf::Size extent = dc.GetTextExtent(name);
        dc.TextOut(w / 2 - extent.cx / 2, margin / 2 - extent.cy / 2, name);
    }
    // The foot: the warning at the bottom left, the identification line at the bottom
    // right beside it where both fit with a line's height between them, else on a line of
    // its own above the warning, a quarter of its height apart (made smaller only where it
    // is wider than the page).
    // The warning goes last, so that nothing is ever drawn over it.
    dc.SetBkMode(pf::BkMode::Opaque);
    const pf::Font warningFont = PrintFont(h / 60);
    pf::Size warning;
    {
        pf::ScopedSelect<pf::Font> font(dc, warningFont);
        warning = dc.GetTextExtent(kWarningLine);
    }
    {
        const std::string line = pf::Format("Helmora %d.%d.%d - ", kVersionMajor, kVersionMinor, kVersionBuild) +
                                 name + " - printed " + PrintedAt();
        auto measured = [&](int height) {
            pf::ScopedSelect<pf::Font> font(dc, PrintFont(height));
            return dc.GetTextExtent(line);
        };
        int height = h / 100;
        pf::Size extent = measured(height);
        while (extent.cx > w && height > 1) {
            // About in proportion to the height, then down to the first that fits.
            height = std::max(1, std::min(height - 1, int(std::int64_t(height) * w / extent.cx)));
            extent = measured(height);
        }
        const bool beside = warning.cx + warning.cy + extent.cx <= w;
        pf::ScopedSelect<pf::Font> font(dc, PrintFont(height));
        const int bottom = beside ? h : h - warning.cy - extent.cy / 4;
        dc.TextOut(w - extent.cx, bottom - extent.cy, line);
    }
    {
        pf::ScopedSelect<pf::Font> font(dc, warningFont);
        dc.TextOut(0, h - warning.cy, kWarningLine);
    }
    dc.SetBkMode(oldMode);
    dc.SetBkColor(oldBk);
    dc.SetTextColor(oldText);
}

void CCorvexView::OnEndPrinting(QPainter&, pf::PrintInfo&)
{
    m_printTitleFont = pf::Font();
    m_printTitleFontPage = {0, 0};
    setFocus(Qt::OtherFocusReason);
}

void CCorvexView::OnEndPrintPreview(pf::PrintInfo&)
{
    g_bPreviewRunning = false;
    // The hints broadcast while the preview ran were dropped: every window catches up.
    BroadcastUpdateHint(nullptr, HINT_REFRESH_ALL, nullptr);
}
