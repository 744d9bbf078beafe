#include "failure.h"

#include <cstring>

namespace orvanta::base {

Failure Failure::message(std::string text) {
  Failure f;
  f.chain_.push_back(std::move(text));
  return f;
}

std::string os_error_text(int err) {
  char buffer[256] = {};
  // The GNU form: it returns either `buffer` or a static text.
  return strerror_r(err, buffer, sizeof buffer);
}

Failure Failure::os(int err) {
  Failure f = message(os_error_text(err));
  f.os_error_ = err;
  return f;
}

Failure& Failure::wrap(std::string text) & {
  chain_.insert(chain_.begin(), std::move(text));
  return *this;
}

Failure&& Failure::wrap(std::string text) && { return std::move(wrap(std::move(text))); }

Failure& Failure::caused_by(std::string text) & {
  chain_.push_back(std::move(text));
  return *this;
}

Failure&& Failure::caused_by(std::string text) && { return std::move(caused_by(std::move(text))); }

std::string Failure::full_text() const {
  std::string out;
  for (const auto& t : chain_) {
    if (!out.empty() || &t != &chain_.front()) out += ": ";
    out += t;
  }
  return out;
}

}  // namespace orvanta::base
