#include "engine/render/SoftwareFrame.hpp"

#include <SDL.h>

namespace Engine::Render {

SoftwareFrame::SoftwareFrame(SDL_Renderer* presenter) : _presenter(presenter) {}

SoftwareFrame::~SoftwareFrame() { Release(); }

void SoftwareFrame::Release()
{
    if (_texture != nullptr) {
        SDL_DestroyTexture(_texture);
        _texture = nullptr;
    }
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
    if (_renderer != nullptr && _presenter != nullptr) {
        _texture = SDL_CreateTexture(_presenter, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
        if (_texture != nullptr) {
            // The frame is opaque whatever its alpha channel holds, and shown pixel for pixel.
            SDL_SetTextureBlendMode(_texture, SDL_BLENDMODE_NONE);
            SDL_SetTextureScaleMode(_texture, SDL_ScaleModeNearest);
        }
    }
    if (_renderer == nullptr || (_presenter != nullptr && _texture == nullptr)) {
        Release();
        return false;
    }
    SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_BLEND);
    return true;
}

bool SoftwareFrame::Present()
{
    if (_presenter == nullptr || _texture == nullptr) {
        SDL_SetError("the frame has no window to be shown in");
        return false;
    }
    SDL_RenderFlush(_renderer);
    if (SDL_UpdateTexture(_texture, nullptr, _surface->pixels, _surface->pitch) != 0) {
        return false;
    }
    SDL_RenderSetClipRect(_presenter, nullptr);
    if (SDL_RenderCopy(_presenter, _texture, nullptr, nullptr) != 0) {
        return false;
    }
    SDL_RenderPresent(_presenter);
    return true;
}

} // namespace Engine::Render
