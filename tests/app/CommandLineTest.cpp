/*
 * Gives ParseCommandLine one long valid argument list and then a table of broken ones. The first
 * test follows each flag to its field in the options; the second asks only that a refusal carries
 * some message, so the wording is free to change.
 */
#include "app/CommandLine.hpp"

#include <gtest/gtest.h>

namespace {

TEST(CommandLine, ReadsTheStartFlags)
{
    ParsedOptions parsed = ParseCommandLine({"--headless", "--frames", "120", "--data-dir", "/tmp/d", "--scene",
                                             "GameLevel", "--level", "7", "--safe-area", "0,80,0,34", "--screenshot",
                                             "shot.png", "--input-script", "s.txt", "--dump-state", "d.json",
                                             "--window-size", "1080,2340"});
    // Stops here on failure, because the fields checked below mean nothing after a refused parse.
    ASSERT_TRUE(parsed.Ok()) << parsed.error;
    const GameOptions& o = parsed.options;
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.frames, 120);
    EXPECT_EQ(o.dataDir, std::filesystem::path("/tmp/d"));
    EXPECT_EQ(o.scene, "GameLevel");
    EXPECT_EQ(o.level, 7);
    EXPECT_EQ(o.safeArea, (std::vector<int>{0, 80, 0, 34}));
    EXPECT_EQ(o.screenshot, std::filesystem::path("shot.png"));
    EXPECT_EQ(o.inputScript, std::filesystem::path("s.txt"));
    EXPECT_EQ(o.dumpState, std::filesystem::path("d.json"));
    EXPECT_EQ(o.windowSize, (std::pair{1080, 2340}));
}

TEST(CommandLine, RefusesMalformedValuesWithAMessage)
{
    // Some rows are well formed but out of range: level 0, a negative inset, and the window sizes
    // 100,200 and 9000,9000. The others lack a value, have the wrong number of parts, are not
    // numeric or name an unknown flag.
    const std::vector<std::vector<std::string>> bad = {
        {"--level", "0"},          {"--level", "x"},           {"--level"},
        {"--safe-area", "1,2,3"},  {"--safe-area", "1,2,3,-4"}, {"--safe-area", "1,2,3,4,5"},
        {"--safe-area", "a,b,c,d"}, {"--scene"},               {"--frames", "-1"},
        {"--input-script"},        {"--input-script", ""},     {"--dump-state"},
        {"--window-size"},         {"--window-size", "1080"},  {"--window-size", "100,200"},
        {"--window-size", "1080,x"}, {"--window-size", "9000,9000"},
        {"--bogus"}};
    for (const auto& arguments : bad) {
        ParsedOptions parsed = ParseCommandLine(arguments);
        EXPECT_FALSE(parsed.Ok()) << arguments.front();
        EXPECT_FALSE(parsed.error.empty());
    }
}

} // namespace
