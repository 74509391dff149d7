/*
 * Appends formatted log lines to numbered files used as a ring. Init must come first: it makes
 * SwitchFile create file 0, and Log then stamps each message with the clock and passes the line to
 * AddText, which appends it and calls SwitchFile once the byte sum passes the limit. The current
 * index and that sum are the only state that changes, with index -1 meaning not initialised.
 */
#include "core/logging/FileLogHandler.hpp"

#include "core/errors/Exception.hpp"
#include "core/errors/SystemExceptions.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>

namespace Quillhaven::QuillCore::Logging {

namespace {

// Closes the file on early exits and drops the fclose result, so the success path closes by hand
// instead.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

[[noreturn]] void RaiseIo(const char* action, const std::string& path, int error)
{
    Raise(IOException(fmt::format("Cannot {} '{}': {}", action, path, std::strerror(error))));
}

// Writes the text and closes the file, reporting a failure of either (a full disk often shows at close).
void WriteAndClose(File file, const std::string& path, std::string_view text)
{
    // On a short write, errno is read before the unwinding closes the file.
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), file.get()) != text.size()) {
        RaiseIo("write to", path, errno);
    }
    // Released first, so that the deleter cannot close the same file a second time when fclose
    // fails and RaiseIo throws.
    std::FILE* raw = file.release();
    if (std::fclose(raw) != 0) {
        RaiseIo("write to", path, errno);
    }
}

} // namespace

FileLogHandler::Settings::Settings(std::string filesPath, std::string fileName, std::string header,
                                   std::uint32_t maxFileSize, std::uint32_t maxFilesCount)
    : _filesPath(std::move(filesPath)),
      _fileName(std::move(fileName)),
      _header(std::move(header)),
      _maxFileSize(maxFileSize),
      _maxFilesCount(maxFilesCount)
{
}

std::string FileLogHandler::Settings::ToString() const
{
    return fmt::format("FilePath: {}; FileName: {}; Header: {}; MaxFileSize: {}; MaxFilesCount: {}", _filesPath,
                       _fileName, _header, _maxFileSize, _maxFilesCount);
}

FileLogHandler::FileLogHandler(std::shared_ptr<const Settings> settings, LocalClock clock)
    : _settings(std::move(settings)), _clock(std::move(clock))
{
    if (!_settings) {
        Raise(ArgumentNullException("settings"));
    }
}

// File 0 follows from the index being -1; a second Init without Uninit takes the ring's next file
// instead.
void FileLogHandler::Init() { SwitchFile(); }

void FileLogHandler::Uninit()
{
    _sumLength = 0;
    _currentFileIndex = -1;
}

void FileLogHandler::Log(std::string_view tag, LogLevel logLevel, std::string_view message)
{
    if (_currentFileIndex == -1) {
        Raise(Exception("Uninited logHandler used. Call Init() before log anything"));
    }
    AddText(LogRecord::ToLogLine(ReadClock(_clock), tag, logLevel, message));
}

std::vector<std::string> FileLogHandler::GetLogFiles() const
{
    std::vector<std::string> files;
    std::error_code error;
    std::filesystem::directory_iterator it(_settings->FilesPath(), error);
    if (error) {
        if (error == std::errc::no_such_file_or_directory) {
            return files;
        }
        Raise(IOException(fmt::format("Cannot list '{}': {}", _settings->FilesPath(), error.message())));
    }
    const std::string prefix = _settings->FileName() + "_";
    for (const auto& entry : it) {
        std::string name = entry.path().filename().string();
        // An entry whose type cannot be read is left out, since the error_code overload returns
        // false instead of throwing.
        if (name.size() >= prefix.size() + 4 && name.starts_with(prefix) && name.ends_with(".log")
            && entry.is_regular_file(error)) {
            files.push_back(entry.path().string());
        }
    }
    // Sorted as text, not by index: "app_10.log" comes before "app_2.log".
    std::sort(files.begin(), files.end());
    return files;
}

std::string FileLogHandler::GetFilePath(std::int64_t index) const
{
    return fmt::format("{}/{}_{}.log", _settings->FilesPath(), _settings->FileName(), index);
}

void FileLogHandler::SwitchFile()
{
    // The bound is taken in unsigned 32-bit arithmetic, so a count of 0 never wraps back to file 0.
    std::uint32_t last = _settings->MaxFilesCount() - 1u;
    // With a count of 3, last is 2 and the index runs 0, 1, 2, 0. The 64-bit sum keeps the step
    // past the largest 32-bit index from overflowing.
    std::int64_t next = static_cast<std::int64_t>(_currentFileIndex) < static_cast<std::int64_t>(last)
                            ? static_cast<std::int64_t>(_currentFileIndex) + 1
                            : 0;
    if (next > std::numeric_limits<std::int32_t>::max()) {
        next = 0;
    }
    std::string path = GetFilePath(next);
    std::error_code error;
    // A file that does not exist is no error here, so the first round through the ring passes.
    std::filesystem::remove(path, error);
    if (error) {
        Raise(IOException(fmt::format("Cannot delete '{}': {}", path, error.message())));
    }
    File file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        RaiseIo("create", path, errno);
    }
    WriteAndClose(std::move(file), path, _settings->Header() + "\n\n");
    // State changes only after the header is written. If a switch fails, the old index and sum
    // stay, and the next message appends to the old file and tries the switch again.
    _sumLength = 0;
    _currentFileIndex = static_cast<std::int32_t>(next);
}

void FileLogHandler::AddText(std::string_view text)
{
    std::string path = GetFilePath(_currentFileIndex);
    File file(std::fopen(path.c_str(), "ab"));
    if (!file) {
        RaiseIo("open", path, errno);
    }
    WriteAndClose(std::move(file), path, text);
    _sumLength += static_cast<std::int64_t>(text.size());
    // Checked after the write, so a line is never split and a file may exceed the limit by its
    // last line. With a limit of 100, lines of 60 and 40 bytes stay put; one more byte causes the
    // switch.
    if (_sumLength > static_cast<std::int64_t>(_settings->MaxFileSize())) {
        SwitchFile();
    }
}

} // namespace Quillhaven::QuillCore::Logging
