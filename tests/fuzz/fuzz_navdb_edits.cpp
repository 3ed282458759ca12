// The navigation database damaged by hand: edits another tool could make with SQL
// (FuzzNavEdits.h) applied to a saved model with every kind of object, then loaded as
// start-up loads it, checked, drawn, saved again and ended.
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "tests/fuzz/FuzzNavEdits.h"
#include "tests/fuzz/FuzzNavModel.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace helmora::fuzz;
    namespace fs = std::filesystem;
    InitProcess();
    EditTables();
    const fs::path path = WorkDir() / "edited.mdb";
    std::error_code ec;
    fs::remove(path.string() + "-journal", ec);
    fs::copy_file(EveryKindDatabase(), path, fs::copy_options::overwrite_existing);
    ApplyEdits(path, {data, size});
    LoadDrawAndSave(path);
    return 0;
}
