#pragma once
// What the writer and the reader of compiled help files must agree on: the
// sizes of the directory chunks' headers, the names of the compressed
// section's objects, and how names are compared.
#include <cstddef>
#include <string>
#include <string_view>

namespace sheaf::chm {

constexpr std::size_t kListingHeaderSize = 0x14; // "PMGL"
constexpr std::size_t kIndexHeaderSize = 0x08; // "PMGI"

inline constexpr char kCompressedStorage[] = "::DataSpace/Storage/MSCompressed/";
inline constexpr char kLzxTransformGuid[] = "{7FC28940-9D31-11D0-9B27-00A0C91E9C7C}";

// Readers look names up without regard to ASCII letter case (and only
// that), so the directory is sorted and searched by this form.
inline unsigned char foldedByte(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

inline std::string foldedName(std::string_view name)
{
    std::string folded(name);
    for (char& c : folded)
        c = static_cast<char>(foldedByte(static_cast<unsigned char>(c)));
    return folded;
}

} // namespace sheaf::chm
