#include "records.h"

#include <string_view>

#include "base/src/json_record.h"

namespace orvanta::service {
namespace {

using base::fail;
using base::FieldPresence;
using base::invalid_type;
using base::json_decode_error;
using base::read_member;
using base::read_value;
using base::RecordField;
using base::RecordShape;
using base::RepeatedKeys;
using base::Result;
using Type = JsonValue::Type;

constexpr auto kRequired = FieldPresence::required;
// Everything the service may leave out, in either form.
constexpr auto kDefault = FieldPresence::defaulted;

// A u64 field for which null reads 0.
template <class Record, std::uint64_t Record::*Member>
Result<void> read_count(const JsonValue& value, Record& record) {
  if (value.is_null()) {
    record.*Member = 0;
    return {};
  }
  return base::read_value(value, record.*Member);
}

// A list field for which null reads as the empty list.
template <class Record, class T, std::vector<T> Record::*Member>
Result<void> read_list_or_null(const JsonValue& value, Record& record) {
  if (value.is_null()) {
    (record.*Member).clear();
    return {};
  }
  return read_value(value, record.*Member);
}

// The service's records: a repeated key counts with its last value.
template <class Record, std::size_t N>
constexpr RecordShape<Record> shape(std::string_view type_name, std::string_view positional,
                                    const RecordField<Record> (&fields)[N]) {
  return RecordShape<Record>{type_name, positional, fields, RepeatedKeys::last_wins};
}

// The text of an enumeration: a string, or an object with exactly one key
// whose value is null (the key is the text).
Result<std::string_view> enum_text(const JsonValue& value) {
  if (value.type() == Type::string) return std::string_view(value.text());
  if (value.type() != Type::object) return fail(invalid_type(value, "string or map"));
  const auto& members = value.members();
  // Repeated keys count once: the last value decides.
  const JsonValue::Member* only = nullptr;
  for (const auto& member : members) {
    if (only != nullptr && only->first != member.first) {
      return fail(json_decode_error("invalid length, expected map with a single key"));
    }
    only = &member;
  }
  if (only == nullptr) {
    return fail(json_decode_error("invalid length 0, expected map with a single key"));
  }
  if (!value.find(only->first)->is_null()) {
    return fail(invalid_type(*value.find(only->first), "unit variant"));
  }
  return std::string_view(only->first);
}

// --- shapes ----------------------------------------------------------------

constexpr RecordField<Partner> kPartnerFields[] = {
    {"id", kDefault, read_member<Partner, &Partner::id>},
    {"name", kDefault, read_member<Partner, &Partner::name>},
    {"logo_url", kDefault, read_member<Partner, &Partner::logo_url>},
};
constexpr auto kPartner = shape("struct Partner", "struct Partner with 3 elements", kPartnerFields);

using Ref = OrganizationRef;
constexpr RecordField<Ref> kRefFields[] = {
    {"id", kRequired, read_member<Ref, &Ref::id>},
    {"name", kRequired, read_member<Ref, &Ref::name>},
};
constexpr auto kRef =
    shape("struct OrganizationRef", "struct OrganizationRef with 2 elements", kRefFields);

constexpr RecordField<CplSize> kCplFields[] = {
    {"title", kDefault, read_member<CplSize, &CplSize::title>},
    {"bytes", kDefault, read_member<CplSize, &CplSize::bytes>},
    {"seconds", kDefault, read_member<CplSize, &CplSize::seconds>},
};
constexpr auto kCpl = shape("struct CplSize", "struct CplSize with 3 elements", kCplFields);

using D = Delivery;
constexpr RecordField<D> kDeliveryFields[] = {
    {"id", kRequired, read_member<D, &D::id>},
    {"partner", kRequired, read_member<D, &D::partner>},
    {"film", kDefault, read_member<D, &D::film>},
    {"distributor", kDefault, read_member<D, &D::distributor>},
    {"poster_url", kDefault, read_member<D, &D::poster_url>},
    {"distributor_logo_url", kDefault, read_member<D, &D::distributor_logo_url>},
    {"instructions", kDefault, read_member<D, &D::instructions>},
    {"expires_at", kDefault, read_member<D, &D::expires_at>},
    {"state", kRequired, read_member<D, &D::state>},
    {"organization", kRequired, read_member<D, &D::organization>},
    {"suggested_organization", kDefault, read_member<D, &D::suggested_organization>},
    {"authorization_id", kDefault, read_member<D, &D::authorization_id>},
    {"sender_note", kDefault, read_member<D, &D::sender_note>},
    {"title", kDefault, read_member<D, &D::title>},
    {"dcp_title", kDefault, read_member<D, &D::dcp_title>},
    {"dcp_kind", kDefault, read_member<D, &D::dcp_kind>},
    {"max_bytes", kDefault, read_member<D, &D::max_bytes>},
    {"direction", kDefault, read_member<D, &D::direction>},
    {"sender", kDefault, read_member<D, &D::sender>},
    {"batch_id", kDefault, read_member<D, &D::batch_id>},
    {"total_bytes", kDefault, read_count<D, &D::total_bytes>},
    {"ready_bytes", kDefault, read_count<D, &D::ready_bytes>},
    {"files_ready", kDefault, read_count<D, &D::files_ready>},
    {"files_total", kDefault, read_count<D, &D::files_total>},
    {"dcp_state", kDefault, read_member<D, &D::dcp_state>},
    {"completed_at", kDefault, read_member<D, &D::completed_at>},
    {"dcp_id", kDefault, read_member<D, &D::dcp_id>},
    {"shareable", kDefault, read_member<D, &D::shareable>},
    {"revoked", kDefault, read_member<D, &D::revoked>},
    {"archived", kDefault, read_member<D, &D::archived>},
    {"cpls", kDefault, read_list_or_null<D, CplSize, &D::cpls>},
};
constexpr auto kDelivery =
    shape("struct Delivery", "struct Delivery with 31 elements", kDeliveryFields);

using A = Authorization;
constexpr RecordField<A> kAuthorizationFields[] = {
    {"id", kRequired, read_member<A, &A::id>},
    {"partner", kRequired, read_member<A, &A::partner>},
    {"label", kDefault, read_member<A, &A::label>},
    {"instructions", kDefault, read_member<A, &A::instructions>},
    {"dcp_limit", kDefault, read_member<A, &A::dcp_limit>},
    {"used", kDefault, read_member<A, &A::used>},
    {"remaining", kDefault, read_member<A, &A::remaining>},
    {"in_progress", kDefault, read_member<A, &A::in_progress>},
    {"expires_at", kDefault, read_member<A, &A::expires_at>},
    {"state", kRequired, read_member<A, &A::state>},
    {"organization", kRequired, read_member<A, &A::organization>},
    {"suggested_organization", kDefault, read_member<A, &A::suggested_organization>},
    {"dcp_kind", kDefault, read_member<A, &A::dcp_kind>},
    {"max_bytes", kDefault, read_member<A, &A::max_bytes>},
};
constexpr auto kAuthorization =
    shape("struct Authorization", "struct Authorization with 14 elements", kAuthorizationFields);

constexpr RecordField<Attempt> kAttemptFields[] = {
    {"attempt_id", kRequired, read_member<Attempt, &Attempt::attempt_id>},
};
constexpr auto kAttempt = shape("struct Attempt", "struct Attempt with 1 element", kAttemptFields);

constexpr RecordField<Profile> kProfileFields[] = {
    {"id", kRequired, read_member<Profile, &Profile::id>},
    {"email", kRequired, read_member<Profile, &Profile::email>},
    {"name", kDefault, read_member<Profile, &Profile::name>},
    {"locale", kDefault, read_member<Profile, &Profile::locale>},
};
constexpr auto kProfile = shape("struct Profile", "struct Profile with 4 elements", kProfileFields);

constexpr RecordField<Tokens> kTokensFields[] = {
    {"access_token", kRequired, read_member<Tokens, &Tokens::access_token>},
    {"access_expires_at", kDefault, read_member<Tokens, &Tokens::access_expires_at>},
    {"refresh_token", kRequired, read_member<Tokens, &Tokens::refresh_token>},
    {"account", kRequired, read_member<Tokens, &Tokens::account>},
};
constexpr auto kTokens = shape("struct Tokens", "struct Tokens with 4 elements", kTokensFields);

using O = Organization;
constexpr RecordField<O> kOrganizationFields[] = {
    {"id", kRequired, read_member<O, &O::id>},
    {"name", kRequired, read_member<O, &O::name>},
    {"kind", kRequired, read_member<O, &O::kind>},
    {"role", kRequired, read_member<O, &O::role>},
};
constexpr auto kOrganization =
    shape("struct Organization", "struct Organization with 4 elements", kOrganizationFields);

using P = PendingMemberInvitation;
constexpr RecordField<P> kPendingFields[] = {
    {"id", kRequired, read_member<P, &P::id>},
    {"organization", kRequired, read_member<P, &P::organization>},
    {"invited_by", kDefault, read_member<P, &P::invited_by>},
};
constexpr auto kPending = shape("struct PendingMemberInvitation",
                                "struct PendingMemberInvitation with 3 elements", kPendingFields);

constexpr RecordField<Me> kMeFields[] = {
    {"account", kRequired, read_member<Me, &Me::account>},
    {"organizations", kDefault, read_member<Me, &Me::organizations>},
    {"pending_member_invitations", kDefault, read_member<Me, &Me::pending_member_invitations>},
};
constexpr auto kMe = shape("struct Me", "struct Me with 3 elements", kMeFields);

constexpr RecordField<Member> kMemberFields[] = {
    {"account_id", kRequired, read_member<Member, &Member::account_id>},
    {"email", kRequired, read_member<Member, &Member::email>},
    {"role", kRequired, read_member<Member, &Member::role>},
};
constexpr auto kMember = shape("struct Member", "struct Member with 3 elements", kMemberFields);

using MI = MemberInvitation;
constexpr RecordField<MI> kInvitationFields[] = {
    {"id", kRequired, read_member<MI, &MI::id>},
    {"email", kRequired, read_member<MI, &MI::email>},
    {"role", kRequired, read_member<MI, &MI::role>},
    {"expires_at", kDefault, read_member<MI, &MI::expires_at>},
};
constexpr auto kInvitation =
    shape("struct MemberInvitation", "struct MemberInvitation with 4 elements", kInvitationFields);

constexpr RecordField<Members> kMembersFields[] = {
    {"members", kDefault, read_member<Members, &Members::members>},
    {"invitations", kDefault, read_member<Members, &Members::invitations>},
};
constexpr auto kMembers = shape("struct Members", "struct Members with 2 elements", kMembersFields);

constexpr RecordField<Share> kShareFields[] = {
    {"id", kRequired, read_member<Share, &Share::id>},
    {"recipient_email", kDefault, read_member<Share, &Share::recipient_email>},
    {"state", kDefault, read_member<Share, &Share::state>},
    {"expires_at", kDefault, read_member<Share, &Share::expires_at>},
    {"completed_at", kDefault, read_member<Share, &Share::completed_at>},
    {"revoked", kDefault, read_member<Share, &Share::revoked>},
};
constexpr auto kShare = shape("struct Share", "struct Share with 6 elements", kShareFields);

constexpr RecordField<Shared> kSharedFields[] = {
    {"downloads", kDefault, read_member<Shared, &Shared::downloads>},
    {"failed", kDefault, read_member<Shared, &Shared::failed>},
};
constexpr auto kShared = shape("struct Shared", "struct Shared with 2 elements", kSharedFields);

using S = StoredDcp;
constexpr RecordField<S> kStoredFields[] = {
    {"dcp_id", kRequired, read_member<S, &S::dcp_id>},
    {"delivery_id", kDefault, read_member<S, &S::delivery_id>},
    {"title", kDefault, read_member<S, &S::title>},
    {"total_bytes", kDefault, read_count<S, &S::total_bytes>},
    {"received_at", kDefault, read_member<S, &S::received_at>},
    {"organization", kRequired, read_member<S, &S::organization>},
    {"downloads", kDefault, read_member<S, &S::downloads>},
};
constexpr auto kStored =
    shape("struct StoredDcp", "struct StoredDcp with 7 elements", kStoredFields);

constexpr RecordField<DeliveryList> kDeliveryListFields[] = {
    {"deliveries", kRequired, read_member<DeliveryList, &DeliveryList::deliveries>},
};
constexpr auto kDeliveryList =
    shape("struct List", "struct List with 1 element", kDeliveryListFields);

using AL = AuthorizationList;
constexpr RecordField<AL> kAuthorizationListFields[] = {
    {"authorizations", kRequired, read_member<AL, &AL::authorizations>},
};
constexpr auto kAuthorizationList =
    shape("struct List", "struct List with 1 element", kAuthorizationListFields);

constexpr RecordField<DcpList> kDcpListFields[] = {
    {"dcps", kRequired, read_member<DcpList, &DcpList::dcps>},
};
constexpr auto kDcpList = shape("struct List", "struct List with 1 element", kDcpListFields);

}  // namespace

Result<void> read_value(const JsonValue& value, DcpKind& out) {
  auto text = enum_text(value);
  if (!text) return fail(std::move(text.error()));
  if (*text == "trailer") {
    out = DcpKind::trailer;
  } else if (*text == "short") {
    out = DcpKind::short_;
  } else if (*text == "feature") {
    out = DcpKind::feature;
  } else {
    out = DcpKind::any;
  }
  return {};
}

Result<void> read_value(const JsonValue& value, Direction& out) {
  auto text = enum_text(value);
  if (!text) return fail(std::move(text.error()));
  out = *text == "download" ? Direction::download : Direction::upload;
  return {};
}

Result<void> read_value(const JsonValue& value, Wire& out) {
  if (value.type() == Type::string) {
    out = Wire{value.text(), false};
    return {};
  }
  if (value.type() == Type::object) {
    Wire full;
    bool fits = true;
    if (const JsonValue* name = value.find("name")) {
      fits = fits && name->type() == Type::string;
      full.name = name->text();
    }
    if (const JsonValue* via = value.find("via_orvanta")) {
      fits = fits && via->type() == Type::boolean;
      full.via_orvanta = via->boolean();
    }
    if (fits) {
      out = std::move(full);
      return {};
    }
  }
  return fail(json_decode_error("data did not match any variant of untagged enum Wire"));
}

Result<void> read_value(const JsonValue& v, Partner& out) {
  return base::read_record(v, kPartner, out);
}
Result<void> read_value(const JsonValue& v, OrganizationRef& out) {
  return base::read_record(v, kRef, out);
}
Result<void> read_value(const JsonValue& v, CplSize& out) {
  return base::read_record(v, kCpl, out);
}
Result<void> read_value(const JsonValue& v, Delivery& out) {
  return base::read_record(v, kDelivery, out);
}
Result<void> read_value(const JsonValue& v, Authorization& out) {
  return base::read_record(v, kAuthorization, out);
}
Result<void> read_value(const JsonValue& v, Attempt& out) {
  return base::read_record(v, kAttempt, out);
}
Result<void> read_value(const JsonValue& v, Profile& out) {
  return base::read_record(v, kProfile, out);
}
Result<void> read_value(const JsonValue& v, Tokens& out) {
  return base::read_record(v, kTokens, out);
}
Result<void> read_value(const JsonValue& v, Organization& out) {
  return base::read_record(v, kOrganization, out);
}
Result<void> read_value(const JsonValue& v, PendingMemberInvitation& out) {
  return base::read_record(v, kPending, out);
}
Result<void> read_value(const JsonValue& v, Me& out) { return base::read_record(v, kMe, out); }
Result<void> read_value(const JsonValue& v, Member& out) {
  return base::read_record(v, kMember, out);
}
Result<void> read_value(const JsonValue& v, MemberInvitation& out) {
  return base::read_record(v, kInvitation, out);
}
Result<void> read_value(const JsonValue& v, Members& out) {
  return base::read_record(v, kMembers, out);
}
Result<void> read_value(const JsonValue& v, Share& out) {
  return base::read_record(v, kShare, out);
}
Result<void> read_value(const JsonValue& v, Shared& out) {
  return base::read_record(v, kShared, out);
}
Result<void> read_value(const JsonValue& v, StoredDcp& out) {
  return base::read_record(v, kStored, out);
}
Result<void> read_value(const JsonValue& v, DeliveryList& out) {
  return base::read_record(v, kDeliveryList, out);
}
Result<void> read_value(const JsonValue& v, AuthorizationList& out) {
  return base::read_record(v, kAuthorizationList, out);
}
Result<void> read_value(const JsonValue& v, DcpList& out) {
  return base::read_record(v, kDcpList, out);
}

}  // namespace orvanta::service
