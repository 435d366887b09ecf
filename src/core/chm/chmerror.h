#pragma once
// Why a compiled help file could not be read. Inside the reader a check that
// fails throws ChmDamage (where in the file, what is wrong); the reader turns
// it into a ChmError whose message names the file, as every other message of
// the system does.
#include "core/error.h"

#include <cstdint>
#include <string>

namespace sheaf::chm {

class ChmError : public SheafError {
public:
    enum class Kind {
        Unreadable, // missing, no regular file, no permission, an I/O error
        NotHelpFile, // readable, but no compiled help file at all
        Damaged, // a compiled help file whose structure does not hold
    };
    ChmError(Kind kind, const std::string& message)
        : SheafError(message)
        , m_kind(kind)
    {
    }
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

// A failed check: the file offset of the structure that failed and what is
// wrong with it (Shift-JIS).
struct ChmDamage {
    std::uint64_t offset = 0;
    std::string what;
};

[[noreturn]] inline void damaged(std::uint64_t offset, std::string what)
{
    throw ChmDamage { offset, std::move(what) };
}

// The message the user sees for a damage of the file at path:
// "ヘルプファイルは 0x00001A2C バイト目で壊れています。", the path, what.
std::string damageMessage(const std::string& path, const ChmDamage& damage);

} // namespace sheaf::chm
