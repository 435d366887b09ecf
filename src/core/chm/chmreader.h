#pragma once
// A reader of compiled help files that trusts nothing it reads: every length,
// offset, count and index in the file is checked against the file and
// against sane limits before it is used, so that a damaged or hostile file
// gives an error naming the place of the damage, never a crash, an endless
// loop or an allocation larger than the file allows.
//
// Reading a file:
//  1. the ITSF header: where the directory and the content lie;
//  2. the directory (chmdirectory.h): every entry, checked;
//  3. the compressed section (chmcompressed.h) when the file has one;
//  4. every entry checked against the section it lies in;
//  5. the system file #SYSTEM (chmsystem.h).
// Objects are read when asked for; decompressing one may still find damage.
#include "core/chm/chmcompressed.h"
#include "core/chm/chmdirectory.h"
#include "core/chm/chmerror.h"
#include "core/chm/chmsource.h"
#include "core/chm/chmsystem.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sheaf::chm {

class ChmReader {
public:
    // Throws ChmError: Unreadable when the file cannot be read, NotHelpFile
    // when it is no compiled help file, Damaged (with the place) otherwise.
    static ChmReader open(const std::string& path);
    // The same over bytes in memory; name stands for the path in messages.
    static ChmReader fromBytes(std::string bytes, const std::string& name);

    // Every entry, as a listing of the file shows them (see
    // ChmDirectory::listing): objects, folders and the system's own records.
    const std::vector<const ChmEntry*>& listing() const { return m_directory.listing(); }
    // Every entry of every listing chunk, in chunk order.
    const std::vector<ChmEntry>& entries() const { return m_directory.entries(); }
    // Whether the directory header's first listing chunk leaves listing
    // chunks out of the listing (a fault of some compilers; look-ups still
    // find their entries).
    bool listingSkipsChunks() const { return m_directory.listingSkipsChunks(); }
    // The entry of that name ("/html/P0000001.htm"), ASCII case ignored.
    const ChmEntry* find(std::string_view name) const { return m_directory.find(name); }
    // The bytes of an entry of this file. Throws ChmError: Damaged when its
    // data does not decompress, Unreadable on an I/O error.
    std::string read(const ChmEntry& entry) const;
    // The bytes of the named object, nullopt when there is none; throws as read.
    std::optional<std::string> read(std::string_view name) const;

    const ChmSystem& system() const { return m_system; }
    const std::string& path() const { return m_path; }

private:
    ChmReader(ChmSource source, const std::string& path);
    void load();
    void loadCompressedSection();
    void checkEntries() const;
    std::string readChecked(const ChmEntry& entry) const;

    std::string m_path;
    ChmSource m_source;
    ChmDirectory m_directory;
    std::optional<ChmCompressedSection> m_compressed;
    ChmSystem m_system;
    std::uint64_t m_contentAt = 0;
};

} // namespace sheaf::chm
