/*
 * Runs the line solver over the levels listed by the chapters and turns the results into a
 * plain-text difficulty table. CollectStats walks the chapters and their ids in play order, making
 * a row per id and a summary per chapter, while FormatStats only reads the finished table and does
 * no solving. A minimum of -1 marks a level without a winning set, and AllSolved, the notes and
 * the final solved count all test for it.
 */
#include "levels/LevelStats.hpp"

#include "levels/LevelBoard.hpp"
#include "levels/LevelSolver.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace LevelTool {

bool StatsTable::AllSolved() const
{
    return std::all_of(Rows.begin(), Rows.end(), [](const LevelStatsRow& row) { return row.MinimumLines >= 0; });
}

StatsTable CollectStats(const LevelData& data)
{
    StatsTable table;
    int number = 0;
    for (const ChapterConfig& chapter : data.Chapters.ChapterConfigs) {
        ChapterStats summary;
        summary.ChapterId = chapter.ChapterId;
        for (const std::string& id : chapter.LevelsIds) {
            LevelStatsRow row;
            row.Number = ++number;
            row.LevelId = id;
            row.ChapterId = chapter.ChapterId;
            const LevelConfig* level = data.Levels.FindLevel(id);
            // An id without a level config still takes a row and a number, so the numbers after it
            // do not shift. Its MinimumLines keeps the default -1, which makes AllSolved false,
            // and it stays out of the chapter's Levels and averages.
            if (level == nullptr) {
                table.Rows.push_back(row);
                continue;
            }
            row.LineCount = level->LineCount;
            row.HasBushes = level->HasHiddenUnits();
            LevelBoard board(*level);
            SolveSettings settings;
            settings.CountHelpfulLines = true;
            if (id == data.Chapters.IntroTutorialLevelId) {
                settings.Columns = IntroTutorialColumns;
            }
            const SolveResult result = Solve(board, settings);
            // MaxLines is left at its default, so -1 means no win within the level's own
            // LineCount. A board that starts cut off gives 0, since Solve reports it solved with
            // an empty set.
            row.MinimumLines = result.Solved ? static_cast<int>(result.Lines.size()) : -1;
            row.Effort = result.Evaluations;
            row.HelpfulLines = result.HelpfulLines;
            row.Seconds = result.Seconds;
            table.Seconds += result.Seconds;
            ++summary.Levels;
            // The sums become averages after the loop. An unsolved level adds 0 instead of -1 but
            // still counts in Levels: minimums 2, 4 and unsolved average 2.00.
            summary.AverageMinimum += std::max(row.MinimumLines, 0);
            summary.AverageEffort += static_cast<double>(row.Effort);
            table.Rows.push_back(row);
        }
        // A chapter with no ids, or only unknown ones, keeps its zeros instead of dividing by
        // zero.
        if (summary.Levels > 0) {
            summary.AverageMinimum /= summary.Levels;
            summary.AverageEffort /= summary.Levels;
        }
        table.Chapters.push_back(summary);
    }
    return table;
}

std::string FormatStats(const StatsTable& table)
{
    std::string text = fmt::format("{:>3}  {:<16} {:<10} {:>5} {:>4} {:>8} {:>8}  {}\n", "#", "level", "chapter",
                                   "lines", "min", "effort", "helpful", "note");
    std::vector<std::string> easy;
    for (const LevelStatsRow& row : table.Rows) {
        std::string note;
        if (row.MinimumLines < 0) {
            note = "NOT SOLVED within LineCount";
        } else if (row.Easy()) {
            // Easy takes a gap of at least two lines: with LineCount 4, a minimum of 2 is easy and
            // 3 is not.
            note = "easy";
            easy.push_back(row.LevelId);
        }
        if (row.HasBushes) {
            note += note.empty() ? "bushes" : ", bushes";
        }
        // The column widths repeat those of the header above, so both formats have to change
        // together.
        text += fmt::format("{:>3}  {:<16} {:<10} {:>5} {:>4} {:>8} {:>8}  {}\n", row.Number, row.LevelId,
                            row.ChapterId, row.LineCount, row.MinimumLines < 0 ? std::string("-") : std::to_string(row.MinimumLines),
                            row.Effort, row.HelpfulLines, note);
    }
    for (const ChapterStats& chapter : table.Chapters) {
        text += fmt::format("chapter {}: {} levels, average minimum {:.2f} lines, average effort {:.0f} boards\n",
                            chapter.ChapterId, chapter.Levels, chapter.AverageMinimum, chapter.AverageEffort);
    }
    std::string easyList;
    for (const std::string& id : easy) {
        easyList += (easyList.empty() ? "" : ", ") + id;
    }
    text += fmt::format("easy levels (minimum more than one line below LineCount): {}\n",
                        easyList.empty() ? "none" : easyList);
    const auto solved = std::count_if(table.Rows.begin(), table.Rows.end(),
                                      [](const LevelStatsRow& row) { return row.MinimumLines >= 0; });
    text += fmt::format("solved {} of {} levels in {:.2f} s\n", solved, table.Rows.size(), table.Seconds);
    return text;
}

} // namespace LevelTool
