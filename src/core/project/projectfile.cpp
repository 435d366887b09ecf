/*
 * Reads and writes the binary project file: a fixed-size header followed by little-endian records
 * whose strings carry 32-bit length prefixes. ProjectReader parses bytes through the
 * bounds-checked ByteReader, choosing the current or legacy record layout by the caller's flag; on
 * failure it keeps the records it finished and sets a message. ProjectWriter and
 * imageKeepingHeader build whole file images in memory with encodeHeader and encodeRecord, hand
 * them to an atomic write and answer the FileIdentity of the bytes written. Mark texts are
 * shortened so that the header fits its fixed size.
 */
#include "core/project/projectfile.h"

#include "core/error.h"
#include "core/fs/fsutil.h"
#include "core/fs/paths.h"
#include "core/project/outline.h"
#include "core/text/sjis.h"
#include "core/text/text.h"

#include <algorithm>
#include <cstring>

using sheaf::sjis::sj;

namespace sheaf::project {
namespace {

// Bounds-checked little-endian reader over the file's bytes.
class ByteReader {
public:
    // Holds a view only, so the bytes must outlive the reader.
    explicit ByteReader(std::string_view data)
        : m_data(data)
    {
    }

    size_t position() const { return m_pos; }
    size_t remaining() const { return m_data.size() - m_pos; }
    // Seeking exactly to the end is allowed and leaves nothing remaining; a position past the end
    // is refused.
    bool seek(size_t pos)
    {
        if (pos > m_data.size())
            return false;
        m_pos = pos;
        return true;
    }
    bool byte(std::uint8_t& out)
    {
        if (remaining() < 1)
            return false;
        out = static_cast<std::uint8_t>(m_data[m_pos++]);
        return true;
    }
    // Bytes 01 00 00 00 give 1; FF FF FF FF gives -1 through the unsigned-to-signed cast.
    bool int32(std::int32_t& out)
    {
        if (remaining() < 4)
            return false;
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(m_data[m_pos + i])) << (8 * i);
        m_pos += 4;
        out = static_cast<std::int32_t>(v);
        return true;
    }
    // A length that is negative or runs past the data marks a damaged file.
    bool string(std::string& out)
    {
        std::int32_t n = 0;
        // The length is checked against what remains after the length itself; a failed read has
        // already moved past the length, and callers give up at the first false.
        if (!int32(n) || n < 0 || static_cast<size_t>(n) > remaining())
            return false;
        out.assign(m_data.substr(m_pos, static_cast<size_t>(n)));
        m_pos += static_cast<size_t>(n);
        return true;
    }

private:
    std::string_view m_data;
    size_t m_pos = 0;
};

// Two's complement, low byte first, the inverse of int32().
void putInt32(std::string& out, std::int32_t value)
{
    const auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void putString(std::string& out, std::string_view s)
{
    // The layout string() reads: a 4-byte length, then the bytes with no terminator.
    putInt32(out, static_cast<std::int32_t>(s.size()));
    out.append(s);
}

// Smallest record of each layout: the flag bytes, level, serial and empty strings.
constexpr size_t kMinRecordCurrent = 5 + 8 + 5 * 4;
// Legacy: the flag byte, the packed tag byte and the scroll byte, level and serial, and the two
// empty strings' length prefixes, 19 bytes; the current 33 is also the fixed part that
// encodeRecord reserves.
constexpr size_t kMinRecordLegacy = 3 + 8 + 2 * 4;

// Shortens the mark texts so that the three fit into the header together:
// short texts keep their length and the longer ones share what is left.
std::array<std::string, 3> fittedMarkTexts(const PROJECTHEADER& header)
{
    // With a budget of 244 and texts of 10, 200 and 300 bytes: the first share is 81 and 10 is
    // kept, then 234 leaves a share of 117 for each longer text.
    std::array<std::string, 3> texts;
    std::array<size_t, 3> order { 0, 1, 2 };
    for (size_t i = 0; i < 3; ++i)
        texts[i] = header.marks[i].text;
    // Shortest first, so whatever a short text leaves of its share passes to the longer ones.
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return texts[a].size() < texts[b].size(); });
    size_t budget = kMarkTextBudget;
    for (size_t k = 0; k < 3; ++k) {
        std::string& t = texts[order[k]];
        // The remaining budget is split over the texts not yet fitted: three, then two, then one.
        const size_t share = budget / (3 - k);
        if (t.size() > share)
            t = std::string(text::cutBytes(t, share));
        // The actual size is subtracted, so if cutBytes returns fewer bytes than the share, the
        // next text gets the difference.
        budget -= t.size();
    }
    return texts;
}

std::string encodeHeader(const PROJECTHEADER& header, std::int32_t itemCount)
{
    // The four magic bytes come first; the seven int32 fields follow at offsets 4 to 31, with next
    // serial at 24 and item count at 28, the offsets imageKeepingHeader patches.
    std::string out = "SHF3";
    putInt32(out, header.nLeft);
    putInt32(out, header.nTop);
    putInt32(out, header.nWidth);
    putInt32(out, header.nHeight);
    putInt32(out, header.nTreeWidth);
    putInt32(out, header.nNextSerial);
    putInt32(out, itemCount);
    const auto texts = fittedMarkTexts(header);
    for (size_t i = 0; i < 3; ++i) {
        // A negative serial is stored as 0.
        putInt32(out, header.marks[i].serial > 0 ? header.marks[i].serial : 0);
        putString(out, texts[i]);
    }
    // Zero padding up to kHeaderSize places the first record at offset 300.
    out.resize(kHeaderSize, '\0');
    return out;
}

} // namespace

const std::string& defaultMarkText(int mark)
{
    // Built once on first use; at() throws std::out_of_range for a mark outside 0 to 2.
    static const std::array<std::string, 3> texts { sj("マーク１にジャンプ"), sj("マーク２にジャンプ"),
        sj("マーク３にジャンプ") };
    return texts.at(static_cast<size_t>(mark));
}

bool isCurrentLayoutPath(const std::string& path)
{
    // "a.SHF3" counts as current; ".shf" and every other ending count as legacy.
    return fs::extensionLower(path) == ".shf3";
}

size_t presetCapacity(std::int32_t itemCount)
{
    // 0 gives ((0+16)/16+1)*16 = 32, and 20 gives (36/16+1)*16 = 48; negative or huge counts give
    // 0, so reserve does nothing.
    if (itemCount < 0 || itemCount >= 10000)
        return 0;
    return static_cast<size_t>(((itemCount + 16) / 16 + 1) * 16);
}

ProjectReader::ProjectReader(ItemList& items, std::string path, Flavor flavor)
    : m_items(items)
    , m_path(std::move(path))
    , m_flavor(flavor)
{
}

namespace {
std::string readFailure(ProjectReader::Flavor flavor)
{
    return flavor == ProjectReader::Flavor::Main ? sj("指定の SHF ファイルをオープンできませんでした")
                                                 : "ReadFile: " + sj("指定の SHF3 ファイルをオープンできませんでした");
}
} // namespace

bool ProjectReader::readAllRecords(bool currentLayout, FileIdentity* identity)
{
    std::string reason;
    std::optional<std::string> data;
    // Bytes and identity come from one read, and identity is set only when that read succeeds.
    if (identity) {
        std::string bytes;
        if (auto id = FileIdentity::read(m_path, &bytes, &reason)) {
            *identity = *id;
            data = std::move(bytes);
        }
    } else {
        data = fs::tryReadFile(m_path, &reason);
    }
    if (!data) {
        // An unreadable file leaves the same state as a bad header: an empty list and no header to
        // apply.
        m_items.clear();
        m_headerComplete = false;
        m_error = fs::failureText(readFailure(m_flavor), m_path, reason);
        return false;
    }
    return readData(*data, currentLayout);
}

bool ProjectReader::readData(std::string_view data, bool currentLayout)
{
    const std::string failure = readFailure(m_flavor);
    m_headerComplete = false;
    m_error.clear();

    ByteReader in(data);
    PROJECTHEADER h;
    // The four magic bytes are skipped without being checked here.
    bool ok = in.seek(4) && in.int32(h.nLeft) && in.int32(h.nTop) && in.int32(h.nWidth) && in.int32(h.nHeight)
        && in.int32(h.nTreeWidth) && in.int32(h.nNextSerial) && in.int32(h.nItemCount);
    // Mark texts have variable length, so a damaged length fails in string() rather than reading
    // past the data.
    for (auto& mark : h.marks)
        ok = ok && in.int32(mark.serial) && in.string(mark.text);
    if (!ok || h.nItemCount < 0) {
        m_items.clear();
        m_error = fs::failureText(failure, m_path, sj("ヘッダーが壊れているか、途中で切れています"));
        return false;
    }
    // The header is kept before any record is read, so a later record failure still reports
    // headerComplete() as true.
    m_header = h;
    m_headerComplete = true;

    m_items.clear();
    const size_t recordsStart = currentLayout ? kHeaderSize : kLegacyHeaderSize;
    // A file ending inside the header padding fails here, after the header was accepted.
    if (!in.seek(recordsStart)) {
        m_error = fs::failureText(failure, m_path, sj("ヘッダーが途中で切れています"));
        return false;
    }
    // Reserve only what the bytes left can hold, so a damaged count cannot
    // make a huge allocation; the records themselves are checked as they are read.
    const size_t minRecord = currentLayout ? kMinRecordCurrent : kMinRecordLegacy;
    // With a count of 1,000,000 and 3,300 bytes left in the current layout, 3300/33 = 100, so
    // nothing is reserved.
    if (static_cast<size_t>(h.nItemCount) <= in.remaining() / minRecord)
        m_items.reserve(presetCapacity(h.nItemCount));
    for (std::int32_t i = 0; i < h.nItemCount; ++i) {
        auto item = std::make_unique<FILEDATA>();
        std::uint8_t discard = 0;
        // The first byte of each record is discarded, and bValid is always set to 1.
        bool rec = in.byte(discard);
        item->bValid = 1;
        if (currentLayout) {
            rec = rec && in.byte(item->bTag1) && in.byte(item->bTag2) && in.byte(item->bTag3);
        } else {
            // Bits 0, 1 and 2 hold the tags: a value of 5 gives tag1 1, tag2 0 and tag3 1.
            std::uint8_t tags = 0;
            rec = rec && in.byte(tags);
            item->bTag1 = tags & 1;
            item->bTag2 = (tags >> 1) & 1;
            item->bTag3 = (tags >> 2) & 1;
        }
        rec = rec && in.byte(item->bHScroll) && in.int32(item->nLevel) && in.int32(item->nSerial);
        // Only the current layout has the three extra strings; legacy records leave them empty.
        if (currentLayout)
            rec = rec && in.string(item->sKeyword1) && in.string(item->sKeyword2) && in.string(item->sReserved);
        rec = rec && in.string(item->sFileName) && in.string(item->sTitle);
        if (!rec) {
            // i counts the finished records, which stay in m_items, so the message tells how many
            // of the expected count were read.
            m_error = fs::failureText(failure, m_path,
                sj("項目が壊れているか、途中で切れています（") + std::to_string(i) + " / "
                    + std::to_string(h.nItemCount) + sj(" 項目まで読み込みました）"));
            return false;
        }
        m_items.push_back(std::move(item));
    }
    return true;
}

std::string encodeRecord(const FILEDATA& item, std::int32_t level)
{
    std::string out;
    // 33 fixed bytes: five single bytes, two int32 fields and five length prefixes.
    out.reserve(33 + item.sKeyword1.size() + item.sKeyword2.size() + item.sReserved.size() + item.sFileName.size()
        + item.sTitle.size());
    out.push_back(static_cast<char>(item.bValid));
    out.push_back(static_cast<char>(item.bTag1));
    out.push_back(static_cast<char>(item.bTag2));
    out.push_back(static_cast<char>(item.bTag3));
    out.push_back(static_cast<char>(item.bHScroll));
    // The caller supplies the level, so a tree depth or a stored level can be written.
    putInt32(out, level);
    putInt32(out, item.nSerial);
    putString(out, item.sKeyword1);
    putString(out, item.sKeyword2);
    putString(out, item.sReserved);
    putString(out, item.sFileName);
    putString(out, item.sTitle);
    return out;
}

// "D/B.shf" becomes "D/B.shf3", assuming changeExtension replaces the extension; a ".shf3" path is
// unchanged.
ProjectWriter::ProjectWriter(const std::string& path)
    : m_path(fs::changeExtension(path, ".shf3"))
{
}

std::string ProjectWriter::fileImage(const PROJECTHEADER& header, const Outline& outline, const KeptRecords& kept)
{
    // The count covers both the outline's nodes and the kept records, so a reader goes on past the
    // tree's records into the kept ones.
    std::string out = encodeHeader(header, static_cast<std::int32_t>(outline.size()) + kept.count);
    for (size_t i = 0; i < outline.size(); ++i) {
        const OutlineNode* node = outline.nodeAt(i);
        out += encodeRecord(*node->data, outline.depth(node));
    }
    // Kept records are already encoded and are appended byte for byte.
    out += kept.bytes;
    return out;
}

FileIdentity ProjectWriter::writeFile(
    const PROJECTHEADER& header, const Outline& outline, const KeptRecords& kept) const
{
    const std::string out = fileImage(header, outline, kept);
    fs::writeFileAtomic(m_path, out, sj("SHF3 ファイルを作成できませんでした"));
    // Reached only after the atomic write returns; the identity is taken from the bytes in memory.
    return FileIdentity::written(m_path, out);
}

std::string rewriteKeepingHeader(const std::string& path, const ItemList& items, std::optional<std::int32_t> nextSerial,
    bool toShf3, FileIdentity* written)
{
    const ProjectImage image = imageKeepingHeader(path, items, nextSerial, toShf3);
    // The identity is recorded only if this write returns.
    writeProjectImage(image, path);
    if (written)
        *written = FileIdentity::written(image.path, image.bytes);
    return image.path;
}

void writeProjectImage(const ProjectImage& image, const std::string& originalPath)
{
    fs::writeFileAtomic(image.path, image.bytes, sj("SHF3 ファイルを作成できませんでした"));
    // A legacy original is removed only after the new file is in place; when the paths are equal
    // nothing is removed.
    if (image.path != originalPath)
        fs::removeFile(originalPath);
}

ProjectImage imageKeepingHeader(
    const std::string& path, const ItemList& items, std::optional<std::int32_t> nextSerial, bool toShf3)
{
    std::string reason;
    // At most kHeaderSize bytes are read, and a shorter file is padded with zeros to that size.
    const auto old = fs::readPrefix(path, kHeaderSize, &reason);
    if (!old)
        throw SheafError(fs::failureText(sj("SHF3 ファイルをオープンできませんでした"), path, reason));
    std::string out = old->substr(0, kHeaderSize);
    out.resize(kHeaderSize, '\0');
    if (nextSerial) {
        std::string v;
        putInt32(v, *nextSerial);
        // Offset 24 is where encodeHeader puts the next serial, after the magic and five int32
        // fields.
        out.replace(24, 4, v);
    }
    // The count follows the records written: a header kept from a file that
    // another program changed meanwhile may count others.
    std::string count;
    putInt32(count, static_cast<std::int32_t>(items.size()));
    out.replace(28, 4, count);
    for (const auto& item : items)
        out += encodeRecord(*item, item->nLevel);
    // toShf3 changes only the path that receives the image.
    return { toShf3 ? fs::changeExtension(path, ".shf3") : path, std::move(out) };
}

bool isProjectFile(const std::string& path, std::string* message)
{
    std::string reason;
    // A file shorter than three bytes answers false and leaves message untouched; the lower-casing
    // accepts "SHF3" and "Shf" alike.
    const auto data = fs::readPrefix(path, 3, &reason);
    if (!data) {
        if (message)
            *message = fs::failureText(sj("SHF ファイルをオープンできませんでした"), path, reason);
        return false;
    }
    return data->size() == 3 && text::asciiLower(*data) == "shf";
}

} // namespace sheaf::project
