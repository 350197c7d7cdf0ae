// Texts of a scenario in the runner's messages and tables: what the host or a file gives may
// hold control characters, bytes that are not UTF-8, or be very long; and the names of signals.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace qovscene {

// Control characters, invisible format characters (HiddenCharacters.h) and bytes that are not
// UTF-8 written as \xNN (a C1 control, U+0080 to U+009F, as its two bytes; U+202E as its three),
// so a text prints as one line, cannot move the terminal's cursor or change its colours, and
// displays as what it is.
std::string Printable(const std::string& iText);

// The first control or invisible format character of a text as Printable writes it, or empty
// when it has none.
std::string FirstControl(const std::string& iText);

// What a message calls that character: "a control character (\x1B)", "an invisible format
// character (\xE2\x80\xAE)"; empty when the text has none.
std::string FirstHiddenNamed(const std::string& iText);

// The text, or its first iMax bytes (whole UTF-8 characters) followed by "...".
std::string Excerpt(const std::string& iText, std::size_t iMax = 40);

// "SIGSEGV", "SIGABRT", ... or "signal N" for a signal without a known name.
std::string SignalName(int iSignal);

// The items joined by the separator; a long list keeps its first and last items.
std::string JoinExcerpt(const std::vector<std::string>& iItems, const std::string& iSeparator);

}  // namespace qovscene
