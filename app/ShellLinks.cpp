/*
 * Keeps one program-wide link set, which each store replaces whole.
 */
#include "app/ShellLinks.h"

namespace {

ShellLinks& Links()
{
    // Built on first call, so static initialisation order cannot matter.
    static ShellLinks links;
    return links;
}

} // namespace

void SetShellLinks(ShellLinks links)
{
    Links() = std::move(links);
}

const ShellLinks& GetShellLinks()
{
    return Links();
}
