// Reading one message that the page posts through the bridge:
// `{"command": <text>, "args": <value>, "token": <text>}`, as one JSON text of
// known length.
//
// A message is refused whole when it is longer than kMaxBridgeMessageBytes
// (before any of it is read), holds a NUL byte anywhere, is not one JSON
// object, repeats a key at its top level or among the members of "args", or
// lacks a text "command" or an "args" member. Other top-level members are
// ignored. What an argument holds is judged only when a command reads it
// (command_args.h): a member that nobody reads may hold any JSON value, a
// number beyond any range or nesting of any depth included.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "base/src/json.h"

namespace orvanta::app {

// Far above any real call: the longest are a note or a list of addresses.
inline constexpr std::size_t kMaxBridgeMessageBytes = std::size_t{1} << 20;

struct BridgeCall {
  std::string command;
  // The "args" member as sent; containers below its members' own level are
  // kept empty and marked cut (a reader refuses them).
  base::JsonValue arguments;
  // The "token" member's text; empty when it is absent or not a text.
  std::string token;
};

// The call in `message`, or the text the page receives as its rejection.
std::expected<BridgeCall, std::string> read_bridge_message(std::string_view message);

}  // namespace orvanta::app
