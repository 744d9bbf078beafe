#include "desktop/app/src/bridge_message.h"

#include <set>

namespace orvanta::app {

namespace {

using base::JsonValue;

// The outer object, "args" and the values of its members: what a command
// reads is never deeper than one level below its argument.
constexpr std::size_t kReadDepth = 3;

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
  auto call = base::parse_json(message, kReadDepth, base::JsonTooDeep::cut);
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
