#pragma once

#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>

namespace Quillhaven::QuillCore::Utils {

/// Short, readable type names for messages: namespaces dropped, built-in types by keyword
/// (string, bool, char, decimal, float, double, sbyte, byte, short, ushort, int, uint, long, ulong),
/// template arguments spelled the same way: std::vector<std::string> -> "vector<string, allocator<string>>".
class TypeExtentions {
public:
    template <class T>
    static std::string ReadableName()
    {
        if constexpr (std::is_lvalue_reference_v<T> || std::is_rvalue_reference_v<T>) {
            return "ref " + ReadableName<std::remove_reference_t<T>>();
        } else if constexpr (std::is_void_v<T>) {
            return "void";
        } else {
            return ReadableName(typeid(T));
        }
    }
    /// The run-time form; references and cv-qualifiers are not visible through type_info.
    static std::string ReadableName(const std::type_info& type);
    /// The keyword for a built-in type's name as the compiler spells it ("unsigned int" -> "uint"),
    /// or the name unchanged.
    static std::string ValueTypeNameToKeyword(std::string_view valueTypeName);
    /// The type name as the compiler spells it, fully qualified.
    static std::string DemangledName(const std::type_info& type);
};

} // namespace Quillhaven::QuillCore::Utils
