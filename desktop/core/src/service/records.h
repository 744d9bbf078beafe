// The records the central service answers with, and their readers.
//
// Every record is a plain value that owns its data; nested records are
// copies. The field order below is the declaration order and the order of
// the array form.
//
// Reading (one `read_value` per type, found by argument-dependent lookup, and
// `read_answer<T>` for a whole answer) is all or nothing:
//   - a record comes as a JSON object (keys matched exactly, unknown keys
//     skipped whatever they hold, a repeated key counting with its last
//     value) or as a JSON array of its fields in order, trailing fields with
//     a default left out;
//   - texts are taken as they are; counts are integers written without a
//     fraction or exponent, never strings, and never negative; a u32 above
//     4294967295 is refused, not clamped;
//   - a field marked "null: 0" or "null: empty" reads null as that; every
//     other non-optional field refuses null;
//   - `DcpKind` and `Direction` come as a string or as an object of one key
//     whose value is null; an unknown text falls back (any, upload);
//   - `Wire` comes as a string (the name) or as an object {name, via_orvanta}.
// The first broken rule at any depth fails the whole answer with a
// JsonDecodeError message (for diagnosis only: callers turn it into
// ServiceError Http {"invalid_response", 200}).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/src/failure.h"
#include "base/src/json.h"

namespace orvanta::service {

using base::JsonValue;

enum class DcpKind : std::uint8_t { trailer = 0, short_ = 1, feature = 2, any = 3 };
enum class Direction : std::uint8_t { download = 0, upload = 1 };

// The sender of a received delivery.
struct Wire {
  std::string name;
  bool via_orvanta = false;
  friend bool operator==(const Wire&, const Wire&) = default;
};

// The other party of a delivery or an authorisation; every field may be
// absent (an empty object is a partner), but a null id or name is refused.
struct Partner {
  std::string id;
  std::string name;
  std::optional<std::string> logo_url;
  friend bool operator==(const Partner&, const Partner&) = default;
};

// An organisation named inside another record; both fields required.
struct OrganizationRef {
  std::string id;
  std::string name;
  friend bool operator==(const OrganizationRef&, const OrganizationRef&) = default;
};

// One composition of a delivered DCP.
struct CplSize {
  std::optional<std::string> title;
  std::uint64_t bytes = 0;  // null refused
  std::optional<std::uint64_t> seconds;
  friend bool operator==(const CplSize&, const CplSize&) = default;
};

// Required: id, partner, state, organization.
struct Delivery {
  std::string id;
  Partner partner;
  std::optional<std::string> film;
  std::optional<std::string> distributor;
  std::optional<std::string> poster_url;
  std::optional<std::string> distributor_logo_url;
  std::optional<std::string> instructions;
  JsonValue expires_at;  // a time stamp as the service wrote it
  std::string state;     // verbatim
  OrganizationRef organization;
  std::optional<OrganizationRef> suggested_organization;
  std::optional<std::string> authorization_id;
  std::optional<std::string> sender_note;
  std::optional<std::string> title;
  std::optional<std::string> dcp_title;
  DcpKind dcp_kind = DcpKind::any;
  std::optional<std::uint64_t> max_bytes;
  Direction direction = Direction::upload;
  std::optional<Wire> sender;
  std::optional<std::string> batch_id;
  std::uint64_t total_bytes = 0;  // null: 0
  std::uint64_t ready_bytes = 0;  // null: 0
  std::uint64_t files_ready = 0;  // null: 0
  std::uint64_t files_total = 0;  // null: 0
  std::optional<std::string> dcp_state;
  JsonValue completed_at;
  std::optional<std::string> dcp_id;
  bool shareable = false;
  bool revoked = false;
  bool archived = false;
  std::vector<CplSize> cpls;  // null: empty
  friend bool operator==(const Delivery&, const Delivery&) = default;
};

// Required: id, partner, state, organization.
struct Authorization {
  std::string id;
  Partner partner;
  std::optional<std::string> label;
  std::optional<std::string> instructions;
  std::uint32_t dcp_limit = 0;
  std::uint32_t used = 0;
  std::uint32_t remaining = 0;
  std::uint32_t in_progress = 0;
  JsonValue expires_at;
  std::string state;  // verbatim
  OrganizationRef organization;
  std::optional<OrganizationRef> suggested_organization;
  DcpKind dcp_kind = DcpKind::any;
  std::optional<std::uint64_t> max_bytes;
  friend bool operator==(const Authorization&, const Authorization&) = default;
};

// The answer that opens a sign-in.
struct Attempt {
  std::string attempt_id;
  friend bool operator==(const Attempt&, const Attempt&) = default;
};

// Required: id, email.
struct Profile {
  std::string id;
  std::string email;
  std::optional<std::string> name;
  std::optional<std::string> locale;
  friend bool operator==(const Profile&, const Profile&) = default;
};

// The answer of a code check and of a token refresh. Required: access_token,
// refresh_token, account.
struct Tokens {
  std::string access_token;
  JsonValue access_expires_at;
  std::string refresh_token;
  Profile account;
  friend bool operator==(const Tokens&, const Tokens&) = default;
};

// All four fields required.
struct Organization {
  std::string id;
  std::string name;
  std::string kind;  // "shared" marks a shared organisation; anything else is personal
  std::string role;  // "admin", anything else counts as member
  friend bool operator==(const Organization&, const Organization&) = default;
};

// Required: id, organization.
struct PendingMemberInvitation {
  std::string id;
  OrganizationRef organization;
  JsonValue invited_by;  // a string, or an object with name or email
  friend bool operator==(const PendingMemberInvitation&, const PendingMemberInvitation&) = default;
};

// Required: account. The lists may be absent, never null.
struct Me {
  Profile account;
  std::vector<Organization> organizations;
  std::vector<PendingMemberInvitation> pending_member_invitations;
  friend bool operator==(const Me&, const Me&) = default;
};

// All three fields required.
struct Member {
  std::string account_id;
  std::string email;
  std::string role;
  friend bool operator==(const Member&, const Member&) = default;
};

// Required: id, email, role.
struct MemberInvitation {
  std::string id;
  std::string email;
  std::string role;
  JsonValue expires_at;
  friend bool operator==(const MemberInvitation&, const MemberInvitation&) = default;
};

// No required field: an empty object is both lists empty.
struct Members {
  std::vector<Member> members;
  std::vector<MemberInvitation> invitations;
  friend bool operator==(const Members&, const Members&) = default;
};

// Required: id. recipient_email and state may be absent (empty), never null.
struct Share {
  std::string id;
  std::string recipient_email;
  std::string state;  // verbatim
  JsonValue expires_at;
  JsonValue completed_at;
  bool revoked = false;
  friend bool operator==(const Share&, const Share&) = default;
};

// No required field.
struct Shared {
  std::vector<Share> downloads;
  std::vector<std::string> failed;
  friend bool operator==(const Shared&, const Shared&) = default;
};

// Required: dcp_id, organization. delivery_id may be absent (empty), never
// null.
struct StoredDcp {
  std::string dcp_id;
  std::string delivery_id;
  std::optional<std::string> title;
  std::uint64_t total_bytes = 0;  // null: 0
  JsonValue received_at;
  OrganizationRef organization;
  std::vector<Share> downloads;
  friend bool operator==(const StoredDcp&, const StoredDcp&) = default;
};

// The three list answers; the one key is required and never null.
struct DeliveryList {
  std::vector<Delivery> deliveries;
  friend bool operator==(const DeliveryList&, const DeliveryList&) = default;
};
struct AuthorizationList {
  std::vector<Authorization> authorizations;
  friend bool operator==(const AuthorizationList&, const AuthorizationList&) = default;
};
struct DcpList {
  std::vector<StoredDcp> dcps;
  friend bool operator==(const DcpList&, const DcpList&) = default;
};

// Readers. Each returns nothing or the first failure; `out` is to be dropped
// on failure.
base::Result<void> read_value(const JsonValue& value, DcpKind& out);
base::Result<void> read_value(const JsonValue& value, Direction& out);
base::Result<void> read_value(const JsonValue& value, Wire& out);
base::Result<void> read_value(const JsonValue& value, Partner& out);
base::Result<void> read_value(const JsonValue& value, OrganizationRef& out);
base::Result<void> read_value(const JsonValue& value, CplSize& out);
base::Result<void> read_value(const JsonValue& value, Delivery& out);
base::Result<void> read_value(const JsonValue& value, Authorization& out);
base::Result<void> read_value(const JsonValue& value, Attempt& out);
base::Result<void> read_value(const JsonValue& value, Profile& out);
base::Result<void> read_value(const JsonValue& value, Tokens& out);
base::Result<void> read_value(const JsonValue& value, Organization& out);
base::Result<void> read_value(const JsonValue& value, PendingMemberInvitation& out);
base::Result<void> read_value(const JsonValue& value, Me& out);
base::Result<void> read_value(const JsonValue& value, Member& out);
base::Result<void> read_value(const JsonValue& value, MemberInvitation& out);
base::Result<void> read_value(const JsonValue& value, Members& out);
base::Result<void> read_value(const JsonValue& value, Share& out);
base::Result<void> read_value(const JsonValue& value, Shared& out);
base::Result<void> read_value(const JsonValue& value, StoredDcp& out);
base::Result<void> read_value(const JsonValue& value, DeliveryList& out);
base::Result<void> read_value(const JsonValue& value, AuthorizationList& out);
base::Result<void> read_value(const JsonValue& value, DcpList& out);

// Reads a whole answer as T; the failure is the reader's message.
template <class T>
base::Result<T> read_answer(const JsonValue& value) {
  T out{};
  if (auto r = read_value(value, out); !r) return base::fail(std::move(r.error()));
  return out;
}

}  // namespace orvanta::service
