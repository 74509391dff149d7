/*
 * Chooses the generator Shuffle draws from: the current runtime's, else one static fallback shared
 * by later calls.
 */
#include "core/utils/IListExtensions.hpp"

#include "engine/runtime/Runtime.hpp"

namespace Quillhaven::QuillCore::Utils {

Engine::Random& IListExtensions::EngineRandom()
{
    if (Engine::Runtime* runtime = Engine::Runtime::TryCurrent()) {
        return runtime->GetRandom();
    }
    static Engine::Random fallback;
    return fallback;
}

} // namespace Quillhaven::QuillCore::Utils
