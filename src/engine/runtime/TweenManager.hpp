#pragma once

#include "engine/runtime/Math.hpp"
#include "engine/runtime/Tween.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Engine {

/// Owns the running tweens and advances them once per frame (see Tween for the timing).
class TweenManager {
public:
    /// Tweens a value of type T (float, Vector2, Vector3, Color) from its value when the tween first moves
    /// to `end` over `duration` seconds. The getter is read once, on the first advance.
    template <class T>
    TweenHandle To(std::function<T()> getter, std::function<void(T)> setter, T end, double duration)
    {
        auto start = std::make_shared<std::optional<T>>();
        auto apply = [getter = std::move(getter), setter = std::move(setter), end, start](float t) {
            if (!start->has_value()) {
                *start = getter();
            }
            setter(Lerp(**start, end, t));
        };
        return Add(std::make_shared<Tween>(std::move(apply), duration));
    }

    /// Tweens from `from` to `to` whatever the current value is.
    template <class T>
    TweenHandle FromTo(T from, T to, std::function<void(T)> setter, double duration)
    {
        auto apply = [setter = std::move(setter), from, to](float t) { setter(Lerp(from, to, t)); };
        return Add(std::make_shared<Tween>(std::move(apply), duration));
    }

    /// A tween with no value of its own: only the callbacks and the wait (a timer).
    TweenHandle Delay(double duration);

    TweenHandle Add(TweenHandle tween);
    void BeginFrame(std::int64_t frame) { _frame = frame; }
    void Update(double gameDelta, double realDelta);
    void KillAll();
    std::size_t Count() const { return _tweens.size(); }

private:
    std::vector<TweenHandle> _tweens;
    std::int64_t _frame = 0;
};

} // namespace Engine
