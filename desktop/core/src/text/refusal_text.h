// Words for a refused DCP, for the storage refusing parts of an upload and
// for a transfer waiting on the network. All texts are in CURRENT_LANGUAGE;
// none of these functions fails.
//
// The refusal messages come from the package checker (partly in French) and
// from the recipient storage's arrival check, in English. They are known by
// their beginning or as whole texts and replaced by translated reasons that
// keep the file path they name; any other message is shown as it came.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "uploader/src/engine/errors.h"

namespace orvanta::text {

// The reason of a refusal message, in words: a known prefix (compared as the
// message comes, case-sensitive, not trimmed) gives its text with {path} =
// the rest of the message unchanged; a known whole message gives its text;
// anything else is returned unchanged. English reasons begin with a small
// letter, to go inside a sentence.
//   prefixes: "DCP hash mismatch: ", "DCP size mismatch: ",
//     "Uploaded file size mismatch: ", "Missing DCP file: ",
//     "Fichier manquant : ", "Missing PKL hash: ", "Invalid VOLINDEX: ",
//     "No VOLINDEX next to ";
//   whole: "Invalid PKL hash", "VOLINDEX must have Index 1",
//     "No PKL declared in ASSETMAP", "Unsupported PKL hash algorithm",
//     "No ASSETMAP or ASSETMAP.xml found",
//     "Aucun ASSETMAP ou ASSETMAP.xml trouvé."
std::string refusal_reason_text(std::string_view message);

// The technical line of a hash mismatch, written by the checker as
// "DCP hash mismatch: {path} (sha1 {actual} instead of {expected})":
// "refusal.technical" {file, actual, expected}, where file is the path's last
// "/" component and the path ends at the last " (sha1 ". When the hashes do
// not read, "refusal.technical_file" {file} from what could be read. Nothing
// for any other message.
std::optional<std::string> refusal_technical_text(std::string_view message);

// The refusal sentence `key` ("refusal.upload", "refusal.source",
// "refusal.destination") with {reason}, the reason put in as it comes.
std::string refusal_sentence(std::string_view key, std::string_view reason);

// The arrival check's refusal: "refusal.destination" {reason}, or
// "refusal.destination_default" when the reason is blank, so that the
// sentence never has an empty reason.
std::string destination_refusal_text(std::string_view reason);

// The files left out because the ASSETMAP does not list them: at most the
// first three names joined with ", ", followed by ", …" when `count` is
// larger than the names shown, in the plural text "ignored.files" of `count`.
std::string ignored_files_text(std::span<const std::string> names, std::uint64_t count);

// The storage refused part of an upload with HTTP `status`:
// "storage.refused_retrying" while a new upload authorisation is asked for
// and the part is sent again, else "storage.refused".
std::string storage_refused_text(std::uint16_t status, bool retrying);

// A transfer waiting `seconds` before its next attempt: "network.waiting"
// with the cause of `issue` ("network.offline", "network.unreachable", else
// "network.blocked").
std::string network_waiting_text(engine::NetworkIssue issue, std::uint64_t seconds);

// `text` with its first character (a Unicode scalar value) replaced by its
// full upper-case mapping ("ß" becomes "SS"); the rest unchanged. Text that
// does not begin with valid UTF-8 is returned as it is.
std::string capitalize_first(std::string_view text);

}  // namespace orvanta::text
