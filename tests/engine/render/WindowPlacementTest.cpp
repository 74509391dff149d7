/*
 * Runs a table of window requests and display areas through PlaceWindow and compares the
 * rectangles it returns, with no window or display involved.
 */
#include "engine/render/WindowPlacement.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace Engine::Render {
// Stands in the namespace of ScreenRect because GoogleTest finds it by argument-dependent lookup;
// failures then show "826,20 540x640" instead of raw bytes.
void PrintTo(const ScreenRect& r, std::ostream* out) { *out << r.x << "," << r.y << " " << r.width << "x" << r.height; }
} // namespace Engine::Render

namespace {

using namespace Engine::Render;

struct PlacementCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    std::string name;
    WindowRequest request;
    std::vector<ScreenRect> displays;
    ScreenRect expected;
};

void PrintTo(const PlacementCase& c, std::ostream* out) { *out << c.name; }

class WindowPlacement : public testing::TestWithParam<PlacementCase> {};

TEST_P(WindowPlacement, KeepsTheWholeWindowOnADisplay)
{
    const PlacementCase& c = GetParam();
    EXPECT_EQ(PlaceWindow(c.request, c.displays), c.expected);
}

const ScreenRect kLaptop{0, 0, 1366, 740};        // 768 high less a panel
const ScreenRect kRightMonitor{1366, 0, 1920, 1050};
// Ends at x = 0, where the laptop begins, and starts 100 lower, so a window asked for at y = 50
// moves down to 100.
const ScreenRect kLeftMonitor{-1280, 100, 1280, 1000};

// Worked numbers: the right edge allows x up to 1366 - 540 = 826. Keeping the shape at height 740
// gives a width of 540 * 740 / 960 = 416, centred at (1366 - 416) / 2 = 475. Without a position
// the first display listed is used: 1366 + (1920 - 540) / 2 and (1050 - 960) / 2 = 45. A window at
// x = 1300 has 66 columns on the laptop and 474 on the right monitor, so it goes to the latter.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowPlacement,
    testing::Values(
        PlacementCase{"fits_as_asked", {{{100, 50}}, 540, 640, 360, 640}, {kLaptop}, {100, 50, 540, 640}},
        PlacementCase{"past_the_right_edge_moves_left", {{{1200, 20}}, 540, 640, 360, 640}, {kLaptop},
                      {826, 20, 540, 640}},
        PlacementCase{"above_the_top_moves_down", {{{10, -300}}, 540, 640}, {kLaptop}, {10, 0, 540, 640}},
        PlacementCase{"on_an_unplugged_monitor_comes_to_the_primary_one", {{{4000, 200}}, 540, 700}, {kLaptop},
                      {826, 40, 540, 700}},
        PlacementCase{"taller_than_the_display_is_cut_to_it", {{{0, 0}}, 540, 960, 360, 640}, {kLaptop},
                      {0, 0, 540, 740}},
        PlacementCase{"a_default_size_keeps_its_shape", {std::nullopt, 540, 960, 360, 640, true}, {kLaptop},
                      {475, 0, 416, 740}},
        PlacementCase{"without_a_position_it_is_centred", {std::nullopt, 540, 960}, {kRightMonitor, kLaptop},
                      {1366 + 690, 45, 540, 960}},
        PlacementCase{"stays_on_the_monitor_it_overlaps_most", {{{1300, 10}}, 540, 960}, {kLaptop, kRightMonitor},
                      {1366, 10, 540, 960}},
        PlacementCase{"a_monitor_left_of_the_primary_one_has_negative_coordinates", {{{-900, 50}}, 540, 960},
                      {kLaptop, kLeftMonitor}, {-900, 100, 540, 960}},
        PlacementCase{"below_the_minimum_is_raised_to_it", {{{10, 10}}, 200, 300, 360, 640}, {kLaptop},
                      {10, 10, 360, 640}},
        PlacementCase{"a_display_smaller_than_the_minimum_wins", {{{0, 0}}, 540, 960, 360, 640}, {{0, 0, 320, 480}},
                      {0, 0, 320, 480}},
        PlacementCase{"no_display_leaves_the_request", {{{5, 6}}, 540, 960}, {}, {5, 6, 540, 960}}),
    [](const testing::TestParamInfo<PlacementCase>& param) { return param.param.name; });

} // namespace
