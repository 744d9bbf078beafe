// Printing the service client's values in test failures.
#pragma once

#include <ostream>

#include "desktop/core/src/service/service_error.h"

namespace orvanta::service {

inline void PrintTo(const ServiceError& error, std::ostream* os) { *os << error.text(); }

}  // namespace orvanta::service
