/*
 * Turns the runtime's type information into short type names for messages. DemangledName gets the
 * compiler's full spelling, and Simplify cuts it down: a known spelling becomes its keyword, a
 * template is split into base name and arguments, and the rest loses its namespaces. Simplify and
 * SimplifyArguments call each other, so nested templates are shortened from the outside in.
 */
#include "core/utils/TypeExtentions.hpp"

#include <cxxabi.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <utility>

namespace Quillhaven::QuillCore::Utils {

namespace {

// The fourteen built-in types by the compiler's spelling (std::string through its demangled form).
const std::array<std::pair<std::string_view, std::string_view>, 14>& KeywordMap()
{
    // The views point at string literals, so they stay valid for the whole run. A lookup needs the
    // exact spelling, including the space in "> >".
    static const std::array<std::pair<std::string_view, std::string_view>, 14> map{{
        {"std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >", "string"},
        {"bool", "bool"},
        {"char", "char"},
        {"long double", "decimal"},
        {"float", "float"},
        {"double", "double"},
        {"signed char", "sbyte"},
        {"unsigned char", "byte"},
        {"short", "short"},
        {"unsigned short", "ushort"},
        {"int", "int"},
        {"unsigned int", "uint"},
        {"long", "long"},
        {"unsigned long", "ulong"},
    }};
    return map;
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    return text;
}

// Splits "a<b, c<d> >" at the top level: the part before '<' and the argument texts.
std::string Simplify(std::string_view name);

std::string SimplifyArguments(std::string_view arguments)
{
    std::string out;
    int depth = 0;
    std::size_t start = 0;
    // The loop runs one step past the end and sees a made-up ',' there, which flushes the last
    // argument. With "int, std::allocator<int> " it yields "int" and then "allocator<int>".
    for (std::size_t i = 0; i <= arguments.size(); ++i) {
        char c = i < arguments.size() ? arguments[i] : ',';
        if (c == '<' || c == '(') {
            ++depth;
        } else if (c == '>' || c == ')') {
            --depth;
        } else if (c == ',' && depth == 0) {
            if (!out.empty()) {
                out += ", ";
            }
            out += Simplify(Trim(arguments.substr(start, i - start)));
            start = i + 1;
        }
    }
    return out;
}

std::string DropNamespaces(std::string_view name)
{
    // The last "::" outside brackets separates the plain name ("(anonymous namespace)::X" included).
    int depth = 0;
    // Stays 0 when no "::" is found, so an unqualified name comes back whole. "a::b::C" moves it
    // to 3, then 6, leaving "C".
    std::size_t cut = 0;
    for (std::size_t i = 0; i + 1 < name.size(); ++i) {
        char c = name[i];
        if (c == '<' || c == '(') {
            ++depth;
        } else if (c == '>' || c == ')') {
            --depth;
        } else if (c == ':' && name[i + 1] == ':' && depth == 0) {
            cut = i + 2;
        }
    }
    return std::string(name.substr(cut));
}

std::string Simplify(std::string_view name)
{
    // The whole name is looked up before any splitting; otherwise std::string would come out as a
    // basic_string with its three arguments.
    std::string keyword = TypeExtentions::ValueTypeNameToKeyword(name);
    if (keyword != name) {
        return keyword;
    }
    std::size_t open = name.find('<');
    // An empty name has no '<', so the test stops before back() is called on it.
    if (open == std::string_view::npos || name.back() != '>') {
        return DropNamespaces(name);
    }
    std::string base = DropNamespaces(name.substr(0, open));
    return base + "<" + SimplifyArguments(name.substr(open + 1, name.size() - open - 2)) + ">";
}

} // namespace

std::string TypeExtentions::DemangledName(const std::type_info& type)
{
    int status = 0;
    // __cxa_demangle allocates the buffer with malloc, so it must be released with free, not
    // delete. On failure the raw type.name() is returned instead.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                     std::free);
    return status == 0 && demangled ? std::string(demangled.get()) : std::string(type.name());
}

std::string TypeExtentions::ReadableName(const std::type_info& type)
{
    if (type == typeid(void)) {
        return "void";
    }
    return Simplify(DemangledName(type));
}

std::string TypeExtentions::ValueTypeNameToKeyword(std::string_view valueTypeName)
{
    for (const auto& [name, keyword] : KeywordMap()) {
        if (name == valueTypeName) {
            return std::string(keyword);
        }
    }
    return std::string(valueTypeName);
}

} // namespace Quillhaven::QuillCore::Utils
