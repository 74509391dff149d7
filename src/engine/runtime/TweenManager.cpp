/*
 * Owns the list of running tweens, advances them in the order they were added and drops the
 * inactive ones after each pass. Add stamps a tween with _frame, and Update skips it until _frame
 * has moved past that stamp.
 */
#include "engine/runtime/TweenManager.hpp"

#include "engine/runtime/Console.hpp"

#include <algorithm>
#include <exception>
#include <string>

namespace Engine {

TweenHandle TweenManager::Delay(double duration) { return Add(std::make_shared<Tween>(Tween::Apply{}, duration)); }

TweenHandle TweenManager::Add(TweenHandle tween)
{
    tween->_createdFrame = _frame;
    _tweens.push_back(tween);
    return tween;
}

void TweenManager::Update(double gameDelta, double realDelta)
{
    // The count is fixed and the handle copied because a handler may add tweens, which can
    // reallocate the vector during the loop.
    const std::size_t count = _tweens.size();
    for (std::size_t i = 0; i < count; ++i) {
        TweenHandle tween = _tweens[i];
        if (!tween->_active || tween->_createdFrame >= _frame) {
            continue;
        }
        try {
            tween->Advance(gameDelta, realDelta);
        } catch (const std::exception& error) {
            // Marks the failed tween for the erase below, so the remaining ones still advance.
            tween->_active = false;
            Console::LogException(std::string("tween stopped by an error: ") + error.what());
        }
    }
    std::erase_if(_tweens, [](const TweenHandle& t) { return !t->_active; });
}

void TweenManager::KillAll()
{
    for (auto& tween : _tweens) {
        tween->Kill();
    }
    _tweens.clear();
}

} // namespace Engine
