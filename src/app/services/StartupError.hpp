#pragma once

#include <stdexcept>

/// A shared service cannot start because shipped data is wrong (a template, a language file); the game
/// cannot go on and ends with a non-zero exit code.
class StartupError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
