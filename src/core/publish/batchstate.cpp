/*
 * Records what a batch conversion made so the next run can skip pages that have not changed. A
 * state is read first, either from the folder's file or empty, and its entries are views into the
 * text it keeps. During the run, upToDate checks a page against that read state, and note appends
 * the page's line to the text this run will leave. write runs last and compares that text with the
 * text read, so the file is rewritten only when something differs. A file with any other first
 * line is ignored as a whole.
 */
#include "core/publish/batchstate.h"

#include "core/fs/fsutil.h"
#include "core/fs/paths.h"
#include "core/html/texttohtml.h"

#include <charconv>
#include <chrono>
#include <cstdio>

namespace sheaf::publish {
namespace {

// The first line of the file is this prefix followed by the fingerprint. parse takes a file only
// when that line matches exactly, and the constructor starts the new text with the same line.
constexpr std::string_view kMagic = "sheaf html state 2 ";

// 64-bit FNV-1a; each field is hashed with its length so that no two lists
// of fields hash alike by moving bytes between them.
class Hasher {
public:
    void add(std::string_view s)
    {
        // The length goes in before the bytes. So ("ab","c") hashes lengths 2 then 1, and
        // ("a","bc") hashes 1 then 2, and the two lists differ.
        addNumber(static_cast<std::int64_t>(s.size()));
        for (const char c : s)
            addByte(static_cast<unsigned char>(c));
    }
    void addNumber(std::int64_t n)
    {
        // Every number is eight bytes, low byte first. A fixed width needs no length prefix, and a
        // negative value goes in through its unsigned bit pattern.
        for (int i = 0; i < 8; ++i)
            addByte(static_cast<unsigned char>(static_cast<std::uint64_t>(n) >> (8 * i)));
    }
    void addList(const std::vector<std::string>& list)
    {
        // The count goes in first, so an empty list followed by a list is not confused with one
        // longer list.
        addNumber(static_cast<std::int64_t>(list.size()));
        for (const auto& s : list)
            add(s);
    }
    std::uint64_t value() const { return m_h; }

private:
    void addByte(unsigned char b)
    {
        m_h ^= b;
        // The 64-bit FNV prime. The initial value below is the FNV offset basis.
        m_h *= 0x100000001b3ull;
    }
    std::uint64_t m_h = 0xcbf29ce484222325ull;
};

void appendNumber(std::string& out, std::int64_t n)
{
    // The longest int64 text, "-9223372036854775808", is 20 characters, so to_chars always fits in
    // this buffer.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, n);
    out.append(buf, r.ptr);
}

// Writes the four numbers of a stamp separated by single spaces. A full line reads: html name,
// tab, page stamp, space, html stamp, tab, page path, newline.
void appendStamp(std::string& out, const fs::FileStamp& s)
{
    appendNumber(out, s.size);
    out += ' ';
    appendNumber(out, s.modifiedNs);
    out += ' ';
    appendNumber(out, s.changedNs);
    out += ' ';
    // The inode is written as a signed number. parseStamp casts it back, so values above INT64_MAX
    // round-trip through negative text.
    appendNumber(out, static_cast<std::int64_t>(s.inode));
}

// Advances the view past the number and one space after it. A tab is left in place so the caller
// can check for it. from_chars rejects leading blanks and '+'.
bool parseNumber(std::string_view& text, std::int64_t& n)
{
    const auto r = std::from_chars(text.data(), text.data() + text.size(), n);
    if (r.ec != std::errc())
        return false;
    text.remove_prefix(static_cast<std::size_t>(r.ptr - text.data()));
    if (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    return true;
}

// On failure the stamp may be partly filled, and the caller drops the whole entry.
bool parseStamp(std::string_view& text, fs::FileStamp& s)
{
    std::int64_t inode = 0;
    if (!parseNumber(text, s.size) || !parseNumber(text, s.modifiedNs) || !parseNumber(text, s.changedNs)
        || !parseNumber(text, inode))
        return false;
    s.inode = static_cast<std::uint64_t>(inode);
    return true;
}

// Tab and newline separate fields and lines. A name holding one could not be parsed back, so note
// leaves such a page out.
bool fitsOnALine(std::string_view s)
{
    return s.find_first_of("\t\r\n") == std::string_view::npos;
}

} // namespace

// Hashes every setting that shapes the HTML in a fixed order. The result is "converter", the
// converter version, the program version, then "settings" and 16 hex digits. Changing any of these
// makes every old state file mismatch.
std::string conversionFingerprint(const html::HtmlSettings& settings)
{
    Hasher h;
    h.addList(settings.headerLines);
    h.addList(settings.keywords);
    h.addList(settings.searchStrings);
    h.addList(settings.replaceStrings);
    h.addNumber(settings.firstLineSize);
    h.addNumber(settings.headerLineSize);
    h.addNumber(settings.keywordLineSize);
    h.add(settings.quoteImageFile);
    char hex[17];
    // Sixteen hex digits plus the NUL fill the 17-byte buffer.
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h.value()));
    return "converter " + std::to_string(html::kConverterVersion) + " " + SHEAF_VERSION + " settings " + hex;
}

BatchState::BatchState(std::string fingerprint)
    : m_fingerprint(std::move(fingerprint))
{
    using namespace std::chrono;
    // File times come from a clock that may lag the system's by a tick, and a
    // file system may keep them coarser still: two seconds covers both.
    m_recentNs = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count() - 2'000'000'000;
    // The new text starts with the same header that parse demands. A run that notes the same lines
    // in the same order therefore builds text equal to what it read.
    m_noted.append(kMagic);
    m_noted += m_fingerprint;
    m_noted += '\n';
}

BatchState BatchState::read(const std::string& htmlFolder, const std::string& fingerprint)
{
    // A missing or unreadable file gives an empty state, so every page converts.
    auto text = fs::tryReadFile(fs::joinPath(htmlFolder, kBatchStateName));
    return text ? parse(std::move(*text), fingerprint) : BatchState(fingerprint);
}

BatchState BatchState::parse(std::string text, const std::string& fingerprint)
{
    BatchState state(fingerprint);
    // On a mismatch the empty state is returned and none of the old lines are kept.
    if (!text.starts_with(std::string(kMagic) + fingerprint + "\n"))
        return state;
    // The entries below are string_views into m_readText, so the text must stay with the state.
    state.m_readText = std::move(text);
    std::string_view rest = state.m_readText;
    // The header check above ensures a newline exists here.
    rest.remove_prefix(rest.find('\n') + 1);
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        // A last line without its newline, for example from a cut-short write, is dropped.
        if (end == std::string_view::npos)
            break; // a line cut short notes nothing
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end + 1);
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos)
            continue;
        Entry e;
        e.htmlName = line.substr(0, tab);
        line.remove_prefix(tab + 1);
        // The html stamp must be followed by a tab. Everything after that tab is the page path,
        // spaces included.
        if (!parseStamp(line, e.page) || !parseStamp(line, e.html) || line.empty() || line.front() != '\t')
            continue;
        e.pagePath = line.substr(1);
        state.m_read.push_back(e);
    }
    return state;
}

const BatchState::Entry* BatchState::find(std::string_view htmlName) const
{
    // Queries usually follow file order. With entries A, B, C, asking A then B then C each matches
    // at the cursor, and no index is built.
    if (m_cursor < m_read.size() && m_read[m_cursor].htmlName == htmlName)
        return &m_read[m_cursor++];
    // The index is built once, on the first out-of-order query. With a duplicate name,
    // insert_or_assign leaves the later line in the index.
    if (m_index.empty() && !m_read.empty()) {
        m_index.reserve(m_read.size());
        for (std::size_t i = 0; i < m_read.size(); ++i)
            m_index.insert_or_assign(m_read[i].htmlName, i);
    }
    const auto it = m_index.find(htmlName);
    if (it == m_index.end())
        return nullptr;
    // After a jump the cursor moves past the entry found, so the following sequential queries hit
    // the fast path again.
    m_cursor = it->second + 1;
    return &m_read[it->second];
}

bool BatchState::upToDate(
    std::string_view htmlName, std::string_view pagePath, const fs::FileStamp& page, const fs::FileStamp& html) const
{
    const Entry* e = find(htmlName);
    // All four must match: the entry, the same page path and both stamps. A negative size is never
    // taken as up to date.
    return e && e->pagePath == pagePath && e->page == page && e->html == html && page.size >= 0 && html.size >= 0;
}

void BatchState::note(
    const std::string& htmlName, const std::string& pagePath, const fs::FileStamp& page, const fs::FileStamp& html)
{
    // A page modified less than two seconds before the state was made, or later, is not noted. A
    // page written one second before the run began converts again next time.
    if (page.size < 0 || html.size < 0 || page.modifiedNs >= m_recentNs || !fitsOnALine(htmlName)
        || !fitsOnALine(pagePath))
        return;
    m_noted += htmlName;
    m_noted += '\t';
    appendStamp(m_noted, page);
    m_noted += ' ';
    appendStamp(m_noted, html);
    m_noted += '\t';
    m_noted += pagePath;
    m_noted += '\n';
}

bool BatchState::write(const std::string& htmlFolder, const BatchState& previous) const
{
    // The text is equal when every read line was noted again unchanged and in order. The file is
    // then left untouched.
    if (m_noted == previous.m_readText)
        return true;
    try {
        // Made again by any run, so not worth a flush to disk. Never
        // written through a link: the folder may come from elsewhere.
        fs::replaceFileAtomic(fs::joinPath(htmlFolder, kBatchStateName), m_noted, "state", false);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace sheaf::publish
