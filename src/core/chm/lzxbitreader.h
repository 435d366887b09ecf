#pragma once
// Reading an LZX bitstream: 16-bit little-endian words, each read from its
// most significant bit down. Bits past the end read as zero so that a code
// may be looked up near the end, but consuming any of them is damage.
#include "core/chm/lzx.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace sheaf::chm::lzx {

class BitReader {
public:
    explicit BitReader(std::string_view data)
        : m_data(reinterpret_cast<const unsigned char*>(data.data()))
        , m_size(data.size())
    {
    }

    // The next n (1..32) bits, not consumed.
    std::uint32_t peek(int n)
    {
        if (m_bits < n)
            refill();
        return static_cast<std::uint32_t>(m_buffer >> (64 - n));
    }
    void skip(int n)
    {
        m_buffer <<= n;
        m_bits -= n;
        if (m_pos * 8 - static_cast<std::size_t>(m_bits) > m_size * 8)
            fail("the data ends early");
    }
    std::uint32_t read(int n)
    {
        std::uint32_t value = peek(n);
        skip(n);
        return value;
    }

    // Drops what is left of the current 16-bit word.
    void alignToWord()
    {
        if (m_bits % 16)
            skip(m_bits % 16);
    }
    // Where the next unread bit lies, as a byte offset; whole only at a word boundary.
    std::size_t bytePosition() const { return m_pos - static_cast<std::size_t>(m_bits) / 8; }
    std::size_t bitsLeftInWord() const { return static_cast<std::size_t>(m_bits) % 16; }

    // Leaves bit reading for bytes stored as they are (uncompressed blocks).
    std::string_view takeBytes(std::size_t count)
    {
        std::size_t at = bytePosition();
        if (at > m_size || m_size - at < count)
            fail("the data ends early");
        m_pos = at + count;
        m_buffer = 0;
        m_bits = 0;
        return { reinterpret_cast<const char*>(m_data + at), count };
    }

    [[noreturn]] void fail(const std::string& what) const
    {
        std::size_t consumed = m_pos * 8 >= static_cast<std::size_t>(m_bits) ? (m_pos * 8 - m_bits) / 8 : 0;
        throw LzxError("the compressed data is damaged at byte " + std::to_string(consumed) + ": " + what);
    }

private:
    void refill()
    {
        while (m_bits <= 48) {
            std::uint64_t word = 0;
            if (m_pos < m_size)
                word = m_data[m_pos];
            if (m_pos + 1 < m_size)
                word |= static_cast<std::uint64_t>(m_data[m_pos + 1]) << 8;
            m_buffer |= word << (48 - m_bits);
            m_bits += 16;
            m_pos += 2;
        }
    }

    const unsigned char* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0; // next word to load; may pass the end by the zero words loaded
    std::uint64_t m_buffer = 0; // unread bits, most significant first
    int m_bits = 0;
};

} // namespace sheaf::chm::lzx
