#pragma once
// Strict UTF-8, for text that comes from outside as UTF-8 (the command
// line): a byte sequence that is no valid text is told apart, never turned
// into a substitute character that would then be searched for.
#include <optional>
#include <string>
#include <string_view>

namespace sheaf::text {

// The UTF-16 form of valid UTF-8; nullopt for a stray or missing continuation
// byte, an overlong form, a surrogate or a code point beyond U+10FFFF.
std::optional<std::u16string> decodeUtf8(std::string_view text);

// The bytes for a message: printable ASCII as it is, every other byte as \xNN.
std::string escapedBytes(std::string_view bytes);

} // namespace sheaf::text
