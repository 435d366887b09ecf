#pragma once
// Case folding of Shift-JIS text by whole characters. ASCII letters, the
// full-width Latin letters, and the Greek and Cyrillic letters of code page
// 932 fold to their small forms; every other character stays as it is. A
// trail byte is never looked at on its own: the trail bytes of about a
// thousand characters are ASCII letters (ア is 83 41, ヂ is 83 61).
#include <cstddef>
#include <string>
#include <string_view>

namespace sheaf::text {

// The folded text. Folding keeps every character's width, so positions in
// the folded text are positions in the original.
std::string foldCase(std::string_view s);
void foldCaseInto(std::string_view s, std::string& out);

// True when some character of s has a case partner (folding can change what
// it matches).
bool hasCaseLetters(std::string_view s);

// True when s ends in a lead byte without its trail byte: such a text can
// only match by splitting a character.
bool endsInLoneLeadByte(std::string_view s);

// Walks character boundaries from the start of a text. Queries must not go
// backwards, so walking a whole text costs one pass.
class CharBoundaries {
public:
    explicit CharBoundaries(std::string_view text)
        : m_text(text)
    {
    }
    // True when a character starts at pos.
    bool at(std::size_t pos);

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
};

} // namespace sheaf::text
