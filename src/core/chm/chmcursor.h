#pragma once
// A cursor over bytes read from a compiled help file. Every read is checked
// against the end of the bytes; a read past it throws ChmDamage naming the
// file offset and the structure being read.
#include "core/chm/chmerror.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace sheaf::chm {

class ChmCursor {
public:
    // data lies at fileOffset in the file; context names it in messages
    // ("ディレクトリのチャンク 3").
    ChmCursor(std::string_view data, std::uint64_t fileOffset, std::string context);

    std::size_t position() const { return m_at; }
    std::size_t size() const { return m_data.size(); }
    std::size_t remaining() const { return m_data.size() - m_at; }
    std::uint64_t fileOffset() const { return m_base + m_at; }

    void seek(std::size_t at);
    std::uint16_t u16();
    std::uint32_t u32();
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    std::uint64_t u64();
    // The format's encoded integer: 7 bits a byte, most significant first,
    // the top bit set on every byte but the last.
    std::uint64_t encint();
    std::string_view bytes(std::size_t n);

    // Throws ChmDamage at the current position: "context: what".
    [[noreturn]] void fail(const std::string& what) const { failAt(m_at, what); }
    [[noreturn]] void failAt(std::size_t at, const std::string& what) const;

private:
    void need(std::size_t n, const char* what) const;

    std::string_view m_data;
    std::uint64_t m_base;
    std::string m_context;
    std::size_t m_at = 0;
};

// The 8-hexadecimal-digit form of a file offset in messages: "0x00001A2C".
std::string hexOffset(std::uint64_t offset);

} // namespace sheaf::chm
