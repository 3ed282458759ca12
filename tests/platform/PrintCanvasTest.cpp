// Raster-operation drawing reaches paper through an image: checked by rendering the PDF
// with poppler.
#include "platform/gui/PrintCanvas.h"

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <gtest/gtest.h>

#include "platform/gui/Dc.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TestEnv.h"

TEST(PrintCanvas, RasterOpsDrawnIntoTheImageArePrintedScaled)
{
    const std::string pdf = (helmora::test::TestDir() / "page.pdf").string();
    {
        QPdfWriter writer(QString::fromStdString(pdf));
        writer.setPageSize(QPageSize(QSizeF(200, 100), QPageSize::Point, QString(), QPageSize::ExactMatch));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setResolution(72); // one device pixel per point
        QPainter painter(&writer);
        {
            // Straight onto the PDF the inverting operation is refused, not silently lost.
            pf::Dc direct(painter);
            EXPECT_FALSE(direct.PatBlt(0, 0, 10, 10, pf::Rop::DstInvert));
        }
        pf::PrintCanvas canvas({100, 50});
        pf::Dc& dc = canvas.GetDc();
        dc.FillSolidRect({0, 0, 50, 50}, 0x0000FF);  // red
        ASSERT_TRUE(dc.PatBlt(50, 0, 50, 50, pf::Rop::DstInvert)); // white becomes black
        canvas.DrawOnto(painter, QRect(0, 0, 200, 100));           // twice the size
    }
    const std::string base = (helmora::test::TestDir() / "page").string();
    const auto r = helmora::test::RunProcess({"pdftoppm", "-r", "72", "-png", "-singlefile", pdf, base});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const QImage page(QString::fromStdString(base + ".png"));
    ASSERT_EQ(page.size(), QSize(200, 100));
    EXPECT_EQ(page.pixel(50, 50), qRgb(255, 0, 0));
    EXPECT_EQ(page.pixel(150, 50), qRgb(0, 0, 0));
    EXPECT_EQ(page.pixel(98, 10), qRgb(255, 0, 0));  // the boundary moved with the scale
    EXPECT_EQ(page.pixel(102, 10), qRgb(0, 0, 0));
}

TEST(PrintCanvas, NullForAnEmptySize)
{
    pf::PrintCanvas canvas({0, 10});
    EXPECT_TRUE(canvas.IsNull());
    EXPECT_TRUE(canvas.Finish().isNull());
}
