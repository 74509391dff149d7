/*
 * Holds the fixed texts from which parameter names are built for the statistics service. A name on
 * the wire is a key followed directly by a postfix, with nothing put in between, so each type
 * postfix carries its own leading slash: "subtype" and "/pd16" give "subtype/pd16". The manager
 * takes the "type" key from here and joins it to an empty postfix, so that one goes out bare. The
 * texts are compile-time views of string literals and stay valid for the whole run, while the two
 * addresses are functions because they depend on settings read at run time.
 */
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Quillhaven::QuillCore::AnalyticsSystem {

/// The statistics service's vocabulary: parameter keys, type postfixes and limits.
struct AnalyticsConstants {
    // A plain compile-time number: nothing in this struct shortens or rejects a string, so code
    // that needs the limit has to apply it itself.
    static constexpr int MaxStringLength = 400;

    // The numbers are written out so that reordering the names cannot change them; a
    // value-initialised Sex is Unknown.
    enum class Sex : std::int32_t { Unknown = 0, Female = 1, Male = 2 };

    /// The service's addresses come from the build settings (the production one may be overridden by
    /// FENCELINE_STATS_URL); they are read afresh on each call and need a running engine.
    static std::string StatsSendEndpointProd();
    static std::string StatsSendEndpointDev();

    // These are plain keys without a postfix. Being string_view, they need an explicit std::string
    // conversion where a std::string key is expected, as in AnalyticsManager::SendEvent.
    static constexpr std::string_view ProjectKey = "project";
    // Distinct from BuildVersionKey, whose text is "version"; swapping the two compiles but sends
    // the value under the other name.
    static constexpr std::string_view VersionKey = "v";
    static constexpr std::string_view SiteKey = "site";
    static constexpr std::string_view EnvironmentKey = "env";
    static constexpr std::string_view VisitTypeKey = "visit_type";
    static constexpr std::string_view TypeKey = "type";
    static constexpr std::string_view UidKey = "uid";
    static constexpr std::string_view SexKey = "sex";
    static constexpr std::string_view SolvencyKey = "solvency";
    static constexpr std::string_view LevelKey = "level";
    static constexpr std::string_view RegdateKey = "regdate";
    static constexpr std::string_view SubenvironmentKey = "subenv";
    static constexpr std::string_view SubTypeKey = "subtype";
    static constexpr std::string_view DescrStringKey = "descr_string";
    static constexpr std::string_view StackHeadKey = "stack_head";
    static constexpr std::string_view OSKey = "os";
    static constexpr std::string_view BuildVersionKey = "version";
    static constexpr std::string_view CountryKey = "country";
    static constexpr std::string_view AgeKey = "age";
    static constexpr std::string_view PartnerKey = "partner";

    // Postfixes tied to one particular key. Their texts repeat general ones below, for example
    // "/pd16" is also DictionaryProject16Postfix, so changing a general postfix does not change
    // these.
    static constexpr std::string_view SubTypePostfix = "/pd16";
    static constexpr std::string_view DescrStringPostfix = "/s";
    static constexpr std::string_view StackHeadPostfix = "/pd32";
    static constexpr std::string_view OSPostfix = "/pd16";
    static constexpr std::string_view BuildVersionPostfix = "/pd16";
    // The bare slash only; the other postfixes already begin with it, so putting it before them
    // would double it.
    static constexpr std::string_view PostfixSeparator = "/";

    static constexpr std::string_view UnsignedInt8Postfix = "/ui8";
    static constexpr std::string_view UnsignedInt16Postfix = "/ui16";
    static constexpr std::string_view UnsignedInt32Postfix = "/ui32";
    static constexpr std::string_view UnsignedInt64Postfix = "/ui64";
    static constexpr std::string_view SignedInt8Postfix = "/i8";
    static constexpr std::string_view SignedInt16Postfix = "/i16";
    static constexpr std::string_view SignedInt32Postfix = "/i32";
    static constexpr std::string_view SignedInt64Postfix = "/i64";
    static constexpr std::string_view BoolPostfix = "/b";
    static constexpr std::string_view MoneyPostfix = "/m";
    static constexpr std::string_view StringPostfix = "/s";
    static constexpr std::string_view LongStringPostfix = "/longs";
    static constexpr std::string_view DictionaryProject8Postfix = "/pd8";
    static constexpr std::string_view DictionaryProject16Postfix = "/pd16";
    static constexpr std::string_view DictionaryProject32Postfix = "/pd32";
    static constexpr std::string_view DictionaryProject64Postfix = "/pd64";
    static constexpr std::string_view DictionaryType8Postfix = "/td8";
    static constexpr std::string_view DictionaryType16Postfix = "/td16";
    static constexpr std::string_view DictionaryType32Postfix = "/td32";
    static constexpr std::string_view DatePostfix = "/d";
    static constexpr std::string_view DateTimePostfix = "/datetime";
    static constexpr std::string_view IPPostfix = "/ip";
    // Array postfixes put "arr" between the slash and the element's own postfix text: "/ui8"
    // becomes "/arrui8".
    static constexpr std::string_view ArrayUnsignedInt8Postfix = "/arrui8";
    static constexpr std::string_view ArrayUnsignedInt16Postfix = "/arrui16";
    static constexpr std::string_view ArrayUnsignedInt32Postfix = "/arrui32";
    static constexpr std::string_view ArrayUnsignedInt64Postfix = "/arrui64";
    static constexpr std::string_view ArraySignedInt8Postfix = "/arri8";
    static constexpr std::string_view ArraySignedInt16Postfix = "/arri16";
    static constexpr std::string_view ArraySignedInt32Postfix = "/arri32";
    static constexpr std::string_view ArraySignedInt64Postfix = "/arri64";
    static constexpr std::string_view ArrayProjectDictionary8Postfix = "/arrpd8";
    static constexpr std::string_view ArrayProjectDictionary16Postfix = "/arrpd16";
    static constexpr std::string_view ArrayProjectDictionary32Postfix = "/arrpd32";
    static constexpr std::string_view ArrayTypeDictionary8Postfix = "/arrtd8";
    static constexpr std::string_view ArrayTypeDictionary16Postfix = "/arrtd16";
    static constexpr std::string_view ArrayTypeDictionary32Postfix = "/arrtd32";
};

} // namespace Quillhaven::QuillCore::AnalyticsSystem
