#pragma once

#include <string_view>

namespace Quillhaven::QuillCore::BuildUtils {

/// Announces a compile-time define symbol that a module understands, for the build tooling. Declare one
/// per symbol beside the code that reads it:
///   static constexpr DeclareDefineAttribute HttpTraceDefine{"HttpSystem", "QUILL_HTTP_TRACE", "Logs bodies"};
/// It has no run-time behaviour.
struct DeclareDefineAttribute {
    constexpr DeclareDefineAttribute(std::string_view systemId, std::string_view define, std::string_view description)
        : SystemId(systemId), Define(define), Description(description), IsOptional(false)
    {
    }

    std::string_view SystemId;
    std::string_view Define;
    std::string_view Description;
    bool IsOptional;

protected:
    constexpr DeclareDefineAttribute(std::string_view systemId, std::string_view define, std::string_view description,
                                     bool isOptional)
        : SystemId(systemId), Define(define), Description(description), IsOptional(isOptional)
    {
    }
};

/// A define symbol the module works without.
struct DeclareDefineOptionalAttribute : DeclareDefineAttribute {
    constexpr DeclareDefineOptionalAttribute(std::string_view systemId, std::string_view define,
                                             std::string_view description)
        : DeclareDefineAttribute(systemId, define, description, true)
    {
    }
};

} // namespace Quillhaven::QuillCore::BuildUtils
