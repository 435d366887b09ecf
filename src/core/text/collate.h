#pragma once
// Orders Shift-JIS text as a Japanese desktop does (ICU collation for the
// Japanese locale over the decoded characters). Every ordering the user sees
// sorted "as text" goes through here; byte orders stay where bytes are meant.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sheaf::text {

enum class LetterCase {
    Ignore, // "abc" and "ABC" are equal (also full- and half-width forms)
    Respect, // lower case before upper case, as the locale orders them
};

// Negative, zero or positive as a sorts before, with or after b.
int localeCompare(std::string_view a, std::string_view b, LetterCase letterCase = LetterCase::Ignore);

// A byte string whose plain byte order is the locale order of text: sort by
// keys when many comparisons fall on the same texts.
std::string localeSortKey(std::string_view text, LetterCase letterCase = LetterCase::Ignore);

// Positions 0..n-1 of texts in locale order; equal texts keep their order.
std::vector<std::size_t> localeOrder(
    const std::vector<std::string_view>& texts, LetterCase letterCase = LetterCase::Ignore);

// The texts themselves in locale order (stable).
std::vector<std::string> localeSorted(std::vector<std::string> texts, LetterCase letterCase = LetterCase::Ignore);

} // namespace sheaf::text
