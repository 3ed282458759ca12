#include "platform/print/AppPrinter.h"

#include <cstdlib>
#include <memory>

#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>

namespace pf {

namespace {

std::unique_ptr<QPrinter>& Printer()
{
    static std::unique_ptr<QPrinter> printer;
    return printer;
}

} // namespace

std::string PrintToPdfPath()
{
    const char* path = std::getenv(kPrintToPdfVariable);
    return path && *path ? std::string(path) : std::string();
}

QPrinter& AppPrinter()
{
    std::unique_ptr<QPrinter>& printer = Printer();
    if (!printer) {
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    }
    return *printer;
}

bool PrintSetup(QWidget* parent)
{
    QPrinter& printer = AppPrinter();
    QPrintDialog print(&printer, parent);
    print.setObjectName(QStringLiteral("PrintSetupDialog"));
    print.setWindowTitle(QStringLiteral("Print Setup"));
    print.setOption(QAbstractPrintDialog::PrintSelection, false);
    print.setOption(QAbstractPrintDialog::PrintPageRange, false);
    if (print.exec() != QDialog::Accepted)
        return false;
    QPageSetupDialog page(&printer, parent);
    page.setObjectName(QStringLiteral("PageSetupDialog"));
    return page.exec() == QDialog::Accepted;
}

void ReleaseAppPrinter()
{
    Printer().reset();
}

} // namespace pf
