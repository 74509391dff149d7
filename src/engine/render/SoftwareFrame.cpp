/*
 * Keeps a surface and the software renderer drawing into it as a pair that is made and released
 * together. Resize has to succeed before there is anything to draw into or present. Present then
 * finishes the pending draws, copies the surface into the window's own and updates the window.
 */
#include "engine/render/SoftwareFrame.hpp"

#include <SDL.h>

namespace Engine::Render {

SoftwareFrame::SoftwareFrame(SDL_Window* presenter) : _presenter(presenter) {}

SoftwareFrame::~SoftwareFrame() { Release(); }

// The renderer goes first because it draws into the surface. Nulling both pointers lets Resize and
// the destructor call this repeatedly.
void SoftwareFrame::Release()
{
    if (_renderer != nullptr) {
        SDL_DestroyRenderer(_renderer);
        _renderer = nullptr;
    }
    if (_surface != nullptr) {
        SDL_FreeSurface(_surface);
        _surface = nullptr;
    }
}

int SoftwareFrame::Width() const { return _surface != nullptr ? _surface->w : 0; }
int SoftwareFrame::Height() const { return _surface != nullptr ? _surface->h : 0; }

bool SoftwareFrame::Resize(int width, int height)
{
    if (_surface != nullptr && _surface->w == width && _surface->h == height) {
        return true;
    }
    Release();
    _surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    _renderer = _surface != nullptr ? SDL_CreateSoftwareRenderer(_surface) : nullptr;
    if (_renderer == nullptr) {
        // Frees a surface whose renderer could not be made, so the pair is never left half built.
        Release();
        return false;
    }
    // The frame is opaque whatever its alpha channel holds: it replaces what the window showed.
    SDL_SetSurfaceBlendMode(_surface, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_BLEND);
    return true;
}

bool SoftwareFrame::Present()
{
    if (_presenter == nullptr || _surface == nullptr) {
        SDL_SetError("the frame has no window to be shown in");
        return false;
    }
    // SDL may still hold queued draws; without the flush the copy could miss them.
    SDL_RenderFlush(_renderer);
    // The window's surface is made anew by SDL after a resize; asked for each frame, it is the current one.
    SDL_Surface* shown = SDL_GetWindowSurface(_presenter);
    if (shown == nullptr) {
        return false;
    }
    // SDL_BlitSurface does not scale, so differing sizes would show a cropped or partly stale
    // picture.
    if (shown->w != _surface->w || shown->h != _surface->h) {
        SDL_SetError("the window is %d x %d pixels and the frame %d x %d", shown->w, shown->h, _surface->w,
                     _surface->h);
        return false;
    }
    if (SDL_BlitSurface(_surface, nullptr, shown, nullptr) != 0) {
        return false;
    }
    return SDL_UpdateWindowSurface(_presenter) == 0;
}

} // namespace Engine::Render
