#include "desktop/app/src/bridge_message.h"

#include <cmath>
#include <cstdlib>
#include <set>

namespace orvanta::app {

namespace {

using base::JsonValue;

// The outer object, "args" and the values of its members: what a command
// reads is never deeper than one level below its argument.
constexpr std::size_t kReadDepth = 3;

bool is_number_char(char c) {
  return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// A number token that no double can hold, with a stand-in of the same form
// and sign that every argument type refuses just as well: an integer beyond
// 64 bits, or a decimal.
std::optional<std::string> stand_in(std::string_view token) {
  std::string copy(token);
  const double value = std::strtod(copy.c_str(), nullptr);
  if (!std::isinf(value)) return std::nullopt;
  const bool integer_form = token.find_first_of(".eE") == std::string_view::npos;
  return std::string(token.starts_with('-') ? "-" : "") +
         (integer_form ? "100000000000000000000" : "1e308");
}

// The JSON reader refuses a number that overflows a double wherever it
// stands; such numbers are replaced (outside strings) so that only a
// command that reads one refuses it.
std::string with_finite_numbers(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool in_string = false;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (in_string) {
      out += c;
      if (c == '\\' && i + 1 < text.size()) out += text[++i];
      else if (c == '"') in_string = false;
      ++i;
      continue;
    }
    if (c == '"') in_string = true;
    if (c == '-' || (c >= '0' && c <= '9')) {
      std::size_t end = i;
      while (end < text.size() && is_number_char(text[end])) ++end;
      const std::string_view token = text.substr(i, end - i);
      if (auto replaced = stand_in(token)) {
        out += *replaced;
      } else {
        out += token;
      }
      i = end;
      continue;
    }
    out += c;
    ++i;
  }
  return out;
}

bool has_repeated_key(const JsonValue& object) {
  std::set<std::string_view> seen;
  for (const JsonValue::Member& member : object.members()) {
    if (!seen.insert(member.first).second) return true;
  }
  return false;
}

}  // namespace

std::expected<BridgeCall, std::string> read_bridge_message(std::string_view message) {
  if (message.size() > kMaxBridgeMessageBytes) return std::unexpected("call too long");
  const std::string malformed = "malformed call";
  // The JSON reader refuses a NUL too; checked here so that no reader of a
  // C string ever sees the part before it.
  if (message.find('\0') != std::string_view::npos) return std::unexpected(malformed);
  auto call = base::parse_json(with_finite_numbers(message), kReadDepth, base::JsonTooDeep::cut);
  if (!call || call->type() != JsonValue::Type::object || has_repeated_key(*call)) {
    return std::unexpected(malformed);
  }
  const JsonValue* command = call->find("command");
  const JsonValue* arguments = call->find("args");
  if (!command || command->type() != JsonValue::Type::string || !arguments) {
    return std::unexpected(malformed);
  }
  if (arguments->type() == JsonValue::Type::object && has_repeated_key(*arguments)) {
    return std::unexpected(malformed);
  }
  const JsonValue* token = call->find("token");
  return BridgeCall{command->text(), *arguments,
                    token && token->type() == JsonValue::Type::string ? token->text() : ""};
}

}  // namespace orvanta::app
