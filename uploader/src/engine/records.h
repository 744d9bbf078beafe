// The JSON records the engine reads from the central service (the delivery
// grant) and from the receiver (upload session, delivery, parts, signed part
// addresses), and those it writes (business context and company in the saved
// session file, manifest entries in the manifest body).
//
// Decoding follows base/src/json_record.h: keyed or positional form, unknown
// keys skipped, a repeated key refused, exact messages. Every record is an
// independent value; nothing refers back to the text it came from.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/src/json.h"
#include "base/src/json_record.h"
#include "uploader/src/engine/errors.h"

namespace orvanta::engine {

struct Company {
  std::string id;
  std::string name;
  base::JsonValue branding;  // any JSON value, null included; never looked into
};

struct Grant {
  Company company;
  std::string receiver_url;
  std::string authorization;
  std::int64_t expires_at = 0;
};

struct BusinessContext {
  std::optional<std::string> distributor;
  std::optional<std::string> distributor_reference;
  std::optional<std::string> film;
  std::optional<std::string> film_reference;
  std::optional<std::string> recipient_name;
  std::optional<std::string> recipient_logo_url;
  std::optional<std::string> distributor_logo_url;
  std::optional<std::string> poster_url;
  std::optional<std::string> instructions;
  friend bool operator==(const BusinessContext&, const BusinessContext&) = default;
};

struct SessionResponse {
  std::string delivery_id;
  std::string upload_token;
  BusinessContext context;  // may be absent: the empty context; null refused
};

struct VerificationReport {
  std::uint8_t level = 0;
  std::string status;
};

struct RemoteFile {
  std::string id;
  std::string path;
  std::uint64_t size = 0;
  std::uint64_t part_size = 0;
  std::string state;
};

struct ReceiverDelivery {
  std::string distributor;
  std::optional<std::string> film;
  std::string state;
  std::optional<std::string> error;
  std::vector<RemoteFile> files;
  std::optional<VerificationReport> verification;
  std::optional<std::uint64_t> verified_bytes;      // may be absent
  std::optional<std::uint64_t> verify_total_bytes;  // may be absent
};

struct RemotePart {
  std::uint64_t number = 0;
  std::uint64_t size = 0;
  std::string etag;
};

struct Parts {
  RemoteFile file;
  std::vector<RemotePart> parts;
};

struct SignedPart {
  std::string url;
  std::map<std::string, std::string> headers;  // by header name
};

struct ManifestEntry {
  std::string path;
  std::uint64_t size = 0;
};

// Value readers for JsonValue trees (base::read_value finds them by
// argument-dependent lookup, so they nest in lists and optionals).
base::Result<void> read_value(const base::JsonValue& value, Company& out);
base::Result<void> read_value(const base::JsonValue& value, Grant& out);
base::Result<void> read_value(const base::JsonValue& value, BusinessContext& out);
base::Result<void> read_value(const base::JsonValue& value, SessionResponse& out);
base::Result<void> read_value(const base::JsonValue& value, VerificationReport& out);
base::Result<void> read_value(const base::JsonValue& value, RemoteFile& out);
base::Result<void> read_value(const base::JsonValue& value, ReceiverDelivery& out);
base::Result<void> read_value(const base::JsonValue& value, RemotePart& out);
base::Result<void> read_value(const base::JsonValue& value, Parts& out);
base::Result<void> read_value(const base::JsonValue& value, SignedPart& out);

// Decodes a whole answer body (nothing but white space after the record).
// Failures carry the reader's or the decoder's message.
EngineResult<Grant> decode_grant(std::string_view body);
EngineResult<SessionResponse> decode_session_response(std::string_view body);
EngineResult<ReceiverDelivery> decode_delivery(std::string_view body);
EngineResult<Parts> decode_parts(std::string_view body);
EngineResult<SignedPart> decode_signed_part(std::string_view body);

// Writers: compact objects with every key in field order (none as null).
void write_business_context(base::JsonWriter& writer, const BusinessContext& context);
void write_company(base::JsonWriter& writer, const Company& company);
// [{"path":...,"size":...},...] in list order.
void write_manifest_entries(base::JsonWriter& writer, const std::vector<ManifestEntry>& entries);

}  // namespace orvanta::engine
