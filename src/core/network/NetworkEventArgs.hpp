#pragma once

#include "core/errors/Exception.hpp"

#include <utility>

namespace Quillhaven::QuillCore::Network {

// Notification data of the data-flow and request/response interfaces. Every notification also passes its
// sender: the address of the most-derived object that raised it (dynamic_cast<const void*>).

struct ErrorSourceEventArgs {
    ExceptionPtr Exception;
};

template <class T>
struct TransmitDataEventArgs {
    T Data;
};

template <class TId, class TResivedData>
struct IDResponseEventArgs {
    TId id;
    TResivedData data;
};

} // namespace Quillhaven::QuillCore::Network
