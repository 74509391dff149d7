#pragma once

#include "engine/runtime/Yieldable.hpp"

#include <string_view>

namespace Quillhaven::QuillCore::CoroutineSystem {

/// The library's timed wait, in seconds of the manager's time provider:
/// `co_yield std::make_shared<CoroutineSystemWaitForSeconds>(1.0);`
class CoroutineSystemWaitForSeconds : public Engine::Yieldable {
public:
    static constexpr std::string_view FullTypeName = "Quillhaven.QuillCore.CoroutineSystem.CoroutineSystemWaitForSeconds";

    explicit CoroutineSystemWaitForSeconds(double seconds) : Seconds(seconds) {}

    const double Seconds;
};

} // namespace Quillhaven::QuillCore::CoroutineSystem
