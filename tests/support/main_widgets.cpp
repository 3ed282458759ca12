// Test main with a QApplication, for widget tests under the offscreen platform.
#include "tests/support/TestEnv.h"

#include <cstdlib>

#include <QApplication>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0); // without a display a Qt test aborts
    helmora::test::TestDir();                    // XDG_RUNTIME_DIR before Qt starts
    QApplication app(argc, argv);
    helmora::test::InstallTestEnvironment();
    return RUN_ALL_TESTS();
}
