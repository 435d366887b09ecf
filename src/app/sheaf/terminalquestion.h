#pragma once
// A yes/no question of a command, asked only where someone can answer it.
#include <optional>
#include <string>

namespace sheaf::cli {

// Asks the Shift-JIS question on the terminal when stdin and stderr are both
// one: the question goes to stderr followed by " [y/N] " and the answer is
// read from stdin, where only y or yes (any case) means Yes and an empty line
// or the end of input means No. nullopt when there is no terminal, so that a
// script is refused at once instead of being left waiting.
std::optional<bool> askOnTerminal(const std::string& sjisQuestion);

} // namespace sheaf::cli
