/*
 * Lists the advert kinds with fixed numeric values and maps each to its reported name.
 */
#pragma once

#include <cstdint>
#include <string_view>

/// Advert kinds; their names are sent as ad unit names.
enum class AdsType : std::int32_t {
    RewardedVideo = 0,
    Interstitial = 1,
    Offerwall = 2,
    Banner = 3,
};

constexpr std::string_view AdsTypeName(AdsType type)
{
    switch (type) {
    case AdsType::RewardedVideo:
        return "RewardedVideo";
    case AdsType::Interstitial:
        return "Interstitial";
    case AdsType::Offerwall:
        return "Offerwall";
    case AdsType::Banner:
        return "Banner";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "Unknown";
}
