// The JSON forms of a package's facts (dcp::DcpFacts): flattened into the
// upload status file, and as the object that the facts report sends.
//
// Keys are the field names; a field that holds nothing (empty text, empty
// list, 0 bytes, no duration) is left out, so facts with nothing in them
// write no key and a composition with nothing in it is written {}. Nothing
// is written as null. Versions are written "ov" and "vf".
#pragma once

#include <span>
#include <vector>

#include "base/src/failure.h"
#include "base/src/json.h"
#include "uploader/src/dcp/facts.h"

namespace orvanta::state {

// The facts keys, in the order they are written.
inline constexpr std::string_view kDcpFactsKeys[] = {
    "kind",      "content_kinds", "audio_languages", "subtitle_languages",
    "durations", "versions",      "dcp_bytes",       "title",
    "cpls"};

// Writes the present facts keys, in field order, into the object that
// `writer` is writing.
void serialize_flat(const dcp::DcpFacts& facts, base::JsonWriter& writer);

// The facts as a JSON object value (its keys come out in ascending byte
// order when written).
base::JsonValue serialize(const dcp::DcpFacts& facts);

// Reads the facts from `members`, the keys of an enclosing object that its
// own reader did not take. Facts keys absent give empty fields; other keys
// are ignored, but they count as read: a cut container in any of them is
// refused. A facts key given twice, a null, a list that is not an array, a
// number that is not an unsigned integer or a version other than "ov" or
// "vf" (or {"ov": null}, {"ov": {}}) is refused. Compositions are objects
// (all keys optional, unknown keys skipped, "duration" null meaning none)
// or arrays of their four fields in order, trailing ones optional.
base::Result<dcp::DcpFacts> deserialize_dcp_facts(std::span<const base::JsonValue::Member> members);

// True when both lists hold equal compositions in the same order.
bool cpl_facts_slice_eq(std::span<const dcp::CplFacts> a, std::span<const dcp::CplFacts> b);

}  // namespace orvanta::state
