/*
 * Update counts frames while the Measure routine, begun in Start, publishes and resets the count
 * after each wait.
 */
#include "app/services/FPSCounter.hpp"

#include "engine/runtime/TemplateFields.hpp"

void FPSCounter::Deserialize(const Engine::TemplateFields& fields) { fields.Read("deltaTime", deltaTime); }

void FPSCounter::Start()
{
    calculatedFPS = 0;
    StartRoutine(Measure());
}

void FPSCounter::Update(float frameDeltaTime)
{
    (void)frameDeltaTime;
    ++fpsCount;
}

Engine::Routine FPSCounter::Measure()
{
    while (true) {
        co_yield Engine::WaitForSecondsRealtime{deltaTime};
        // This is the count per period, not per second: at 60 frames a second, a deltaTime of 2
        // gives about 120.
        calculatedFPS = fpsCount;
        fpsCount = 0;
    }
}
