// Test main without a Qt application object (pure code, thread-sanitizer tests).
#include "tests/support/TestEnv.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    helmora::test::InstallTestEnvironment();
    return RUN_ALL_TESTS();
}
