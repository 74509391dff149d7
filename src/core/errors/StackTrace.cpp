#include "core/errors/StackTrace.hpp"

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

namespace Quillhaven::QuillCore {
namespace {

constexpr int MaxFrames = 64;
constexpr std::size_t MaxRaisePathDepth = 8;

std::string Demangle(const std::string& symbol)
{
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(symbol.c_str(), nullptr, nullptr, &status), &std::free);
    return status == 0 && demangled ? std::string(demangled.get()) : symbol;
}

struct Frame {
    std::string function;
    std::string location;
};

// backtrace_symbols writes "module(symbol+offset) [address]"; the symbol is missing for frames the dynamic
// symbol table does not know, and the whole parenthesis for some frames of the loader.
Frame ParseFrame(std::string_view text)
{
    Frame frame;
    const auto open = text.find('(');
    const auto close = text.find(')', open == std::string_view::npos ? 0 : open);
    if (open == std::string_view::npos || close == std::string_view::npos) {
        frame.location = std::string(text);
        return frame;
    }
    std::string_view module = text.substr(0, open);
    if (const auto slash = module.rfind('/'); slash != std::string_view::npos) {
        module.remove_prefix(slash + 1);
    }
    const std::string_view inside = text.substr(open + 1, close - open - 1);
    const auto plus = inside.rfind('+');
    const std::string_view symbol = plus == std::string_view::npos ? inside : inside.substr(0, plus);
    const std::string_view offset = plus == std::string_view::npos ? std::string_view() : inside.substr(plus);
    if (!symbol.empty()) {
        frame.function = Demangle(std::string(symbol));
    }
    frame.location = std::string(module) + std::string(offset);
    return frame;
}

// Template instances demangle with their return type first ("void ...::Raise<E>(E)"), so look inside.
bool IsRaisePath(const std::string& function)
{
    constexpr std::string_view markers[] = {"Quillhaven::QuillCore::CaptureStackTrace",
                                            "Quillhaven::QuillCore::Raise<", "Quillhaven::QuillCore::RaiseCopy("};
    for (std::string_view marker : markers) {
        if (function.find(marker) != std::string::npos) {
            return true;
        }
    }
    return false;
}

} // namespace

std::string CaptureStackTrace()
{
    void* addresses[MaxFrames];
    const int count = backtrace(addresses, MaxFrames);
    std::unique_ptr<char*, decltype(&std::free)> symbols(backtrace_symbols(addresses, count), &std::free);
    std::vector<Frame> frames;
    frames.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        Frame frame;
        if (symbols) {
            frame = ParseFrame(symbols.get()[i]);
        } else {
            char address[32];
            std::snprintf(address, sizeof address, "%p", addresses[i]);
            frame.location = address;
        }
        frames.push_back(std::move(frame));
    }
    // The trace starts at the raiser: everything up to the last frame of the raise path goes, including
    // frames above it that are not ours (a sanitizer's interceptor of backtrace, for one).
    std::size_t first = 0;
    for (std::size_t i = 0; i < frames.size() && i < MaxRaisePathDepth; ++i) {
        if (IsRaisePath(frames[i].function)) {
            first = i + 1;
        } else if (first != 0) {
            break;
        }
    }
    std::string trace;
    for (std::size_t i = first; i < frames.size(); ++i) {
        if (!trace.empty()) {
            trace += '\n';
        }
        trace += "at ";
        trace += frames[i].function.empty() ? std::string("??") : frames[i].function;
        trace += " (";
        trace += frames[i].location.empty() ? std::string("??") : frames[i].location;
        trace += ')';
    }
    return trace;
}

} // namespace Quillhaven::QuillCore
