#pragma once

#include "core/utils/TextEncoding.hpp"
#include "engine/web/WebRequest.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace Quillhaven::QuillCore::HttpSystem {

/// Notification data about one engine web request.
struct HttpArgs {
    explicit HttpArgs(std::shared_ptr<Engine::Web::WebRequest> request) : Request(std::move(request)) {}
    virtual ~HttpArgs() = default;

    std::shared_ptr<Engine::Web::WebRequest> Request;
};

/// A finished engine request with what its download buffer holds. The caller reads the outcome (error text,
/// error flags, response code) from Response.
struct HttpResponseArgs : HttpArgs {
    explicit HttpResponseArgs(std::shared_ptr<Engine::Web::WebRequest> request) : HttpArgs(std::move(request))
    {
        Response = Request;
        if (!Request) {
            return;
        }
        const auto* download = Request->DownloadHandler();
        if (download != nullptr) {
            Data = download->Data();
        }
        Text = download != nullptr ? download->Text() : std::string();
    }

    std::shared_ptr<Engine::Web::WebRequest> Response;
    Utils::Bytes Data;
    /// Nothing when there is no request.
    std::optional<std::string> Text;
};

/// Notification handlers take the sender (the transport) and the data.
using HttpResponseCallback = std::function<void(const void* sender, const HttpResponseArgs& args)>;
using HttpRequestCallback = std::function<void(const void* sender, const HttpArgs& args)>;

} // namespace Quillhaven::QuillCore::HttpSystem
