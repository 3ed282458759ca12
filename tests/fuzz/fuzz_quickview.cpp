// A QuickView file from outside, loaded as the Open Chart preview and a chart window's
// QuickView load it (with and without the report).
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "charts/manager/ThumbNail.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace helmora::fuzz;
    InitProcess();
    const std::filesystem::path path = WorkDir() / "FUZZ.BMP";
    WriteFile(path, {data, size});
    for (bool report : {false, true}) {
        CThumbNail thumb;
        if (thumb.LoadQuickView(path.string(), report) && thumb.HasPicture()) {
            // Every row of the picture is read, as drawing it reads them.
            const pf::PaletteBitmap& b = thumb.Bitmap();
            unsigned sum = 0;
            for (std::int32_t y = 0; y < b.Height(); ++y)
                for (std::int32_t x = 0; x < b.Stride(); ++x)
                    sum += b.Row(y)[x];
            static volatile unsigned sink;
            sink = sum;
        }
    }
    return 0;
}
