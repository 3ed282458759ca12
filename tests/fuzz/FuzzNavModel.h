#pragma once
// The navigation model for the fuzz targets of the navigation database: the manager
// with a chart view as a test sets it up, made again for every input, and the database
// of a model with every kind of object, saved once per process.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace helmora::fuzz {

// A fresh, empty manager with its view (the one before, and every object, deleted).
void FreshModel();
// The view the manager draws for.
int ModelView();

// The file of the every-kind model (the voyage stopped, as a restart finds it) and the
// identities of its objects, in creation order.
const std::filesystem::path& EveryKindDatabase();
const std::vector<std::uint32_t>& EveryKindIdentities();

// Loads the file as start-up does into a fresh model; when it loads, checks that every
// reference points at its object, draws the model and saves it again (the program's next
// automatic save). Aborts on a dangling reference.
void LoadDrawAndSave(const std::filesystem::path& path);

} // namespace helmora::fuzz
