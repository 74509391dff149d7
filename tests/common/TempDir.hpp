#pragma once

#include <filesystem>
#include <string>

namespace TestCommon {

/// A fresh directory under the system temp dir, removed with everything in it when the object dies.
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "fenceline-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return _path; }
    std::filesystem::path operator/(const std::string& name) const { return _path / name; }

private:
    std::filesystem::path _path;
};

} // namespace TestCommon
