#pragma once

#include "core/network/HttpRequestArgs.hpp"
#include "core/network/HttpResponseArgs.hpp"

namespace Quillhaven::QuillCore::HttpSystem {

/// The frame-driven HTTP transport: no tasks, no cancellation of single requests.
class IHttpManager {
public:
    virtual ~IHttpManager() = default;
    virtual void Request(const HttpRequestArgs& args) = 0;
    virtual void Request(const HttpRequestArgs& args, HttpResponseCallback responseCallback,
                         HttpRequestCallback requestCallback) = 0;
    virtual bool CheckInternetReachability() = 0;
    virtual void Init() = 0;
    virtual void Uninit() = 0;
};

} // namespace Quillhaven::QuillCore::HttpSystem
