#include "records.h"

namespace orvanta::engine {

using base::FieldPresence;
using base::JsonValue;
using base::read_member;
using base::RecordField;
using base::RecordShape;
using base::Result;

namespace {

constexpr auto kRequired = FieldPresence::required;
constexpr auto kOptional = FieldPresence::optional;
constexpr auto kDefaulted = FieldPresence::defaulted;

constexpr RecordField<Company> kCompanyFields[] = {
    {"id", kRequired, read_member<Company, &Company::id>},
    {"name", kRequired, read_member<Company, &Company::name>},
    {"branding", kRequired, read_member<Company, &Company::branding>},
};
constexpr RecordShape<Company> kCompany{"struct Company", "struct Company with 3 elements",
                                        kCompanyFields};

constexpr RecordField<Grant> kGrantFields[] = {
    {"company", kRequired, read_member<Grant, &Grant::company>},
    {"receiver_url", kRequired, read_member<Grant, &Grant::receiver_url>},
    {"authorization", kRequired, read_member<Grant, &Grant::authorization>},
    {"expires_at", kRequired, read_member<Grant, &Grant::expires_at>},
};
constexpr RecordShape<Grant> kGrant{"struct Grant", "struct Grant with 4 elements", kGrantFields};

using BC = BusinessContext;
constexpr RecordField<BC> kContextFields[] = {
    {"distributor", kOptional, read_member<BC, &BC::distributor>},
    {"distributor_reference", kOptional, read_member<BC, &BC::distributor_reference>},
    {"film", kOptional, read_member<BC, &BC::film>},
    {"film_reference", kOptional, read_member<BC, &BC::film_reference>},
    {"recipient_name", kOptional, read_member<BC, &BC::recipient_name>},
    {"recipient_logo_url", kOptional, read_member<BC, &BC::recipient_logo_url>},
    {"distributor_logo_url", kOptional, read_member<BC, &BC::distributor_logo_url>},
    {"poster_url", kOptional, read_member<BC, &BC::poster_url>},
    {"instructions", kOptional, read_member<BC, &BC::instructions>},
};
constexpr RecordShape<BC> kContext{"struct BusinessContext",
                                   "struct BusinessContext with 9 elements", kContextFields};

using SR = SessionResponse;
constexpr RecordField<SR> kSessionFields[] = {
    {"delivery_id", kRequired, read_member<SR, &SR::delivery_id>},
    {"upload_token", kRequired, read_member<SR, &SR::upload_token>},
    {"context", kDefaulted, read_member<SR, &SR::context>},
};
constexpr RecordShape<SR> kSession{"struct SessionResponse",
                                   "struct SessionResponse with 3 elements", kSessionFields};

using VR = VerificationReport;
constexpr RecordField<VR> kReportFields[] = {
    {"level", kRequired, read_member<VR, &VR::level>},
    {"status", kRequired, read_member<VR, &VR::status>},
};
constexpr RecordShape<VR> kReport{"struct VerificationReport",
                                  "struct VerificationReport with 2 elements", kReportFields};

using RF = RemoteFile;
constexpr RecordField<RF> kFileFields[] = {
    {"id", kRequired, read_member<RF, &RF::id>},
    {"path", kRequired, read_member<RF, &RF::path>},
    {"size", kRequired, read_member<RF, &RF::size>},
    {"part_size", kRequired, read_member<RF, &RF::part_size>},
    {"state", kRequired, read_member<RF, &RF::state>},
};
constexpr RecordShape<RF> kFile{"struct RemoteFile", "struct RemoteFile with 5 elements",
                                kFileFields};

using RD = ReceiverDelivery;
constexpr RecordField<RD> kDeliveryFields[] = {
    {"distributor", kRequired, read_member<RD, &RD::distributor>},
    {"film", kOptional, read_member<RD, &RD::film>},
    {"state", kRequired, read_member<RD, &RD::state>},
    {"error", kOptional, read_member<RD, &RD::error>},
    {"files", kRequired, read_member<RD, &RD::files>},
    {"verification", kOptional, read_member<RD, &RD::verification>},
    {"verified_bytes", kDefaulted, read_member<RD, &RD::verified_bytes>},
    {"verify_total_bytes", kDefaulted, read_member<RD, &RD::verify_total_bytes>},
};
constexpr RecordShape<RD> kDelivery{"struct Delivery", "struct Delivery with 8 elements",
                                    kDeliveryFields};

constexpr RecordField<RemotePart> kPartFields[] = {
    {"number", kRequired, read_member<RemotePart, &RemotePart::number>},
    {"size", kRequired, read_member<RemotePart, &RemotePart::size>},
    {"etag", kRequired, read_member<RemotePart, &RemotePart::etag>},
};
constexpr RecordShape<RemotePart> kPart{"struct RemotePart", "struct RemotePart with 3 elements",
                                        kPartFields};

constexpr RecordField<Parts> kPartsFields[] = {
    {"file", kRequired, read_member<Parts, &Parts::file>},
    {"parts", kRequired, read_member<Parts, &Parts::parts>},
};
constexpr RecordShape<Parts> kParts{"struct Parts", "struct Parts with 2 elements", kPartsFields};

constexpr RecordField<SignedPart> kSignedFields[] = {
    {"url", kRequired, read_member<SignedPart, &SignedPart::url>},
    {"headers", kRequired, read_member<SignedPart, &SignedPart::headers>},
};
constexpr RecordShape<SignedPart> kSigned{"struct SignedPart", "struct SignedPart with 2 elements",
                                          kSignedFields};

}  // namespace

Result<void> read_value(const JsonValue& v, Company& out) { return read_record(v, kCompany, out); }
Result<void> read_value(const JsonValue& v, Grant& out) { return read_record(v, kGrant, out); }
Result<void> read_value(const JsonValue& v, BusinessContext& out) {
  return read_record(v, kContext, out);
}
Result<void> read_value(const JsonValue& v, SessionResponse& out) {
  return read_record(v, kSession, out);
}
Result<void> read_value(const JsonValue& v, VerificationReport& out) {
  return read_record(v, kReport, out);
}
Result<void> read_value(const JsonValue& v, RemoteFile& out) { return read_record(v, kFile, out); }
Result<void> read_value(const JsonValue& v, ReceiverDelivery& out) {
  return read_record(v, kDelivery, out);
}
Result<void> read_value(const JsonValue& v, RemotePart& out) { return read_record(v, kPart, out); }
Result<void> read_value(const JsonValue& v, Parts& out) { return read_record(v, kParts, out); }
Result<void> read_value(const JsonValue& v, SignedPart& out) {
  return read_record(v, kSigned, out);
}

EngineResult<Grant> decode_grant(std::string_view body) { return base::decode_json<Grant>(body); }
EngineResult<SessionResponse> decode_session_response(std::string_view body) {
  return base::decode_json<SessionResponse>(body);
}
EngineResult<ReceiverDelivery> decode_delivery(std::string_view body) {
  return base::decode_json<ReceiverDelivery>(body);
}
EngineResult<Parts> decode_parts(std::string_view body) { return base::decode_json<Parts>(body); }
EngineResult<SignedPart> decode_signed_part(std::string_view body) {
  return base::decode_json<SignedPart>(body);
}

void write_business_context(base::JsonWriter& w, const BusinessContext& c) {
  w.begin_object();
  w.key("distributor").optional_string(c.distributor);
  w.key("distributor_reference").optional_string(c.distributor_reference);
  w.key("film").optional_string(c.film);
  w.key("film_reference").optional_string(c.film_reference);
  w.key("recipient_name").optional_string(c.recipient_name);
  w.key("recipient_logo_url").optional_string(c.recipient_logo_url);
  w.key("distributor_logo_url").optional_string(c.distributor_logo_url);
  w.key("poster_url").optional_string(c.poster_url);
  w.key("instructions").optional_string(c.instructions);
  w.end_object();
}

void write_company(base::JsonWriter& w, const Company& company) {
  w.begin_object();
  w.key("id").string(company.id);
  w.key("name").string(company.name);
  w.key("branding").value(company.branding);
  w.end_object();
}

void write_manifest_entries(base::JsonWriter& w, const std::vector<ManifestEntry>& entries) {
  w.begin_array();
  for (const auto& e : entries) {
    w.begin_object();
    w.key("path").string(e.path);
    w.key("size").unsigned_integer(e.size);
    w.end_object();
  }
  w.end_array();
}

}  // namespace orvanta::engine
