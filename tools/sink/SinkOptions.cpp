/*
 * Turns the sink's command line into a SinkOptions value and supplies the help text.
 * ParseSinkOptions walks the arguments once, splits off a value written after an equals sign or
 * takes the next argument, and hands numbers to ParseWhole for a range check. The first error ends
 * parsing with an exception, and a flag given twice keeps its last value.
 */
#include "SinkOptions.hpp"

#include "ConnectionLimits.hpp"

#include <charconv>
#include <stdexcept>

namespace Sink {

namespace {

int ParseWhole(const std::string& flag, const std::string& text, int min, int max)
{
    int value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, error] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character that does not fit, so comparing ptr with end rejects
    // "80x". A number too large for int sets error.
    if (text.empty() || error != std::errc() || ptr != end || value < min || value > max) {
        throw std::invalid_argument(flag + " needs a whole number from " + std::to_string(min) + " to "
                                    + std::to_string(max) + ", got \"" + text + "\"");
    }
    return value;
}

} // namespace

SinkOptions ParseSinkOptions(const std::vector<std::string>& args)
{
    SinkOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string flag = args[i];
        std::optional<std::string> inlineValue;
        if (flag.starts_with("--")) {
            // Only the first equals sign splits, so "--out=a=b.json" names the file a=b.json.
            if (auto eq = flag.find('='); eq != std::string::npos) {
                inlineValue = flag.substr(eq + 1);
                flag = flag.substr(0, eq);
            }
        }
        // Call this once per flag at most: without an inline value it moves i on, so that the loop
        // does not read the value as a flag.
        auto value = [&]() -> std::string {
            if (inlineValue) {
                return *inlineValue;
            }
            if (i + 1 >= args.size()) {
                throw std::invalid_argument(flag + " needs a value");
            }
            return args[++i];
        };
        if (flag == "--help" || flag == "-h") {
            if (inlineValue) {
                throw std::invalid_argument("--help takes no value");
            }
            // Parsing goes on after this, so a wrong argument later in the line still throws.
            options.help = true;
        } else if (flag == "--port") {
            options.port = ParseWhole(flag, value(), 0, 65535);
        } else if (flag == "--out") {
            std::string file = value();
            if (file.empty()) {
                throw std::invalid_argument("--out needs a file name");
            }
            options.out = file;
        } else if (flag == "--fail-every") {
            options.failEvery = ParseWhole(flag, value(), 1, 1'000'000'000);
        } else if (flag == "--settings") {
            std::string file = value();
            if (file.empty()) {
                throw std::invalid_argument("--settings needs a file name");
            }
            options.settingsFile = file;
        } else {
            throw std::invalid_argument("unknown argument \"" + args[i] + "\" (see --help)");
        }
    }
    return options;
}

std::string SinkUsage()
{
    // The limits at the end come from a default ConnectionLimits, so the text follows its
    // defaults: 1024 * 1024 bytes print as 1024 KiB and 10000 ms as 10 s.
    return "Usage: fenceline-sink [--port N] [--out FILE] [--fail-every N] [--settings FILE]\n"
           "\n"
           "Receives what the game sends to its statistics and remote-log services, on 127.0.0.1 only, and\n"
           "checks every request against the wire format.\n"
           "  POST .../event    statistics events; answered 200 (400 when malformed)\n"
           "  POST .../addlog   remote logs, version 2 (query fields) or 1 (form); answered \"success\"\n"
           "\n"
           "  --port N          listen on port N (0: any free port); default: LocalSinkPort of the build settings\n"
           "  --out FILE        append every request to FILE as one JSON line\n"
           "  --fail-every N    answer every Nth request with 500 (N >= 1)\n"
           "  --settings FILE   the build settings to read the default port from\n"
           "  --help            show this text\n"
           "\n"
           "One line per request is printed on standard output. Stop with Ctrl-C.\n"
           "A request with a body over " + std::to_string(ConnectionLimits{}.maxBodyBytes / 1024) +
           " KiB, or taking over " + std::to_string(ConnectionLimits{}.requestReadTime.count() / 1000) +
           " s to arrive, is refused and its connection closed.\n";
}

} // namespace Sink
