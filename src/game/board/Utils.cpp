/*
 * Converts between grid points and world positions, walks lines over the grid, and finds levels by
 * a global index. The plain line walk steps an error term from the first point to the last, while
 * the on-board walk uses LineWalk to jump straight to the first step whose long axis is on the
 * board and then continues with the same arithmetic. Both thick variants pass their line through
 * ForEachThickCopy, so they differ only in the walk they run. The level look-ups count through the
 * chapters in one shared order, so a level and its chapter agree for the same index.
 */
#include "game/board/Utils.hpp"

#include "game/board/GameConstants.hpp"
#include "game/board/RemoteConfigsService.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr float HalfCell = GameConstants::GridDencity / 2;
// The board's corner lies half a cell below zero, which puts the centre of cell (0, 0) at world
// zero.
constexpr float OriginOffset = -HalfCell;
constexpr float BoardHeight = GameConstants::GridH * GameConstants::GridDencity;

int Sign(std::int64_t v) { return (v > 0) - (v < 0); }

int RoundHalfToEven(float v)
{
    // Positions far off the board still give a point off the board rather than an overflow.
    const float clamped = std::clamp(v, -1.0e9f, 1.0e9f);
    // In the default rounding mode 2.5 gives 2 and 3.5 gives 4.
    return static_cast<int>(std::nearbyint(clamped));
}

// The line walk as a closed form: after k steps the long axis has moved k times and the short axis once per
// overflow of the error term, floor((longest / 2 + k * shortest) / longest) times.
struct LineWalk {
    LineWalk(int x, int y, int x2, int y2)
    {
        const std::int64_t w = std::int64_t{x2} - x;
        const std::int64_t h = std::int64_t{y2} - y;
        // The comparison is strict, so a tie makes y the long axis, as in SetLineBetweenTwoPoints;
        // both walks must choose alike to give the same points.
        xLong = std::llabs(w) > std::llabs(h);
        longest = static_cast<std::uint64_t>(xLong ? std::llabs(w) : std::llabs(h));
        shortest = static_cast<std::uint64_t>(xLong ? std::llabs(h) : std::llabs(w));
        longStart = xLong ? x : y;
        shortStart = xLong ? y : x;
        longSign = Sign(xLong ? w : h);
        shortSign = Sign(xLong ? h : w);
    }

    // Short-axis moves made after k steps. From (0, 0) to (5, 2), longest is 5 and shortest 2: k =
    // 1 gives (2 + 2) / 5 = 0 and k = 2 gives (2 + 4) / 5 = 1, so the walk goes through (1, 0) and
    // (2, 1).
    std::uint64_t PrimarySteps(std::uint64_t k) const
    {
        // k and shortest are below 2^32, so the product fits.
        return longest == 0 ? 0 : (longest / 2 + k * shortest) / longest;
    }

    bool xLong;
    std::uint64_t longest;
    std::uint64_t shortest;
    std::int64_t longStart;
    std::int64_t shortStart;
    int longSign;
    int shortSign;
};

// The five thin lines of a thick line: itself, then shifted right, left, up and down, each end clamped to the
// board by itself. min(v, max - 1) + 1 is min(v + 1, max) without the overflow at the top of the int range.
template <class Line>
void ForEachThickCopy(int x, int y, int x2, int y2, Line line)
{
    constexpr int maxX = GameConstants::GridW - 1;
    constexpr int maxY = GameConstants::GridH - 1;
    line(x, y, x2, y2);
    // Each end is limited separately, so an end already in the last column stays there while the
    // other still moves; such a copy can have a slightly different slope from the line itself.
    line(std::min(x, maxX - 1) + 1, y, std::min(x2, maxX - 1) + 1, y2);
    line(std::max(x, 1) - 1, y, std::max(x2, 1) - 1, y2);
    line(x, std::min(y, maxY - 1) + 1, x2, std::min(y2, maxY - 1) + 1);
    line(x, std::max(y, 1) - 1, x2, std::max(y2, 1) - 1);
}

// Steps k of [0, longest] at which the long axis lies in [0, limit].
bool LongAxisRange(const LineWalk& walk, std::int64_t limit, std::uint64_t& first, std::uint64_t& last)
{
    std::int64_t lo = 0;
    std::int64_t hi = static_cast<std::int64_t>(walk.longest);
    // Solves 0 <= longStart + k * longSign <= limit for k. Starting at -3 and moving up with limit
    // 8 and longest 20, k runs from 3 to 11, which covers coordinates 0 to 8.
    if (walk.longSign > 0) {
        lo = std::max(lo, -walk.longStart);
        hi = std::min(hi, limit - walk.longStart);
    } else if (walk.longSign < 0) {
        lo = std::max(lo, walk.longStart - limit);
        // A zero sign means both ends are the same point, so there is just step 0 and it is either
        // on the board or not.
        hi = std::min(hi, walk.longStart);
    } else if (walk.longStart < 0 || walk.longStart > limit) {
        return false;
    }
    if (lo > hi) {
        return false;
    }
    first = static_cast<std::uint64_t>(lo);
    last = static_cast<std::uint64_t>(hi);
    return true;
}

} // namespace

Engine::Vector3 Utils::ConvertGridPositionToWorldPosition(GridPoint gridPosition)
{
    return ConvertGridPositionToWorldPosition(gridPosition.x, gridPosition.y);
}

Engine::Vector3 Utils::ConvertGridPositionToWorldPosition(int X, int Y)
{
    return {X * GameConstants::GridDencity + (OriginOffset + HalfCell),
            Y * GameConstants::GridDencity + (OriginOffset + HalfCell), 0};
}

Engine::Vector3 Utils::ConvertGridPositionToLocalPosition(int X, int Y)
{
    return {X * GameConstants::GridDencity + HalfCell, Y * GameConstants::GridDencity + HalfCell, 0};
}

GridPoint Utils::ConvertWorldPositionToGridPosition(Engine::Vector3 position)
{
    // The two offsets cancel, mirroring the world conversion above; what remains is a division by
    // the cell size.
    const float vx = position.x - OriginOffset + (-HalfCell);
    const float vy = position.y - OriginOffset + (-HalfCell);
    return {RoundHalfToEven(vx * (1 / GameConstants::GridDencity)),
            RoundHalfToEven(vy * (1 / GameConstants::GridDencity))};
}

Engine::Vector3 Utils::CorrectPerspectiveForObjectWorldPosition(Engine::Vector3 position)
{
    // The upward shift grows linearly with height: none at y = 0, the full correction factor at
    // BoardHeight.
    return {position.x, position.y + position.y * GameConstants::PerspectiveCorrectionFactor / BoardHeight,
            position.z};
}

Engine::Vector3 Utils::CorrectPerspectiveForObjectWorldPosition(Engine::Vector3 position, int gridPositionY)
{
    // Here the shift depends on the given row instead of the position's own y, so objects at
    // different heights in one row move by the same amount.
    return {position.x,
            position.y + gridPositionY * GameConstants::PerspectiveCorrectionFactor / GameConstants::GridH,
            position.z};
}

void Utils::SetLineBetweenTwoPoints(GridPoint startPoint, GridPoint endPoint,
                                    const LineElementHandler& setLineElementHandler)
{
    SetLineBetweenTwoPoints(startPoint.x, startPoint.y, endPoint.x, endPoint.y, setLineElementHandler);
}

void Utils::SetLineBetweenTwoPoints(int x, int y, int x2, int y2, const LineElementHandler& setLineElementHandler)
{
    // 64-bit working values: the differences of two ints need not fit an int.
    const std::int64_t w = std::int64_t{x2} - x;
    const std::int64_t h = std::int64_t{y2} - y;
    const int px = Sign(w);
    const int py = Sign(h);
    std::int64_t longest = std::llabs(w);
    std::int64_t shortest = std::llabs(h);
    int sx = px;
    int sy = 0;
    // Until here x is taken as the long axis; when it is not strictly longer, the lengths swap and
    // the straight step becomes vertical.
    if (!(longest > shortest)) {
        longest = std::llabs(h);
        shortest = std::llabs(w);
        sx = 0;
        sy = py;
    }
    std::int64_t numerator = longest / 2;
    std::int64_t cx = x;
    std::int64_t cy = y;
    // The bound is inclusive, so longest + 1 points are reported, and a line whose ends coincide
    // still reports its one point.
    for (std::int64_t i = 0; i <= longest; ++i) {
        setLineElementHandler(static_cast<int>(cx), static_cast<int>(cy));
        numerator += shortest;
        // One subtraction is enough: numerator stays below longest and shortest is at most
        // longest. An overflow moves both axes, otherwise the long one moves alone.
        if (numerator >= longest) {
            numerator -= longest;
            cx += px;
            cy += py;
        } else {
            cx += sx;
            cy += sy;
        }
    }
}

void Utils::SetLineWithDethBetweenTwoPoints(GridPoint startPoint, GridPoint endPoint,
                                            const LineElementHandler& setLineElementHandler)
{
    SetLineWithDethBetweenTwoPoints(startPoint.x, startPoint.y, endPoint.x, endPoint.y, setLineElementHandler);
}

void Utils::SetLineWithDethBetweenTwoPoints(int x, int y, int x2, int y2,
                                            const LineElementHandler& setLineElementHandler)
{
    ForEachThickCopy(x, y, x2, y2, [&](int ax, int ay, int bx, int by) {
        SetLineBetweenTwoPoints(ax, ay, bx, by, setLineElementHandler);
    });
}

void Utils::SetLineBetweenTwoPointsOnBoard(int x, int y, int x2, int y2,
                                           const LineElementHandler& setLineElementHandler)
{
    const LineWalk walk(x, y, x2, y2);
    const std::int64_t longLimit = (walk.xLong ? GameConstants::GridW : GameConstants::GridH) - 1;
    const std::int64_t shortLimit = (walk.xLong ? GameConstants::GridH : GameConstants::GridW) - 1;
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    if (!LongAxisRange(walk, longLimit, first, last)) {
        return;
    }
    // Restores the state the full walk would have after the skipped steps: the quotient is the
    // short-axis moves, the remainder the error term. From (-4, 0) to (6, 4), first is 4 and 5 + 4
    // * 4 = 21, so primary is 2 and numerator 1. The zero test avoids a remainder by zero for a
    // single point.
    std::uint64_t primary = walk.PrimarySteps(first);
    std::uint64_t numerator = walk.longest == 0 ? 0 : (walk.longest / 2 + first * walk.shortest) % walk.longest;
    for (std::uint64_t k = first; k <= last; ++k) {
        const std::int64_t l = walk.longStart + static_cast<std::int64_t>(k) * walk.longSign;
        const std::int64_t s = walk.shortStart + static_cast<std::int64_t>(primary) * walk.shortSign;
        // The short axis is tested at each step and the loop goes on after a miss, because a line
        // can enter the board later. The long-axis range already limits the number of steps.
        if (s >= 0 && s <= shortLimit) {
            setLineElementHandler(static_cast<int>(walk.xLong ? l : s), static_cast<int>(walk.xLong ? s : l));
        }
        numerator += walk.shortest;
        if (numerator >= walk.longest) {
            numerator -= walk.longest;
            ++primary;
        }
    }
}

void Utils::SetLineWithDethBetweenTwoPointsOnBoard(int x, int y, int x2, int y2,
                                                   const LineElementHandler& setLineElementHandler)
{
    ForEachThickCopy(x, y, x2, y2, [&](int ax, int ay, int bx, int by) {
        SetLineBetweenTwoPointsOnBoard(ax, ay, bx, by, setLineElementHandler);
    });
}

std::optional<std::string> Utils::GetLevelIdByLevelIdx(int idx, const RemoteConfigsService& remoteConfigsService)
{
    return GetLevelIdByLevelIdx(idx, remoteConfigsService.ChaptersListConfig());
}

std::optional<std::string> Utils::GetChapterIdByLevelIdx(int idx, const RemoteConfigsService& remoteConfigsService)
{
    return GetChapterIdByLevelIdx(idx, remoteConfigsService.ChaptersListConfig());
}

std::optional<std::string> Utils::GetLevelIdByLevelIdx(int idx, const ChaptersListConfig& chapters)
{
    // The counter runs on across chapters, and a chapter without levels adds nothing: with 3, 0
    // and 2 levels, index 3 is the first level of the third chapter. A negative index matches
    // nothing.
    int counter = 0;
    for (const ChapterConfig& chapter : chapters.ChapterConfigs) {
        for (const std::string& id : chapter.LevelsIds) {
            if (counter == idx) {
                return id;
            }
            ++counter;
        }
    }
    return std::nullopt;
}

std::optional<std::string> Utils::GetChapterIdByLevelIdx(int idx, const ChaptersListConfig& chapters)
{
    // Must count exactly as GetLevelIdByLevelIdx does, or a level would be paired with the wrong
    // chapter.
    int counter = 0;
    for (const ChapterConfig& chapter : chapters.ChapterConfigs) {
        for (std::size_t i = 0; i < chapter.LevelsIds.size(); ++i) {
            if (counter == idx) {
                return chapter.ChapterId;
            }
            ++counter;
        }
    }
    return std::nullopt;
}

int Utils::NearestValidLevelIdx(int idx, const RemoteConfigsService& remoteConfigsService)
{
    return NearestValidLevelIdx(idx, remoteConfigsService.ChaptersListConfig());
}

int Utils::NearestValidLevelIdx(int idx, const ChaptersListConfig& chapters)
{
    std::size_t count = 0;
    for (const ChapterConfig& chapter : chapters.ChapterConfigs) {
        count += chapter.LevelsIds.size();
    }
    // Handled before the cast and the subtraction below: a negative index would turn into a huge
    // unsigned value, and count - 1 would wrap when there are no levels. With 5 levels, index 7
    // gives 4.
    if (idx <= 0 || count == 0) {
        return 0;
    }
    return static_cast<std::size_t>(idx) < count ? idx : static_cast<int>(count - 1);
}
