/*
 * Turns one page of line-based markup into HTML lines, either streamed to a callback in chunks or
 * collected as a list of strings. convert keeps the page in m_pages and runs the preparing steps
 * that fill the tag and block stores. It then checks placeholders and the search/replace settings
 * and writes head, title heading and body through a LineOut. appendBody picks a form for each line
 * and tracks which list or table is open. LineOut finishes each line in its own buffer: it expands
 * placeholders into their blocks, unmasks tags, drops a <br> after pre tags and applies the
 * search/replace pairs. The stores grow with every page until clearPageStores empties them.
 */
#include "core/html/texttohtml.h"

#include "core/error.h"
#include "core/fs/fsutil.h"
#include "core/fs/paths.h"
#include "core/html/linerules.h"
#include "core/text/sjis.h"
#include "core/text/text.h"

#include <charconv>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <cstdio>
#include <cstring>

namespace sheaf::html {
namespace {

// Whether the line holds "pre><br>", looked for from its '<' bytes (few in
// most lines, where 'p' is common).
bool holdsPreBr(std::string_view line)
{
    // The '<' of "pre><br>" is its fifth byte, so the search starts at offset 4 and each compare
    // begins four bytes before a hit; starting at 4 keeps lt - 4 from wrapping below zero.
    static constexpr std::string_view kPreBr = "pre><br>";
    for (std::size_t lt = line.find('<', 4); lt != std::string_view::npos; lt = line.find('<', lt + 1))
        if (line.compare(lt - 4, kPreBr.size(), kPreBr) == 0)
            return true;
    return false;
}

// Which of the mask-open byte and "><" a finished line holds, in one scan
// ("pre><br>" needs the latter; either bracket may still be masked).
enum : unsigned { kMaskByte = 1, kGreaterLess = 2 };
unsigned scanForRestore(const char* p, std::size_t n)
{
    unsigned has = 0;
    std::size_t i = 0;
#ifdef __SSE2__
    __m128i mask = _mm_setzero_si128(), pair = mask;
    // Each round compares 16 bytes and the 16 that follow them shifted by one, so the second load
    // needs i + 17 bytes; with n = 40 the rounds start at 0 and 16, and the scalar loop takes
    // bytes 32 to 39.
    for (; i + 17 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
        mask = _mm_or_si128(mask, _mm_cmpeq_epi8(v, _mm_set1_epi8(kMaskOpen)));
        const __m128i closes
            = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('>')), _mm_cmpeq_epi8(v, _mm_set1_epi8(kMaskClose)));
        const __m128i opens
            = _mm_or_si128(_mm_cmpeq_epi8(after, _mm_set1_epi8('<')), _mm_cmpeq_epi8(after, _mm_set1_epi8(kMaskOpen)));
        // A pair is a closing bracket, real or masked, directly followed by an opening one, real
        // or masked, since unmasking may turn it into "><".
        pair = _mm_or_si128(pair, _mm_and_si128(closes, opens));
    }
    has = (_mm_movemask_epi8(mask) ? kMaskByte : 0u) | (_mm_movemask_epi8(pair) ? kGreaterLess : 0u);
#endif
    // Handles the tail, or the whole line without SSE2; a pair needs a following byte, so the last
    // byte can only set the mask flag.
    for (; i < n; ++i) {
        if (p[i] == kMaskOpen)
            has |= kMaskByte;
        if ((p[i] == '>' || p[i] == kMaskClose) && i + 1 < n && (p[i + 1] == '<' || p[i + 1] == kMaskOpen))
            has |= kGreaterLess;
    }
    return has;
}

// Built on the first call only, so the Shift-JIS conversion is not repeated for every line.
const std::string& noteMark()
{
    static const std::string s = sjis::sj("注：");
    return s;
}

const std::string& atMark()
{
    static const std::string s = sjis::sj("＠");
    return s;
}

} // namespace

TextToHtml::TextToHtml(std::string settingsPath)
    : m_settingsPath(std::move(settingsPath))
{
    // Settings are read only here; every page converted later uses this copy.
    m_settings = readSettings(m_settingsPath);
    // The note image is referred to by its file name under images/, whatever folder the settings
    // named.
    if (!m_settings.quoteImageFile.empty())
        m_noteImage = "images/" + fs::fileNamePart(m_settings.quoteImageFile);
}

// Drops the tags, the blocks and the pages they point into together, so no store is left referring
// to a page that is gone.
void TextToHtml::clearPageStores()
{
    m_tags.clear();
    m_blocks.clear();
    m_pages.pages.clear();
}

// Finished HTML lines, gathered in one buffer: a line is put together in
// place at the buffer's end and finished there (placeholders give way to
// their blocks, masked tags are restored, the replacement pairs applied).
// Batch conversion takes the buffer in chunks, each line with its CR LF;
// convertLines takes the lines one by one.
class TextToHtml::LineOut {
public:
    LineOut(const TextToHtml& converter, const std::function<void(std::string_view)>* chunks,
        std::vector<std::string>* lines)
        : m_converter(converter)
        , m_chunks(chunks)
        , m_lines(lines)
    {
        // Streaming output gathers up to a chunk plus room for the line that crosses the limit; a
        // collecting LineOut only ever holds the line being built.
        m_buf.reserve(chunks ? kChunk + 4096 : 256);
    }

    // Appends every part, each taken as a string_view, at the buffer's end, then finishes them all
    // as one line.
    template <typename... Parts> void put(const Parts&... parts)
    {
        const std::size_t start = m_buf.size();
        (m_buf.append(std::string_view(parts)), ...);
        finish(start);
    }
    // The 16-byte buffers hold the opening and closing tags for any int level, "</h-2147483648>"
    // included.
    void heading(int level, std::string_view text)
    {
        char open[16], close[16];
        const int o = std::snprintf(open, sizeof open, "<h%d>", level);
        const int c = std::snprintf(close, sizeof close, "</h%d>", level);
        put(std::string_view(open, static_cast<std::size_t>(o)), text,
            std::string_view(close, static_cast<std::size_t>(c)));
    }
    // What is left, at the end of the page.
    void flush()
    {
        // Only a streaming LineOut has bytes left here; a collecting one has already moved each
        // line into its list.
        if (m_chunks && !m_buf.empty())
            (*m_chunks)(m_buf);
        m_buf.clear();
    }

private:
    static constexpr std::size_t kChunk = 64 * 1024;

    void finish(std::size_t start)
    {
        // Only a line that begins with the placeholder marker's '@' may stand for a block.
        if (const auto block = m_buf.size() > start + 3 && m_buf[start] == '@'
                ? m_converter.placeholderBlock(std::string_view(m_buf).substr(start))
                : std::nullopt) {
            // The placeholder line itself is dropped, and each block line is appended and finished
            // on its own, so it becomes a separate output line.
            m_buf.resize(start);
            const PreBlock& lines = m_converter.m_blocks[*block];
            for (std::size_t k = 0; k < lines.size(); ++k) {
                const std::size_t at = m_buf.size();
                // The block's first line goes in as stored, while the others pass through
                // escapePreLine.
                if (k == 0)
                    m_buf.append(lines[k]);
                else
                    m_buf.append(escapePreLine(lines[k]));
                restore(at);
            }
            return;
        }
        restore(start);
    }

    void restore(std::size_t start)
    {
        // Unmasking runs before the pre check because a masked bracket only becomes a real '<' or
        // '>' then; one scan tells both, so most lines skip the costlier steps.
        const unsigned has = scanForRestore(m_buf.data() + start, m_buf.size() - start);
        if (has & kMaskByte)
            unmaskProtectedTags(m_buf.data() + start, m_buf.size() - start);
        // Nine bytes is the length of "<pre><br>"; holdsPreBr confirms the pattern before the line
        // is copied and rewritten.
        if ((has & kGreaterLess) && m_buf.size() - start >= 9 && holdsPreBr(std::string_view(m_buf).substr(start))) {
            std::string line = m_buf.substr(start);
            // "</pre><br>" does not contain "<pre><br>", so the two replacements never touch each
            // other's matches.
            line = text::replaceAll(line, "<pre><br>", "<pre>");
            line = text::replaceAll(line, "</pre><br>", "</pre>");
            m_buf.replace(start, std::string::npos, line);
        }
        // Search/replace sees the finished line, with tags restored and pre breaks removed.
        if (!m_converter.m_settings.searchStrings.empty()) {
            std::string line = m_buf.substr(start);
            m_converter.applySearchReplace(line);
            m_buf.replace(start, std::string::npos, line);
        }
        // The list gets a copy of the line from start on and the buffer is cut back, so in this
        // mode the buffer never holds more than one line.
        if (m_lines) {
            m_lines->emplace_back(m_buf, start);
            m_buf.resize(start);
            return;
        }
        // Every streamed line ends in CR LF, and the buffer goes out once it reaches 64 KiB, so a
        // chunk always ends at a line end.
        m_buf += "\r\n";
        if (m_buf.size() >= kChunk) {
            (*m_chunks)(m_buf);
            m_buf.clear();
        }
    }

    const TextToHtml& m_converter;
    const std::function<void(std::string_view)>* m_chunks;
    std::vector<std::string>* m_lines;
    std::string m_buf;
};

void TextToHtml::convertLines(const std::vector<std::string>& source, std::vector<std::string>& result)
{
    collect(PageLines::fromLines(source), result);
}

void TextToHtml::convertLines(std::vector<std::string>&& source, std::vector<std::string>& result)
{
    PageLines page = PageLines::fromLines(source);
    // Swapping with an empty vector frees the source's storage now rather than when the caller
    // drops it.
    std::vector<std::string>().swap(source); // held once, as the page
    collect(std::move(page), result);
}

void TextToHtml::collect(PageLines&& page, std::vector<std::string>& result)
{
    std::vector<std::string> out;
    // One output line per page line, plus the header lines and the fixed head, body and closing
    // tags, is a first guess at the count.
    out.reserve(page.size() + m_settings.headerLines.size() + 16);
    LineOut lines(*this, nullptr, &out);
    convert(std::move(page), lines);
    // Whatever result held is replaced, not appended to.
    result = std::move(out);
}

void TextToHtml::convert(PageLines&& lines, LineOut& out)
{
    // The page is kept in m_pages because the stores filled below point into it; w is taken after
    // the push, so it refers to the stored page.
    m_pages.pages.push_back(std::move(lines));
    PageLines& w = m_pages.pages.back();
    doPre(w, m_blocks);
    try {
        trimAllList(w);
    } catch (const std::exception& e) {
        throw SheafError(std::string("TrimAllList error\n") + e.what());
    }
    try {
        deleteDottedLine(w);
    } catch (const std::exception& e) {
        throw SheafError(std::string("DeleteDottedLine ") + e.what());
    }
    convertMarkToStringName(w, m_tags);
    // An empty page fails here, because w[0] supplies both the title and the first heading.
    if (w.empty())
        throw SheafError("List index out of bounds (0)");
    // Every failure of the later steps but a placeholder in a written line
    // is found before the first line goes out.
    checkPlaceholders(w);
    // Every search string needs a replacement: with 3 search and 2 replace strings, the message
    // names searchStrings[2], the first one without a partner. Extra replace strings are left
    // unused.
    if (!m_settings.searchStrings.empty() && m_settings.replaceStrings.size() < m_settings.searchStrings.size())
        throw SheafError(sjis::sj("置換後の文字列がない検索文字列があります（HTML 化用初期化ファイルの [Search] と "
                                  "[Replace] の数が合いません）: ")
            + m_settings.searchStrings[m_settings.replaceStrings.size()]);

    out.put("<html>");
    out.put("<head>");
    for (const auto& header : m_settings.headerLines)
        out.put(header);
    // The first line serves as both title and top heading, sized by firstLineSize; appendBody
    // starts at the second line.
    out.put("<title>", w[0], "</title>");
    out.put("</head>");
    out.put("<body>");
    out.heading(m_settings.firstLineSize, w[0]);
    appendBody(w, out);
    out.put("</body>");
    out.put("</html>");
    out.flush();
}

void TextToHtml::appendBody(const PageLines& w, LineOut& out) const
{
    bool inBullets = false;
    bool inNumbers = false;
    bool inTable = false;
    // Tests run in a fixed order: keyword line, note mark, trailing at mark, then the pattern
    // style. The first test that matches decides the line.
    for (std::size_t j = 1; j < w.size(); ++j) {
        const std::string_view line = w[j];
        if (!m_settings.keywords.empty() && isKeywordLine(line, m_settings.keywords)) {
            out.heading(m_settings.keywordLineSize, line);
            continue;
        }
        if (startsWith(line, noteMark())) {
            // The text after the note mark becomes the quote, preceded by the note image when one
            // is set.
            const std::string_view rest = line.substr(noteMark().size());
            out.put("<blockquote>");
            if (m_noteImage.empty())
                out.put(rest);
            else
                out.put("<img src=\"", m_noteImage, "\">  ", rest);
            out.put("</blockquote>");
            continue;
        }
        if (endsWithAtMark(line)) {
            // The heading text is the line less its last two bytes, the at mark's width.
            out.heading(m_settings.headerLineSize, line.substr(0, line.size() - 2));
            continue;
        }

        // At most one of inBullets, inNumbers and inTable is set at a time: each opens only for
        // its own style, after the chain below has closed whichever other one was open.
        LineStyle style;
        try {
            style = checkPatternStyle(line);
        } catch (const std::exception& e) {
            throw SheafError(std::string("CheckPatternStyle error ") + e.what());
        }
        // At most one open list closes on one line.
        if (inBullets && style != LineStyle::Bullet) {
            out.put("</ul>");
            inBullets = false;
        } else if (inNumbers && style != LineStyle::Numbered) {
            out.put("</ol>");
            inNumbers = false;
        } else if (inTable && style != LineStyle::TableRow) {
            out.put("</table>");
            inTable = false;
        }

        switch (style) {
        case LineStyle::RawHeading: // written as it stands, like a placeholder
        case LineStyle::Placeholder:
            out.put(line);
            break;
        case LineStyle::Rule:
            out.put("<hr>");
            break;
        case LineStyle::Bullet:
            if (!inBullets) {
                out.put("<ul>");
                inBullets = true;
            }
            // The item text is the line less its first two bytes, its bullet mark.
            out.put("<li>", line.substr(2), "</li>");
            break;
        case LineStyle::Numbered:
            if (!inNumbers) {
                out.put("<ol>");
                inNumbers = true;
            }
            // The tags are masked here: their mark bytes are not blanks.
            out.put("<li>", text::trimExView(line.substr(line.find('.') + 1), true), "</li>");
            break;
        case LineStyle::TableRow: {
            if (!inTable) {
                out.put("<table border=\"1\">");
                inTable = true;
            }
            std::vector<std::string_view> cells;
            try {
                cells = splitWithTabViews(line);
            } catch (const std::exception& e) {
                throw SheafError(std::string("SplitWithTab error ") + e.what());
            }
            // In a header row the first cell starts with the at mark; the mark is taken off that
            // cell, and every cell of the row is written as th.
            const bool header = startsWith(cells[0], atMark());
            if (header)
                cells[0].remove_prefix(atMark().size());
            out.put("<tr valign=\"top\">");
            for (const auto cell : cells) {
                if (header)
                    out.put("<th>", cell, "</th>");
                else
                    out.put("<td>", cell, "</td>");
            }
            out.put("</tr>");
            break;
        }
        case LineStyle::Empty:
            // An empty line becomes a paragraph break instead of a <br>.
            out.put("<p>");
            break;
        case LineStyle::Plain:
            out.put(line, "<br>");
            break;
        }
    }
    // Whichever list or table is still open after the last line closes here.
    if (inBullets)
        out.put("</ul>");
    if (inNumbers)
        out.put("</ol>");
    if (inTable)
        out.put("</table>");
}

std::optional<std::size_t> TextToHtml::placeholderBlock(std::string_view line) const
{
    // Placeholder lines give way to their blocks; a placeholder typed in the
    // page that names no block fails the conversion.
    if (line.size() <= 3 || !startsWith(line, kPlaceholderMarker))
        return std::nullopt;
    // The digits are everything after the first three bytes and must all parse as an unsigned
    // number: with two blocks, "1" gives block 1, "2" fails as out of bounds, and "1x" or "-1"
    // fails as not an integer.
    const std::string_view digits = line.substr(3);
    std::size_t n = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (ec != std::errc() || end != digits.data() + digits.size())
        throw SheafError("'" + std::string(digits) + "' is not a valid integer value");
    if (n >= m_blocks.size())
        throw SheafError("List index out of bounds (" + std::string(digits) + ")");
    return n;
}

void TextToHtml::checkPlaceholders(const PageLines& lines) const
{
    // Called only for the throw: the result is dropped, and any line that looks like a placeholder
    // but names no block stops the conversion before output starts.
    for (std::size_t i = 0; i < lines.size(); ++i)
        placeholderBlock(lines[i]);
}

void TextToHtml::applySearchReplace(std::string& line) const
{
    const auto& search = m_settings.searchStrings;
    const auto& replace = m_settings.replaceStrings;
    for (std::size_t i = 0; i < search.size(); ++i) {
        // An empty search string would never move pos forward, so it is skipped.
        if (search[i].empty())
            continue;
        // Matching ignores case; a line without a hit is left as it is, and no copy is made.
        std::size_t hit = text::findNoCase(line, search[i]);
        if (hit == std::string::npos)
            continue;
        std::string out;
        std::size_t pos = 0;
        while (hit != std::string::npos) {
            out.append(line, pos, hit - pos);
            out += replace[i];
            // The next search resumes after the matched text in the unchanged line, so a pair
            // never matches its own replacement, while later pairs see the result. With search "x"
            // and replace "yy", "aXa" becomes "ayya".
            pos = hit + search[i].size();
            hit = text::findNoCase(line, search[i], pos);
        }
        out.append(line, pos);
        line = std::move(out);
    }
}

std::string TextToHtml::convertPageFile(const std::string& pagePath)
{
    std::string html;
    // A knownSize of -1 means the size is not known, so the file is read plainly.
    convertPageTo(pagePath, -1, [&html](std::string_view piece) { html += piece; });
    return html;
}

void TextToHtml::convertPageTo(
    const std::string& pagePath, std::int64_t knownSize, const std::function<void(std::string_view)>& out)
{
    static const std::string cannotRead = sjis::sj("ページファイルを読み込めませんでした");
    convertTextTo(
        knownSize < 0 ? fs::readFile(pagePath, cannotRead) : fs::readKnownFile(pagePath, knownSize, cannotRead), out);
}

void TextToHtml::convertTextTo(std::string&& text, const std::function<void(std::string_view)>& out)
{
    // The lines are views into the page's bytes, and each line goes out as it
    // is finished: a large page is held once, never as a list of strings nor
    // as one HTML string.
    LineOut lines(*this, &out, nullptr);
    convert(PageLines::fromText(std::move(text)), lines);
}

void TextToHtml::convertFile(const std::string& pagePath, const std::string& htmlPath)
{
    static const std::string cannotWrite = sjis::sj("HTML ファイルを書き込めませんでした");
    // The whole HTML is built in memory before the write, so a failed conversion throws before the
    // HTML file is touched.
    fs::writeFileAtomic(htmlPath, convertPageFile(pagePath), cannotWrite, false);
}

} // namespace sheaf::html
