#pragma once

#include "core/logging/ILogHandler.hpp"
#include "core/logging/LogRecord.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Quillhaven::QuillCore::Logging {

/// Writes log lines into a ring of MaxFilesCount files "{FilesPath}/{FileName}_{index}.log". Each file
/// starts with Header and two line feeds; once more than MaxFileSize bytes of lines went into a file, the
/// next file of the ring is started afresh (its old content deleted). Files are opened and closed per
/// message; file-system errors raise I/O errors.
class FileLogHandler final : public ILogHandler {
public:
    class Settings {
    public:
        Settings(std::string filesPath, std::string fileName, std::string header, std::uint32_t maxFileSize,
                 std::uint32_t maxFilesCount);

        const std::string& FilesPath() const { return _filesPath; }
        const std::string& FileName() const { return _fileName; }
        const std::string& Header() const { return _header; }
        std::uint32_t MaxFileSize() const { return _maxFileSize; }
        /// 0 never wraps: the index grows with every switch.
        std::uint32_t MaxFilesCount() const { return _maxFilesCount; }
        std::string ToString() const;

    private:
        std::string _filesPath;
        std::string _fileName;
        std::string _header;
        std::uint32_t _maxFileSize;
        std::uint32_t _maxFilesCount;
    };

    /// A null settings object raises an argument-null error naming "settings".
    explicit FileLogHandler(std::shared_ptr<const Settings> settings, LocalClock clock = {});

    /// Starts the ring over at file 0.
    void Init() override;
    /// Forgets the position; no file is touched.
    void Uninit() override;
    /// Outside Init .. Uninit raises "Uninited logHandler used. Call Init() before log anything".
    void Log(std::string_view tag, LogLevel logLevel, std::string_view message) override;

    /// The files of this ring (and any other "{FileName}_*.log") in FilesPath, sorted; none when the
    /// directory does not exist.
    std::vector<std::string> GetLogFiles() const;
    std::string GetFilePath(std::int64_t index) const;
    std::int32_t CurrentFileIndex() const { return _currentFileIndex; }

private:
    void SwitchFile();
    void AddText(std::string_view text);

    const std::shared_ptr<const Settings> _settings;
    LocalClock _clock;
    std::int32_t _currentFileIndex = -1;
    std::int64_t _sumLength = 0;
};

} // namespace Quillhaven::QuillCore::Logging
