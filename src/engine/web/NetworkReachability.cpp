/*
 * Classifies the host's connection by walking the interface list once and noting which kinds of
 * usable interface it holds. The local network wins over the carrier when both are present.
 */
#include "engine/web/NetworkReachability.hpp"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include <array>
#include <string_view>

namespace Engine::Web {

namespace {

// Matches by prefix because a number or suffix follows: "rmnet_data0" is a carrier interface,
// "wlan0" is not.
bool IsCarrierInterface(std::string_view name)
{
    constexpr std::array<std::string_view, 4> prefixes{"wwan", "rmnet", "ccmni", "ppp"};
    for (std::string_view prefix : prefixes) {
        if (name.starts_with(prefix)) {
            return true;
        }
    }
    return false;
}

} // namespace

NetworkReachability DetectNetworkReachability()
{
    ifaddrs* list = nullptr;
    // On failure there is no list to free, and the answer is the same as for a host without
    // interfaces.
    if (getifaddrs(&list) != 0) {
        return NetworkReachability::NotReachable;
    }
    bool lan = false;
    bool carrier = false;
    for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        // getifaddrs may list an interface without an address.
        if (entry->ifa_addr == nullptr || entry->ifa_name == nullptr) {
            continue;
        }
        const int family = entry->ifa_addr->sa_family;
        const unsigned flags = entry->ifa_flags;
        if ((family != AF_INET && family != AF_INET6) || (flags & IFF_UP) == 0 || (flags & IFF_RUNNING) == 0 ||
            (flags & IFF_LOOPBACK) != 0) {
            continue;
        }
        if (IsCarrierInterface(entry->ifa_name)) {
            carrier = true;
        } else {
            // Whatever has no carrier prefix counts as local network, wired and wireless alike.
            lan = true;
        }
    }
    freeifaddrs(list);
    if (lan) {
        return NetworkReachability::ReachableViaLocalAreaNetwork;
    }
    return carrier ? NetworkReachability::ReachableViaCarrierDataNetwork : NetworkReachability::NotReachable;
}

} // namespace Engine::Web
