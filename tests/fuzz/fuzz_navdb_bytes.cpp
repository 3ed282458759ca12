// The navigation database from outside as raw bytes: loaded as start-up loads it, the
// model checked, drawn, saved again and ended.
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "tests/fuzz/FuzzNavModel.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace helmora::fuzz;
    InitProcess();
    const std::filesystem::path path = WorkDir() / "navobj.mdb";
    std::error_code ec;
    std::filesystem::remove(path.string() + "-journal", ec);
    WriteFile(path, {data, size});
    LoadDrawAndSave(path);
    return 0;
}
