#pragma once
// PKGSETUP: copies the packed demo archive from the installation medium into the
// target directory as an executable, runs it there, removes the copy again and waits
// for a key.
#include <string>

// Ends `path` right behind its last '/', which stays; a path without any '/' has no
// directory part and becomes empty.
void StripFileName(std::string& path);

// The installer's main routine, given main's arguments and environment; its result is
// the process's exit code: 1 once the closing key is pressed, 0 when the target
// directory cannot be entered (nothing is then copied, started or awaited).
int RunPackageSetup(int argc, char** argv, char** envp);
