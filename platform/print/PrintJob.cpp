#include "platform/print/PrintJob.h"

#include "platform/print/AppPrinter.h"
#include "platform/widgets/Document.h"
#include "platform/widgets/View.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace pf {

namespace {

// The test mode's output: a PDF file, A4 portrait the first time; a page size or resolution
// set afterwards stays.
void UseTestPdf(QPrinter& printer)
{
    static QPrinter* configured = nullptr;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(PrintToPdfPath()));
    if (configured != &printer) {
        configured = &printer;
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageOrientation(QPageLayout::Portrait);
    }
}

PrintOutcome RunPages(View& view, PrintInfo& info, QPrinter& printer)
{
    DescribePrinter(printer, info);
    QPainter painter;
    if (!painter.begin(&printer))
        return PrintOutcome::Failed;
    view.OnBeginPrinting(painter, info);
    const int first = std::max(info.fromPage, info.minPage);
    const int last = std::min(info.toPage, info.maxPage);
    for (int page = first; page <= last; ++page) {
        if (page != first)
            printer.newPage();
        info.currentPage = page;
        // With an unknown page count a view prints one page, unless it asks for more by
        // setting continuePrinting while it prints.
        info.continuePrinting = info.maxPage != 0xFFFF;
        info.drawRect = {0, 0, info.pagePx.cx, info.pagePx.cy};
        painter.save();
        view.OnPrint(painter, info);
        painter.restore();
        if (!info.continuePrinting)
            break;
    }
    view.OnEndPrinting(painter, info);
    painter.end();
    return PrintOutcome::Printed;
}

} // namespace

std::string PrintFailureText(const QPrinter& printer)
{
    const std::string file = printer.outputFileName().toStdString();
    if (file.empty()) {
        const std::string name = printer.printerName().toStdString();
        return "The printer " + (name.empty() ? std::string("chosen") : name) + " could not be opened.";
    }
    // The reason, asked of the folder and the file the way opening them would fail.
    namespace fs = std::filesystem;
    std::string folder = fs::path(file).parent_path().string();
    if (folder.empty())
        folder = ".";
    int error = 0;
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0)
        error = errno;
    else if (!S_ISDIR(st.st_mode))
        error = ENOTDIR;
    else if (::access(folder.c_str(), W_OK) != 0)
        error = errno;
    else if (::access(file.c_str(), F_OK) == 0 && ::access(file.c_str(), W_OK) != 0)
        error = errno;
    const std::string reason = error ? std::generic_category().message(error) : std::string("it could not be opened");
    return "The file " + file + " could not be written: " + reason + ".";
}

void DescribePrinter(const QPrinter& printer, PrintInfo& info)
{
    info.hasPrinter = printer.isValid();
    info.deviceName = printer.outputFormat() == QPrinter::PdfFormat && printer.printerName().isEmpty()
                          ? std::string("PDF")
                          : printer.printerName().toStdString();
    info.monochrome = printer.colorMode() == QPrinter::GrayScale;
    info.canBitBlt = true;
    info.pagePx = {printer.width(), printer.height()};
    info.dpiX = printer.logicalDpiX();
    info.dpiY = printer.logicalDpiY();
    info.drawRect = {0, 0, info.pagePx.cx, info.pagePx.cy};
}

PrintOutcome PrintView(View& view, QWidget* parent)
{
    Document::BusyScope busy(view.GetDocument());
    QPrinter& printer = AppPrinter();
    PrintInfo info;
    info.preview = false;
    info.prepare = [&printer, parent](PrintInfo& i) {
        i.cancelled = false;
        if (!PrintToPdfPath().empty()) {
            UseTestPdf(printer);
        } else {
            if (printer.outputFormat() == QPrinter::PdfFormat && printer.outputFileName().isEmpty())
                printer.setOutputFormat(QPrinter::NativeFormat);
            QPrintDialog dialog(&printer, parent);
            dialog.setObjectName(QStringLiteral("PrintDialog"));
            dialog.setMinMax(i.minPage, std::min(i.maxPage, 9999));
            dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
            if (dialog.exec() != QDialog::Accepted) {
                i.cancelled = true;
                return false;
            }
            if (printer.printRange() == QPrinter::PageRange) {
                i.fromPage = printer.fromPage();
                i.toPage = printer.toPage();
            }
        }
        DescribePrinter(printer, i);
        return i.hasPrinter;
    };
    if (!view.OnPreparePrinting(info))
        return PrintOutcome::Cancelled;
    return RunPages(view, info, printer);
}

PrintOutcome PreviewView(View& view, QWidget* parent)
{
    Document::BusyScope busy(view.GetDocument());
    QPrinter& printer = AppPrinter();
    PrintInfo info;
    info.preview = true;
    info.prepare = [&printer](PrintInfo& i) {
        if (!PrintToPdfPath().empty())
            UseTestPdf(printer);
        DescribePrinter(printer, i);
        return i.hasPrinter;
    };
    if (!view.OnPreparePrinting(info))
        return PrintOutcome::Cancelled;
    PrintOutcome outcome = PrintOutcome::Printed;
    if (!PrintToPdfPath().empty()) {
        outcome = RunPages(view, info, printer);
    } else {
        QPrintPreviewDialog dialog(&printer, parent);
        dialog.setObjectName(QStringLiteral("PrintPreviewDialog"));
        QPointer<View> target(&view);
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter* preview) {
            if (target && target->IsAlive())
                RunPages(*target, info, *preview);
        });
        dialog.exec();
    }
    view.OnEndPrintPreview(info);
    return outcome;
}

} // namespace pf
