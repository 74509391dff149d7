#pragma once

#include "engine/runtime/Component.hpp"
#include "engine/runtime/Routine.hpp"

/// Counts frames over periods of real time. It draws nothing; scenes and tools read calculatedFPS.
///
/// Template fields ("FPSCounter"): "deltaTime" (the period in seconds, default 1).
class FPSCounter : public Engine::Component {
public:
    void Deserialize(const Engine::TemplateFields& fields) override;
    void Start() override;
    void Update(float deltaTime) override;

    float deltaTime = 1;
    int fpsCount = 0;
    /// Frames of the last completed period; 0 during the first one.
    int calculatedFPS = 0;

private:
    Engine::Routine Measure();
};
