// Test main with a QGuiApplication: drawing, fonts and images, no window system needed.
#include "tests/support/TestEnv.h"

#include <cstdlib>

#include <QGuiApplication>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0); // without a display a Qt test aborts
    helmora::test::TestDir();                    // XDG_RUNTIME_DIR before Qt starts
    QGuiApplication app(argc, argv);
    helmora::test::InstallTestEnvironment();
    return RUN_ALL_TESTS();
}
