#pragma once

namespace Engine::Web {

enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

/// Looks at the host's network interfaces only; no traffic is sent. An interface that is up, running, not
/// a loopback and has an address counts; mobile-broadband interfaces count as the carrier network.
NetworkReachability DetectNetworkReachability();

} // namespace Engine::Web
