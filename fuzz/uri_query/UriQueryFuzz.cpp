// URI and query handling: the input is read as a query string and as a URI text.
//
// Properties: the pairs of a query, written back and read again the way a URI's query is read (after its
// "?"), are the same pairs in the same order; a URI text either raises a format error or keeps its text
// and scheme; replacing its query puts exactly the new query in place, keeps the fragment and does not
// change when done again; adding a pair to its query keeps the pairs already there and adds the escaped
// pair; escaping leaves only URI characters and percent escapes that decode to the text.

#include "common/FuzzCheck.hpp"
#include "core/errors/SystemExceptions.hpp"
#include "core/network/HttpUtils.hpp"
#include "core/network/Uri.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using Quillhaven::QuillCore::FormatException;
using Quillhaven::QuillCore::HttpSystem::HttpUtils;
using Quillhaven::QuillCore::HttpSystem::StringMap;
using Quillhaven::QuillCore::HttpSystem::Uri;

using Pairs = std::vector<std::pair<std::string, std::string>>;

Pairs PairsOf(const StringMap& map)
{
    return Pairs(map.begin(), map.end());
}

std::string FragmentOf(const std::string& uri)
{
    std::size_t hash = uri.find('#');
    return hash == std::string::npos ? std::string() : uri.substr(hash);
}

void CheckQueryRoundTrip(std::string_view text)
{
    Pairs read = PairsOf(HttpUtils::ParseQueryString(text));
    std::string written = HttpUtils::ToQueryString(HttpUtils::ParseQueryString(text), false);
    FUZZ_CHECK(PairsOf(HttpUtils::ParseQueryString("?" + written)) == read, "query read back differs: " + written);
}

void CheckEscape(std::string_view text)
{
    std::string escaped = HttpUtils::EscapeUriString(text);
    std::string decoded;
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(escaped[i]);
        FUZZ_CHECK(c > 0x20 && c < 0x7F && c != '"' && c != '<' && c != '>' && c != '\\' && c != '^' && c != '`' &&
                       c != '{' && c != '|' && c != '}',
                   "escaping kept a character that is not allowed in a URI: " + escaped);
        if (c == '%') {
            FUZZ_CHECK(i + 2 < escaped.size(), "a cut escape in " + escaped);
            decoded += static_cast<char>(std::stoi(escaped.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            decoded += static_cast<char>(c);
        }
    }
    FUZZ_CHECK(decoded == text, "escaped text does not decode to the text: " + escaped);
}

void CheckUri(const std::string& text)
{
    std::optional<Uri> uri;
    try {
        uri.emplace(text);
    } catch (const FormatException&) {
        return;
    }
    FUZZ_CHECK(uri->ToString() == text, "the URI changed its text");
    FUZZ_CHECK(!uri->Scheme().empty() && text.starts_with(std::string(uri->Scheme()) + ":"), "scheme of " + text);
    std::string query = uri->Query();
    FUZZ_CHECK(query.empty() || (query.front() == '?' && query.find('#') == std::string::npos), "query of " + text);

    const std::string fragment = FragmentOf(text);
    Uri replaced = uri->WithQuery("fuzz=1");
    FUZZ_CHECK(replaced.Query() == "?fuzz=1", "replaced query of " + text + ": " + replaced.ToString());
    FUZZ_CHECK(FragmentOf(replaced.ToString()) == fragment, "the fragment was lost: " + replaced.ToString());
    FUZZ_CHECK(replaced.WithQuery("fuzz=1") == replaced, "replacing the query again changed " + replaced.ToString());

    Uri added = HttpUtils::AddQuery(*uri, StringMap{{"fuzz key", "a b"}});
    Pairs before = PairsOf(HttpUtils::ParseQueryString(query));
    Pairs after = PairsOf(HttpUtils::ParseQueryString(added.Query()));
    FUZZ_CHECK(FragmentOf(added.ToString()) == fragment, "adding a pair lost the fragment: " + added.ToString());
    // A key given again is overwritten where it stands; every other pair stays, in its order.
    const std::string key = "fuzz%20key";
    Pairs othersBefore;
    Pairs othersAfter;
    std::size_t found = 0;
    for (const auto& pair : before) {
        if (pair.first != key) {
            othersBefore.push_back(pair);
        }
    }
    for (const auto& pair : after) {
        if (pair.first != key) {
            othersAfter.push_back(pair);
        } else {
            found += pair.second == "a%20b" ? 1 : 0;
        }
    }
    FUZZ_CHECK(othersAfter == othersBefore, "a pair of the query was lost or changed: " + added.ToString());
    FUZZ_CHECK(found == 1, "the added pair is not there once: " + added.ToString());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    CheckQueryRoundTrip(text);
    CheckEscape(text);
    CheckUri(text);
    return 0;
}
