#pragma once
// How the tool set reports failures.
//
// Throw or return:
// - Core throws SheafError when an operation cannot do what it was asked and
//   nothing useful is left to answer: a file that cannot be read or written, a
//   project that is not whole, a change that had to be undone. What was done
//   before the throw is stated on the declaration.
// - Core returns a value when a failure is an expected outcome the caller acts
//   on: an input check (std::optional<InputError>-style results naming the
//   field and the kind of box), a record list with its error text, a batch's
//   per-page failures. A batch never reports success when one item failed.
// - Nothing else is thrown by project code, core or windows. Other
//   exceptions come from the standard library (std::bad_alloc, std::stoi, ...).
//
// What a message holds:
// - The text the user is shown, whole, in the words the operation's contract
//   gives; a path in it is the path as stored. No program name, no "error:" prefix:
//   the command line and the windows add their own frame.
// - Encoding: a SheafError message is Shift-JIS, like every core string.
//   Another exception's what() is the library's text, ASCII or UTF-8.
//   errorMessage() answers both as Shift-JIS; the command line and the
//   windows (ui/common/errorreport.h) decode an exception through it and in
//   no other way.
//
// Severity: the kind of box a refusal is shown in; the command line writes
// every kind to stderr.
#include <exception>
#include <stdexcept>
#include <string>

namespace sheaf {

// A failure carrying the Shift-JIS message that the user is shown.
class SheafError : public std::runtime_error {
public:
    explicit SheafError(const std::string& message)
        : std::runtime_error(message)
    {
    }
};

enum class Severity { Information, Warning, Error };

// The Shift-JIS message of any exception (see above).
std::string errorMessage(const std::exception& e);

} // namespace sheaf
