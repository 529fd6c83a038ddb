// The one printer for text that came from outside: a name in a
// certificate, a zip's entry, a record's field, a path.
#ifndef CHECKER_SHOW_H
#define CHECKER_SHOW_H

#include <string>
#include <string_view>

// The text as it may reach a terminal: valid UTF-8 as itself; the
// backslash as \\; C0 controls, DEL and bytes that are not UTF-8 as \xHH;
// as \u{HHHH}, the code points of unicode_escaped.h: C1 controls, format
// characters (the bidirectional controls among them) and default
// ignorables (fillers, variation selectors, tags), the line and paragraph
// separators, every space but ASCII's, characters that draw as a blank
// (U+2800), private use, noncharacters and whatever is unassigned in the
// Unicode version the table names. So nothing moves the cursor or turns
// the text around, nothing hides or passes for a space, a font's private
// glyph or a later version's character, and no two texts show alike: the
// escapes read back to the very bytes.
std::string ShowText(std::string_view text);

#endif
