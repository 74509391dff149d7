#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace Engine {

/// What reading a whole file gave.
struct WholeFileRead {
    enum class Outcome {
        Read,     ///< `bytes` holds the whole file
        Missing,  ///< nothing is at the path
        Refused,  ///< something is there but was not read: `error` says why
    };
    Outcome outcome = Outcome::Missing;
    std::string bytes;
    std::string error;
};

/// Reads a regular file of at most `maxBytes` bytes. Never waits: a FIFO, a device or a folder at the path
/// (also through a link) is refused without reading from it, and so is a larger file.
WholeFileRead ReadWholeFile(const std::filesystem::path& file, std::size_t maxBytes);

/// Replaces the content of `file` with `bytes` so that a reader sees the old or the new content, never a
/// part: a temporary file beside it is written, flushed to the disk and renamed over it; a link is followed
/// and stays a link. A device or a FIFO at the path is written in place (a FIFO only when someone reads it).
/// Every write and the close are checked; on failure the old content is kept, `error` says why and the
/// result is false.
bool WriteWholeFile(const std::filesystem::path& file, std::string_view bytes, std::string& error);

} // namespace Engine
