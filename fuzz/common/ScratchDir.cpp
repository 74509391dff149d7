/*
 * Hands out one directory per process through a function-local static, and writes files whole. The
 * first ScratchDir call creates the directory, later calls return the same path, and the static's
 * destructor deletes the tree.
 */
#include "common/ScratchDir.hpp"

#include "common/FuzzCheck.hpp"

#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>

namespace Fuzz {

namespace {

class Scratch {
public:
    Scratch()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "fenceline-fuzz-XXXXXX").string();
        // mkdtemp replaces the six X's inside the buffer it is given, so the pattern must be a
        // writable string and is stored only after the call.
        FUZZ_CHECK(::mkdtemp(pattern.data()) != nullptr, "cannot make a scratch directory under the temp dir");
        _path = pattern;
    }
    ~Scratch()
    {
        std::error_code error;
        // The error_code overload reports a failed removal without throwing a filesystem error out
        // of the destructor.
        std::filesystem::remove_all(_path, error);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    const std::filesystem::path& Path() const { return _path; }

private:
    std::filesystem::path _path;
};

} // namespace

const std::filesystem::path& ScratchDir()
{
    static Scratch scratch;
    return scratch.Path();
}

void WriteFile(const std::filesystem::path& file, std::string_view bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffered bytes, so a failure at that late point still shows in the check
    // below.
    out.close();
    FUZZ_CHECK(out.good(), "cannot write " + file.string());
}

} // namespace Fuzz
