// The tiles of a Maptech chart rendered into a view image: pixels against netpbm's
// pcxtoppm, the neatline cut, the reduced sampling, which tiles are opened, failures.
#include "charts/maptech/MaptechTiles.h"

#include "tests/charts/support/MaptechWriter.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include <gtest/gtest.h>

using namespace maptech;
using namespace helmora::test;

namespace {

// Fills a view before rendering. A tile of four one-bit planes has indices 0 to 15, so this value
// can only mean that nothing was drawn there.
constexpr std::uint8_t kUntouched = 0xEE;

// A chart's tiles in memory, with pcxtoppm's decoding of them as one mosaic.
struct TileSet {
    int columns = 0;
    int rows = 0;
    int tileWidth = 0;
    int tileHeight = 0;
    // Keys follow the loader's numbering, column first: {2, 1} is tile B01.
    std::map<std::pair<int, int>, std::vector<std::uint8_t>> files;  // (column, row) from 1
    // Stored row by row over the full mosaic width, not tile by tile.
    std::vector<std::uint8_t> oracle;                                // pcxtoppm, whole image
    // The header of tile A01, given to DecodeTiles as the measure for the other tiles' size.
    PcxHeader first;

    int Width() const { return columns * tileWidth; }
    int Height() const { return rows * tileHeight; }
    // Does no range check: x and y must lie inside the mosaic, or the index falls into another row
    // or outside the vector.
    std::uint8_t At(std::int64_t x, std::int64_t y) const { return oracle[std::size_t(y * Width() + x)]; }
};

TileSet MakeTiles(int columns, int rows, int tw, int th, std::uint32_t seed, bool runsAcrossLines = false)
{
    TileSet t;
    t.columns = columns;
    t.rows = rows;
    t.tileWidth = tw;
    t.tileHeight = th;
    // The colours must differ from each other, since pcxtoppm writes colours and an index can only
    // be recovered from a colour that occurs once.
    const MaptechPalette pal = DistinctPalette();
    const std::vector<std::uint8_t> mosaic = PatternMosaic(columns * tw, rows * th, seed);
    // 0xFF is no valid index either, so a part of the mosaic left unfilled would show up as a
    // mismatch.
    t.oracle.assign(mosaic.size(), 0xFF);
    for (int c = 1; c <= columns; ++c) {
        for (int r = 1; r <= rows; ++r) {
            // Cuts one tile out of the mosaic. With 3 columns of 64 pixels, line y of tile B01
            // starts at y * 192 + 64.
            std::vector<std::uint8_t> tile(std::size_t(tw * th));
            for (int y = 0; y < th; ++y)
                for (int x = 0; x < tw; ++x)
                    tile[std::size_t(y * tw + x)] = mosaic[std::size_t(((r - 1) * th + y) * t.Width() + (c - 1) * tw + x)];
            std::vector<std::uint8_t> bytes = PcxTileBytes(tile, tw, th, pal);
            // Changes only how the runs are packed, letting them go on over the end of a line; the
            // picture is meant to stay the same.
            if (runsAcrossLines)
                bytes = ReencodeRunsAcrossLines(bytes);
            // The expected pixels come from decoding the very bytes the code under test will get,
            // not from the mosaic they were made from.
            const std::vector<std::uint8_t> decoded = PcxToppmIndices(bytes, pal);
            for (int y = 0; y < th; ++y)
                for (int x = 0; x < tw; ++x)
                    t.oracle[std::size_t(((r - 1) * th + y) * t.Width() + (c - 1) * tw + x)] =
                        decoded[std::size_t(y * tw + x)];
            // Moved only now, because the decoding above still needed the bytes.
            t.files[{c, r}] = std::move(bytes);
        }
    }
    // Tile (1, 1) has to exist, so a set needs at least one column and one row.
    t.first = *ReadPcxHeader(t.files.at({1, 1}));
    return t;
}

struct Loads {
    // Requests in the order they came, with repeats, so that both the order and a second opening
    // can be checked.
    std::vector<std::pair<int, int>> order;
    std::set<std::pair<int, int>> missing;  // tiles the loader cannot give
};

TileLoader LoaderOf(const TileSet& t, Loads& loads)
{
    // Both arguments are captured by reference and must outlive the loader.
    return [&t, &loads](std::int32_t c, std::int32_t r) -> std::optional<std::span<const std::uint8_t>> {
        // Noted before the lookup, so a request that fails is on record too.
        loads.order.emplace_back(c, r);
        auto it = t.files.find({c, r});
        if (it == t.files.end() || loads.missing.count({c, r}))
            return std::nullopt;
        // The span points into the map's own vector; changing the tile set while a decode runs
        // would leave it dangling.
        return std::span<const std::uint8_t>(it->second);
    };
}

TileArea Whole(const TileSet& t)
{
    // The area includes its right and bottom pixels, hence the minus 1.
    return {0, 0, t.Width() - 1, t.Height() - 1};
}

struct View {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t stride = 0;
    std::vector<std::uint8_t> pixels;
    // Rows are padded to a multiple of 4 bytes, so a width of 70 gets a stride of 72. Members are
    // initialised in the order of declaration: stride has to stay above pixels, whose size depends
    // on it.
    View(std::int32_t w, std::int32_t h) : width(w), height(h), stride((w + 3) / 4 * 4), pixels(std::size_t(stride * h), kUntouched) {}
    // Points into the pixel vector, so the target is good only while this view exists and the
    // vector keeps its size.
    ImageTarget Target() { return {pixels.data(), stride, width, height}; }
    std::uint8_t At(int u, int v) const { return pixels[std::size_t(v * stride + u)]; }
};

// Checks every pixel of the view against the oracle under the sampling rule, and that
// exactly the tiles holding sampled pixels were loaded, each once, row by row.
void ExpectRendered(const TileSet& t, const View& view, std::int32_t x0, std::int32_t y0, const InclusiveRect& r,
                    std::int32_t z, const TileArea& area, const Loads& loads)
{
    std::set<std::pair<int, int>> expectedTiles;
    int wrong = 0;
    for (int v = 0; v < view.height; ++v) {
        for (int u = 0; u < view.width; ++u) {
            std::uint8_t expected = kUntouched;
            // The rectangle's corner, not the view's, shows image pixel (x0, y0). For the strip
            // {20, 30, 119, 39} with origin (10, 5), view pixel (20, 30) shows (10, 5) and (21,
            // 30) shows (11, 5).
            const std::int64_t x = x0 + std::int64_t(u - r.left) * z;
            const std::int64_t y = y0 + std::int64_t(v - r.top) * z;
            // A pixel counts only inside both the rectangle and the area. The area test also keeps
            // the oracle lookup below within the mosaic.
            if (u >= r.left && u <= r.right && v >= r.top && v <= r.bottom && x >= area.left && x <= area.right
                && y >= area.top && y <= area.bottom) {
                expected = t.At(x, y);
                // Whole-number division gives the tile from 0, so 1 is added: x = 130 with tiles
                // of 64 is column 3.
                expectedTiles.emplace(int(x / t.tileWidth) + 1, int(y / t.tileHeight) + 1);
            }
            // Every mismatch is counted, but only the first five are described, to keep the output
            // readable.
            if (view.At(u, v) != expected && ++wrong <= 5)
                ADD_FAILURE() << "view pixel (" << u << ", " << v << ") is " << int(view.At(u, v)) << ", expected "
                              << int(expected);
        }
    }
    EXPECT_EQ(wrong, 0);
    const std::set<std::pair<int, int>> loaded(loads.order.begin(), loads.order.end());
    // Works both ways: a needed tile left out fails, and so does a tile opened although the
    // sampling step passes over it.
    EXPECT_EQ(loaded, expectedTiles);
    // The set above hides repeats, so the length of the list is compared as well.
    EXPECT_EQ(loads.order.size(), expectedTiles.size()) << "a tile was opened twice";
    // Swapping each pair to (row, column) makes the ordinary comparison sort by rows first.
    EXPECT_TRUE(std::is_sorted(loads.order.begin(), loads.order.end(),
                               [](auto a, auto b) { return std::pair(a.second, a.first) < std::pair(b.second, b.first); }));
}

} // namespace

TEST(MaptechTiles, SuffixAndAreas)
{
    EXPECT_EQ(TileSuffix(1, 1), "A01");
    EXPECT_EQ(TileSuffix(3, 7), "C07");
    EXPECT_EQ(TileSuffix(26, 99), "Z99");

    PcxHeader first;
    // The PCX maximum is the last pixel's number, so 639 stands for a width of 640.
    first.xMax = 639;
    first.yMax = 479;
    TileCorners whole;
    SetWholeImage(whole, 4, 5, 2560, 2400, first);
    EXPECT_EQ((std::vector<std::int32_t>{whole.nw.tileColumn, whole.nw.tileRow, whole.nw.x, whole.nw.y}),
              (std::vector<std::int32_t>{1, 1, 0, 0}));
    // Tile numbers count from 1 but pixels inside a tile from 0: column 4 at x 639 is image column
    // 3 * 640 + 639 = 2559.
    EXPECT_EQ((std::vector<std::int32_t>{whole.ne.tileColumn, whole.ne.x, whole.sw.tileRow, whole.sw.y}),
              (std::vector<std::int32_t>{4, 639, 5, 479}));
    const TileArea a = AreaOf(whole, 640, 480);
    EXPECT_EQ((std::vector<std::int32_t>{a.left, a.top, a.right, a.bottom}),
              (std::vector<std::int32_t>{0, 0, 2559, 2399}));

    struct Case {
        const char* name;
        CornerPixels px;
        TileArea expected;
    };
    const Case cases[] = {
        {"inside the first and last tiles", {100, 50, 2500, 2300}, {100, 50, 2500, 2300}},
        {"on tile edges", {640, 480, 1279, 959}, {640, 480, 1279, 959}},
        {"outside the image: cut to the image", {-25, -700, 3000, 2500}, {0, 0, 2559, 2399}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TileCorners n;
        SetNeatline(n, c.px, 4, 5, first);
        // Going to corners and back must give the same area. Right edge 1279 becomes tile 2 at x
        // 639 and returns as 640 + 639; 3000 is first cut to 2559.
        const TileArea got = AreaOf(n, 640, 480);
        EXPECT_EQ((std::vector<std::int32_t>{got.left, got.top, got.right, got.bottom}),
                  (std::vector<std::int32_t>{c.expected.left, c.expected.top, c.expected.right, c.expected.bottom}));
        // The south-east corner is stored on its own but shares its column with the north-east
        // corner and its row with the south-west one.
        EXPECT_EQ(n.se.tileColumn, n.ne.tileColumn);
        EXPECT_EQ(n.se.tileRow, n.sw.tileRow);
    }
}

TEST(MaptechTiles, RendersAsPcxtoppmAtEveryZoom)
{
    const TileSet small = MakeTiles(3, 2, 64, 48, 11);
    // Same seed as the set above, so the two differ in their run packing alone.
    const TileSet carried = MakeTiles(3, 2, 64, 48, 11, true);
    // 37 pixels fill four bytes and five bits of a plane, so the last byte of each line is only
    // partly used.
    const TileSet odd = MakeTiles(2, 3, 37, 29, 12);
    struct Case {
        const char* name;
        const TileSet* tiles;
        std::int32_t viewWidth, viewHeight;
        std::int32_t x0, y0;
        InclusiveRect rect;
        std::int32_t zoom;
        std::optional<TileArea> area;  // the whole image when absent
    };
    // Two traces: zoom 50 samples x at 0, 50, 100 and 150, in tile columns 1, 1, 2 and 3, while y
    // leaves the image after 50. From x0 = -9 at zoom 2 the first drawn view column is 5, where x
    // is 1.
    const Case cases[] = {
        {"whole image at zoom 1", &small, 192, 96, 0, 0, {0, 0, 191, 95}, 1, {}},
        {"runs across line ends", &carried, 192, 96, 0, 0, {0, 0, 191, 95}, 1, {}},
        {"odd tile size", &odd, 74, 87, 0, 0, {0, 0, 73, 86}, 1, {}},
        {"offset origin across tile edges", &small, 100, 60, 37, 21, {0, 0, 99, 59}, 1, {}},
        {"strip in the middle of the view", &small, 120, 80, 10, 5, {20, 30, 119, 39}, 1, {}},
        {"neatline inside the first and last tiles", &small, 192, 96, 0, 0, {0, 0, 191, 95}, 1,
         TileArea{70, 10, 150, 90}},
        {"view origin 10 pixels above and left of the image", &small, 80, 60, -10, -10, {0, 0, 79, 59}, 1, {}},
        {"zoom 2", &small, 96, 48, 0, 0, {0, 0, 95, 47}, 2, {}},
        {"zoom 3 from an odd origin", &small, 70, 40, 5, 7, {0, 0, 69, 39}, 3, {}},
        {"zoom 4 with a neatline", &small, 48, 24, 1, 2, {0, 0, 47, 23}, 4, TileArea{65, 13, 170, 80}},
        {"zoom 7, odd tiles", &odd, 20, 20, 3, 1, {0, 0, 19, 19}, 7, {}},
        {"zoom larger than a tile", &small, 4, 4, 0, 0, {0, 0, 3, 3}, 50, {}},
        {"rectangle past the view's right and bottom", &small, 50, 40, 30, 20, {10, 10, 80, 70}, 1, {}},
        {"negative origin at zoom 2", &small, 60, 40, -9, -5, {0, 0, 59, 39}, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        View view(c.viewWidth, c.viewHeight);
        // Fresh for each case, as the check compares the complete list of requests.
        Loads loads;
        TileScratch scratch;
        const TileArea area = c.area.value_or(Whole(*c.tiles));
        TileDecodeResult r = DecodeTiles(c.x0, c.y0, c.rect, c.zoom, area, c.tiles->first, LoaderOf(*c.tiles, loads),
                                         view.Target(), scratch);
        ASSERT_TRUE(r.ok()) << r.fault;
        ExpectRendered(*c.tiles, view, c.x0, c.y0, c.rect, c.zoom, area, loads);
    }
}

TEST(MaptechTiles, FullSizeTilesAtZoomOneAndFour)
{
    const TileSet t = MakeTiles(2, 2, 640, 480, 21);
    for (std::int32_t zoom : {1, 4}) {
        SCOPED_TRACE(zoom);
        // One tile: 640 x 480 at zoom 1, 160 x 120 at zoom 4.
        const std::int32_t w = 640 / zoom, h = 480 / zoom;
        // Two pixels more than one tile each way, so the picture runs on into the three
        // neighbouring tiles.
        View view(w + 2, h + 2);
        Loads loads;
        TileScratch scratch;
        const TileArea tileB2{640, 480, 1279, 959};
        TileDecodeResult r = DecodeTiles(0, 0, {0, 0, w + 1, h + 1}, zoom, Whole(t), t.first, LoaderOf(t, loads),
                                         view.Target(), scratch);
        ASSERT_TRUE(r.ok());
        ExpectRendered(t, view, 0, 0, {0, 0, w + 1, h + 1}, zoom, Whole(t), loads);
        View only(w + 2, h + 2);
        Loads loadsB2;
        // The same view size starting at B02, with the area now ending at that tile's edge: the
        // two extra columns and rows must stay undrawn.
        ASSERT_TRUE(DecodeTiles(640, 480, {0, 0, w + 1, h + 1}, zoom, tileB2, t.first, LoaderOf(t, loadsB2),
                                only.Target(), scratch)
                        .ok());
        EXPECT_EQ(loadsB2.order, (std::vector<std::pair<int, int>>{{2, 2}}));
        int drawn = 0;
        for (int v = 0; v < only.height; ++v)
            for (int u = 0; u < only.width; ++u)
                drawn += only.At(u, v) != kUntouched;
        // Exactly one tile's worth of samples: 640 * 480 = 307200 at zoom 1 and 160 * 120 = 19200
        // at zoom 4.
        EXPECT_EQ(drawn, w * h);
    }
}

TEST(MaptechTiles, OutsideTheNeatlineNothingIsOpened)
{
    const TileSet t = MakeTiles(3, 2, 64, 48, 31);
    const TileArea neat{70, 10, 150, 90};
    struct Case {
        const char* name;
        std::int32_t x0, y0;
    };
    // Right and below start a single pixel past the neatline's inclusive edges at 150 and 90, so
    // an error of one there would open a tile.
    for (const Case& c : {Case{"left of it", -200, 0}, Case{"right of it", 151, 0}, Case{"above it", 0, -100},
                          Case{"below it", 0, 91}}) {
        SCOPED_TRACE(c.name);
        View view(40, 30);
        Loads loads;
        TileScratch scratch;
        TileDecodeResult r = DecodeTiles(c.x0, c.y0, {0, 0, 39, 29}, 1, neat, t.first, LoaderOf(t, loads), view.Target(), scratch);
        // Having nothing to draw is a success, not a failure.
        EXPECT_TRUE(r.ok());
        EXPECT_TRUE(loads.order.empty());
        // Counts the padding bytes at the row ends too, so a write there would be noticed.
        EXPECT_EQ(std::count(view.pixels.begin(), view.pixels.end(), kUntouched), std::ptrdiff_t(view.pixels.size()));
    }
}

TEST(MaptechTiles, FailuresNameTheTile)
{
    TileSet t = MakeTiles(3, 2, 64, 48, 41);
    struct Case {
        const char* name;
        // Damages either the tile bytes or the loader, which is why it gets both.
        std::function<void(TileSet&, Loads&)> spoil;
        TileDecodeResult::Status status;
        int column, row;
        const char* fault;
    };
    // In a PCX header byte 65 is the number of planes and byte 8 the low byte of the last column's
    // number, so 31 makes the tile 32 pixels wide. The header takes 128 bytes, more than the 100
    // left in the last case.
    const Case cases[] = {
        {"a tile that cannot be read", [](TileSet&, Loads& l) { l.missing.insert({2, 1}); },
         TileDecodeResult::Status::LoadFailed, 2, 1, ""},
        {"a tile of one plane",
         [](TileSet& s, Loads&) { s.files[{3, 2}][65] = 1; }, TileDecodeResult::Status::BadTile, 3, 2,
         "1 bit planes; a chart tile has 4"},
        {"a tile of another size",
         [](TileSet& s, Loads&) { s.files[{1, 2}][8] = 31; }, TileDecodeResult::Status::BadTile, 1, 2,
         "32 x 48 pixels; the chart's tiles have 64 x 48"},
        {"a truncated tile",
         [](TileSet& s, Loads&) { s.files[{2, 2}].resize(s.files[{2, 2}].size() / 2); },
         TileDecodeResult::Status::BadTile, 2, 2, nullptr},
        {"a file shorter than a PCX header",
         [](TileSet& s, Loads&) { s.files[{1, 1}].resize(100); }, TileDecodeResult::Status::BadTile, 1, 1,
         "no PCX header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy, so that the damage of one case does not carry over into the next.
        TileSet spoilt = t;
        Loads loads;
        c.spoil(spoilt, loads);
        View view(192, 96);
        TileScratch scratch;
        // The reference header comes from the intact set, so it stays valid even where tile A01
        // itself is damaged.
        TileDecodeResult r = DecodeTiles(0, 0, {0, 0, 191, 95}, 1, Whole(spoilt), t.first, LoaderOf(spoilt, loads),
                                         view.Target(), scratch);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.column, c.column);
        EXPECT_EQ(r.row, c.row);
        // The line where truncated data end depends on the packing, so that case has no full text
        // to compare.
        if (c.fault) {
            EXPECT_EQ(r.fault, c.fault);
        } else {
            // Searching backwards from position 0 can only match at the very start of the text.
            EXPECT_EQ(r.fault.rfind("the image data end in line ", 0), 0u) << r.fault;
        }
    }
}
