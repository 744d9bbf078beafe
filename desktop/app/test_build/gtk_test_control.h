// Test builds only (never in a program built for the real service): the
// window driven by an end-to-end test from outside the program.
//
// When the environment variable ORVANTA_TEST_CONTROL_FD names an open
// descriptor (one end of a socket that the test keeps the other end of), the
// program reads requests from it once the page has loaded, one JSON object a
// line, and answers each on the same descriptor, one line each, in order:
//
//   {"script": BODY}      runs BODY as the body of an async function in the
//                         page; answers {"value": <what it returned, as JSON>}
//                         or {"error": "<text>"}
//   {"screenshot": PATH}  writes the visible page as a PNG at PATH;
//                         answers {"value": true} or {"error": ...}
//   {"pick": PATH|null}   the answer of the next folder pick (the picker window
//                         is never shown; a pick with none queued gets none);
//                         answers {"value": true}
//
// A test sends the next request only after the answer to the last one. When
// the descriptor closes, the window is closed as if the person had.
#pragma once

#include "desktop/app/src/gtk_app.h"

namespace orvanta::app {

// Sets the hooks above in `hooks` when ORVANTA_TEST_CONTROL_FD is set.
void install_test_control(AppHooks& hooks);

}  // namespace orvanta::app
