#pragma once
// What the fuzz targets share: a home of their own for the process (settings, charts and
// databases go there), message boxes answered at once without a word, the input written
// to a file where the readers want a path, and one pass over every operation of an opened
// chart (rendering at several zooms, scrolling, the conversions and the view state).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

class CChartBase;
class CInstalledChart;

namespace helmora::fuzz {

// Once per process: the fresh home (removed at exit), the settings, the silent boxes.
void InitProcess();

// The process's own directory (inside the fresh home).
const std::filesystem::path& WorkDir();

// Writes the bytes to the path, replacing what was there.
void WriteFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// Renders the chart in a small window at zooms 1, 2 and 4, scrolls it every way, converts
// pixels and positions both ways, centres it and stores and reloads its view state.
void ExerciseChart(CChartBase& chart);

// A chart of the class that shows the record in the frame mode, opened on it (null when
// no class knows it or it did not open).
std::unique_ptr<CChartBase> OpenChart(CInstalledChart& record, std::int32_t frameMode);

} // namespace helmora::fuzz
