// The JSON documents of the view and of the artwork payload, as the page
// reads them.
//
// Each is written in one pass, straight from the records into one text: a
// compact JSON object (no white space between tokens) whose records carry
// every key, every time, in a fixed order (desktop/core/view_schema.json
// lists it). Absent optionals are null, empty lists are [], enumerations are
// their names, and a card or a reception badge is one object that starts
// with "kind" followed by the variant's own keys.
//
// Values:
// - Texts are written as UTF-8 with only '"', '\\' and control characters
//   escaped; accented letters stay as they are. Bytes that are not UTF-8
//   (a folder named in another encoding) become U+FFFD, one per broken
//   sequence, so the document always stays readable.
// - Integers are plain decimal digits over their whole range.
// - A 32-bit float is the shortest decimal form that reads back as the same
//   value (a stored 0.1f is "0.1"). An optional one that is not finite is
//   written null; a fraction that is always a number is written 0 then.
//
// Writing cannot fail and changes nothing; the same record gives the same
// text.
#pragma once

#include <string>

#include "desktop/core/src/view/artwork.h"
#include "desktop/core/src/view/view.h"

namespace orvanta::view {

// The payload of the event "view" and the reply of the command `view`.
std::string write_view(const View& view);

// The payload of the event "artwork" and the reply of the command `artwork`.
std::string write_artwork(const Artwork& artwork);

}  // namespace orvanta::view
