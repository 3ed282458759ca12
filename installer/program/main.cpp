#include "installer/PackageSetup.h"

int main(int argc, char** argv, char** envp)
{
    return RunPackageSetup(argc, argv, envp);
}
