// The one printer for text that came from outside: a name in a
// certificate, a zip's entry, a record's field, a path.
#ifndef CHECKER_SHOW_H
#define CHECKER_SHOW_H

#include <string>
#include <string_view>

// The text as it may reach a terminal: valid UTF-8 as itself; the
// backslash as \\; C0 controls, DEL and bytes that are not UTF-8 as \xHH;
// C1 controls, Unicode's format characters (the bidirectional controls
// among them) and default ignorables, the line and paragraph separators
// and every space but ASCII's as \u{HHHH}. So nothing moves the cursor or
// turns the text around, nothing hides, and no two texts show alike: the
// escapes read back to the very bytes.
std::string ShowText(std::string_view text);

#endif
