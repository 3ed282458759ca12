#include "tests/support/GuiCharts.h"

namespace helmora::test {

std::unique_ptr<CInstalledChartNOAARaster> MakeChartRecord(const std::string& name, std::uint32_t scale,
                                                           double north, double south, double west,
                                                           double east)
{
    auto record = std::make_unique<CInstalledChartNOAARaster>();
    record->m_name = name;
    record->m_scale = scale;
    record->m_cornerNW = {north, west};
    record->m_cornerNE = {north, east};
    record->m_cornerSE = {south, east};
    record->m_cornerSW = {south, west};
    record->m_projection = "MERCATOR";
    return record;
}

void WriteSyntheticKap(const std::filesystem::path& path, int width, int height, std::uint32_t scale,
                       double north, double south, double west, double east)
{
    KapSpec spec;
    spec.width = width;
    spec.height = height;
    spec.scale = scale;
    spec.palette = {{255, 255, 255}, {0, 0, 255}};
    // Corners as headers write them: longitudes east positive.
    spec.refs = {{0, 0, north, -west},
                 {width - 1, 0, north, -east},
                 {width - 1, height - 1, south, -east},
                 {0, height - 1, south, -west}};
    spec.ply = {{north, -west}, {north, -east}, {south, -east}, {south, -west}};
    for (int y = 0; y < height; ++y) {
        std::vector<std::uint8_t> row(static_cast<std::size_t>(width));
        for (int x = 0; x < width; ++x)
            row[std::size_t(x)] = std::uint8_t((x / 16) % 2);
        spec.rows.push_back(std::move(row));
    }
    WriteKap(path, spec);
}

} // namespace helmora::test
