#pragma once
// The per-user directories of the XDG base-directory rules, read from the environment at
// every call: nothing here is cached, so a change of HOME or XDG_* takes effect at once.
// Every directory returned ends in '/'.
#include <string>
#include <string_view>

namespace pf {

// $HOME, or the password database's home when HOME is unset or empty; "/" as a last resort.
std::string HomeDirectory();

// $XDG_CONFIG_HOME, or $HOME/.config when it is unset, empty or not absolute.
std::string ConfigHome();

// $XDG_DATA_HOME, or $HOME/.local/share when it is unset, empty or not absolute.
std::string DataHome();

// This program's folders inside those: ConfigHome() + "helmora/", DataHome() + "helmora/".
std::string AppConfigDirectory();
std::string AppDataDirectory();

// The directory with exactly one '/' at its end ("" stays ""; "a//" becomes "a/").
std::string WithTrailingSlash(std::string_view directory);
bool HasTrailingSlash(std::string_view path);

// directory + name with one '/' between them (an empty directory gives name).
std::string JoinPath(std::string_view directory, std::string_view name);

} // namespace pf
