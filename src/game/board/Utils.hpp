#pragma once

#include "engine/runtime/Math.hpp"
#include "game/board/GridPoint.hpp"

#include <functional>
#include <optional>
#include <string>

class RemoteConfigsService;
struct ChaptersListConfig;

/// Board geometry, line rasterisers and level-index look-ups; stateless.
class Utils {
public:
    using LineElementHandler = std::function<void(int x, int y)>;

    static Engine::Vector3 ConvertGridPositionToWorldPosition(GridPoint gridPosition);
    static Engine::Vector3 ConvertGridPositionToWorldPosition(int X, int Y);
    /// Centre of the cell measured from the board's corner, for objects placed under the board.
    static Engine::Vector3 ConvertGridPositionToLocalPosition(int X, int Y);
    /// Nearest grid point, halves to even; not clamped, so a position off the board gives a point off it.
    static GridPoint ConvertWorldPositionToGridPosition(Engine::Vector3 position);
    static Engine::Vector3 CorrectPerspectiveForObjectWorldPosition(Engine::Vector3 position);
    static Engine::Vector3 CorrectPerspectiveForObjectWorldPosition(Engine::Vector3 position, int gridPositionY);

    /// Every grid point of the integer line walk from start to end, once each, in order, both ends included.
    /// Not clipped: callers pass points on the board.
    static void SetLineBetweenTwoPoints(GridPoint startPoint, GridPoint endPoint,
                                        const LineElementHandler& setLineElementHandler);
    static void SetLineBetweenTwoPoints(int x, int y, int x2, int y2, const LineElementHandler& setLineElementHandler);
    /// The line and its copies shifted one point right, left, up and down (ends clamped to the board), one
    /// after the other; a point can be reported up to five times.
    static void SetLineWithDethBetweenTwoPoints(GridPoint startPoint, GridPoint endPoint,
                                                const LineElementHandler& setLineElementHandler);
    static void SetLineWithDethBetweenTwoPoints(int x, int y, int x2, int y2,
                                                const LineElementHandler& setLineElementHandler);

    /// The points of SetLineBetweenTwoPoints that lie on the board, in the same order, in time bounded by the
    /// board's size however far off the board the ends are. For lines from outside data.
    static void SetLineBetweenTwoPointsOnBoard(int x, int y, int x2, int y2,
                                               const LineElementHandler& setLineElementHandler);
    /// SetLineWithDethBetweenTwoPoints restricted to the board in the same way.
    static void SetLineWithDethBetweenTwoPointsOnBoard(int x, int y, int x2, int y2,
                                                       const LineElementHandler& setLineElementHandler);

    /// Level id at a global level index (chapters in order, their levels in order), or none when out of range.
    static std::optional<std::string> GetLevelIdByLevelIdx(int idx, const RemoteConfigsService& remoteConfigsService);
    /// Chapter id of the chapter holding a global level index, or none when out of range.
    static std::optional<std::string> GetChapterIdByLevelIdx(int idx,
                                                             const RemoteConfigsService& remoteConfigsService);
    /// The same look-ups over the chapter list itself (tools and tests have no service).
    static std::optional<std::string> GetLevelIdByLevelIdx(int idx, const ChaptersListConfig& chapters);
    static std::optional<std::string> GetChapterIdByLevelIdx(int idx, const ChaptersListConfig& chapters);

    /// The valid global level index nearest to `idx`: 0 below the list, the last level beyond it, `idx`
    /// itself inside it (0 when there are no levels). For stored indexes, which a shorter level list or a
    /// damaged store can leave outside the list; the stored value itself is left alone.
    static int NearestValidLevelIdx(int idx, const RemoteConfigsService& remoteConfigsService);
    static int NearestValidLevelIdx(int idx, const ChaptersListConfig& chapters);
};
