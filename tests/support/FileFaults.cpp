#include "tests/support/FileFaults.h"

#include "tests/support/TestEnv.h"

#include <fstream>

namespace helmora::test {

std::filesystem::path MissingPath()
{
    return TestDir() / "no-such-directory" / "file";
}

std::filesystem::path FileWhereDirectoryExpected()
{
    auto p = TestDir() / "a-regular-file";
    std::ofstream(p) << "not a directory\n";
    return p;
}

} // namespace helmora::test
