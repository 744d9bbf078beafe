#include "records.h"

#include <array>

#include "base/src/json.h"
#include "base/src/json_record.h"

namespace orvanta::engine {
namespace {

using base::FieldPresence;
using base::JsonValue;
using base::read_member;
using base::RecordField;
using base::RecordShape;
using base::Result;

constexpr auto required = FieldPresence::required;
constexpr auto optional = FieldPresence::optional;
constexpr auto defaulted = FieldPresence::defaulted;

template <class Record, std::size_t N>
constexpr RecordShape<Record> shape(std::string_view type_name, std::string_view positional,
                                    const std::array<RecordField<Record>, N>& fields) {
  return {type_name, positional, fields};
}

constexpr std::array<RecordField<SavedDownloadSession>, 5> kSavedFields{{
    {"central_url", required,
     &read_member<SavedDownloadSession, &SavedDownloadSession::central_url>},
    {"receiver_url", required,
     &read_member<SavedDownloadSession, &SavedDownloadSession::receiver_url>},
    {"download_id", required,
     &read_member<SavedDownloadSession, &SavedDownloadSession::download_id>},
    {"session_id", required, &read_member<SavedDownloadSession, &SavedDownloadSession::session_id>},
    {"token", required, &read_member<SavedDownloadSession, &SavedDownloadSession::token>},
}};

constexpr std::array<RecordField<ImportError>, 2> kImportErrorFields{{
    {"code", required, &read_member<ImportError, &ImportError::code>},
    {"message", defaulted, &read_member<ImportError, &ImportError::message>},
}};

constexpr std::array<RecordField<ShareFile>, 5> kShareFileFields{{
    {"file_id", required, &read_member<ShareFile, &ShareFile::file_id>},
    {"path", required, &read_member<ShareFile, &ShareFile::path>},
    {"size", required, &read_member<ShareFile, &ShareFile::size>},
    {"sha1", optional, &read_member<ShareFile, &ShareFile::sha1>},
    {"state", required, &read_member<ShareFile, &ShareFile::state>},
}};

constexpr std::array<RecordField<DcpView>, 6> kDcpViewFields{{
    {"title", optional, &read_member<DcpView, &DcpView::title>},
    {"storage_name", required, &read_member<DcpView, &DcpView::storage_name>},
    {"state", required, &read_member<DcpView, &DcpView::state>},
    {"total_bytes", required, &read_member<DcpView, &DcpView::total_bytes>},
    {"error", optional, &read_member<DcpView, &DcpView::error>},
    {"files", required, &read_member<DcpView, &DcpView::files>},
}};

constexpr std::array<RecordField<SessionView>, 4> kSessionViewFields{{
    {"download_id", required, &read_member<SessionView, &SessionView::download_id>},
    {"context", defaulted, &read_member<SessionView, &SessionView::context>},
    {"dcp", required, &read_member<SessionView, &SessionView::dcp>},
    {"poll_after", defaulted, &read_member<SessionView, &SessionView::poll_after>},
}};

constexpr std::array<RecordField<Exchange>, 3> kExchangeFields{{
    {"session_id", required, &read_member<Exchange, &Exchange::session_id>},
    {"token", required, &read_member<Exchange, &Exchange::token>},
    {"session", required, &read_member<Exchange, &Exchange::session>},
}};

constexpr std::array<RecordField<SignedUrl>, 2> kSignedUrlFields{{
    {"url", required, &read_member<SignedUrl, &SignedUrl::url>},
    {"expires_at", required, &read_member<SignedUrl, &SignedUrl::expires_at>},
}};

}  // namespace

Result<void> read_value(const JsonValue& value, SavedDownloadSession& out) {
  return base::read_record(
      value, shape("struct SavedSession", "struct SavedSession with 5 elements", kSavedFields),
      out);
}
Result<void> read_value(const JsonValue& value, ImportError& out) {
  return base::read_record(
      value, shape("struct ImportError", "struct ImportError with 2 elements", kImportErrorFields),
      out);
}
Result<void> read_value(const JsonValue& value, ShareFile& out) {
  return base::read_record(
      value, shape("struct RemoteFile", "struct RemoteFile with 5 elements", kShareFileFields),
      out);
}
Result<void> read_value(const JsonValue& value, DcpView& out) {
  return base::read_record(
      value, shape("struct DcpView", "struct DcpView with 6 elements", kDcpViewFields), out);
}
Result<void> read_value(const JsonValue& value, SessionView& out) {
  return base::read_record(
      value, shape("struct SessionView", "struct SessionView with 4 elements", kSessionViewFields),
      out);
}
Result<void> read_value(const JsonValue& value, Exchange& out) {
  return base::read_record(
      value, shape("struct Exchange", "struct Exchange with 3 elements", kExchangeFields), out);
}
Result<void> read_value(const JsonValue& value, SignedUrl& out) {
  return base::read_record(
      value, shape("struct SignedUrl", "struct SignedUrl with 2 elements", kSignedUrlFields), out);
}

Result<SavedDownloadSession> decode_saved_download_session(std::string_view text) {
  return base::decode_json<SavedDownloadSession>(text);
}
Result<Exchange> decode_exchange(std::string_view text) {
  return base::decode_json<Exchange>(text);
}
Result<SessionView> decode_session_view(std::string_view text) {
  return base::decode_json<SessionView>(text);
}
Result<SignedUrl> decode_signed_url(std::string_view text) {
  return base::decode_json<SignedUrl>(text);
}

std::string encode_saved_download_session(const SavedDownloadSession& saved) {
  base::JsonWriter writer;
  writer.begin_object()
      .key("central_url")
      .string(saved.central_url)
      .key("receiver_url")
      .string(saved.receiver_url)
      .key("download_id")
      .string(saved.download_id)
      .key("session_id")
      .string(saved.session_id)
      .key("token")
      .string(saved.token)
      .end_object();
  return writer.take();
}

}  // namespace orvanta::engine
