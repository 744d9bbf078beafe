// Reading a command's arguments from the JSON object the page sends.
//
// Each argument is the member named by its key; other members are never
// read. The accepted values, by type:
//   text            a string (the empty string too); absent or anything else
//                   is refused, null included;
//   optional text   a string or null; absent reads as none;
//   boolean         true or false only;
//   optional whole  an integer written without fraction or exponent that
//                   fits a signed 64-bit number, or null; absent reads as none;
//   tab             "uploads", "downloads" or "dcps", or an object whose only
//                   member has one of these names as key and null as value.
// Texts are passed on exactly as they came.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/src/json.h"
#include "desktop/app/src/workspace_port.h"

namespace orvanta::app {

enum class ArgType : std::uint8_t { text, optional_text, boolean, optional_whole, tab };

struct ArgSpec {
  std::string_view key;
  ArgType type;
};

using ArgValue =
    std::variant<std::string, std::optional<std::string>, bool, std::optional<std::int64_t>, Tab>;

// The argument `spec` read from `arguments` (any JSON value: only an object
// has members). None when it is missing where required or not of its type.
std::optional<ArgValue> read_argument(const base::JsonValue& arguments, const ArgSpec& spec);

// Argument values in the order of a command's specs, read by position.
class ArgValues {
 public:
  explicit ArgValues(std::vector<ArgValue> values) : values_(std::move(values)) {}

  const std::string& text(std::size_t i) const { return std::get<std::string>(values_.at(i)); }
  const std::optional<std::string>& optional_text(std::size_t i) const {
    return std::get<std::optional<std::string>>(values_.at(i));
  }
  bool boolean(std::size_t i) const { return std::get<bool>(values_.at(i)); }
  std::optional<std::int64_t> optional_whole(std::size_t i) const {
    return std::get<std::optional<std::int64_t>>(values_.at(i));
  }
  Tab tab(std::size_t i) const { return std::get<Tab>(values_.at(i)); }

 private:
  std::vector<ArgValue> values_;
};

}  // namespace orvanta::app
