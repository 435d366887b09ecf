#pragma once
// The text-to-HTML converter: one page of the light markup into one HTML
// document, all on Shift-JIS bytes.
#include "core/html/htmlsettings.h"
#include "core/html/inlinetags.h"
#include "core/html/pagelines.h"
#include "core/html/preblocks.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sheaf::html {

// Raised whenever a change makes any page convert to other bytes: HTML files
// made by an earlier version are then made again, not taken as up to date.
inline constexpr int kConverterVersion = 1;

class TextToHtml {
public:
    // Reads the settings once. A settings file that is there but cannot be
    // read throws SheafError naming it: converting with the defaults in its
    // place would quietly give every page other head lines.
    explicit TextToHtml(std::string settingsPath);

    // Empty: kept for callers that still show it.
    const std::string& settingsWarning() const { return m_settingsWarning; }
    const HtmlSettings& settings() const { return m_settings; }

    // Converts the source lines into result (cleared first). Throws
    // SheafError with the failing step's chained prefixes.
    void convertLines(const std::vector<std::string>& source, std::vector<std::string>& result);
    // The same on lines the caller no longer needs.
    void convertLines(std::vector<std::string>&& source, std::vector<std::string>& result);

    // Reads the page file, converts it and replaces the HTML file with the
    // result (CR LF after every line). The HTML file is written only when the
    // whole conversion succeeded, and never left half written.
    void convertFile(const std::string& pagePath, const std::string& htmlPath);
    // The HTML bytes of a page file (what convertFile writes); the per-page
    // stores are left for the caller to clear.
    std::string convertPageFile(const std::string& pagePath);
    // The HTML of a page handed on piece by piece (lines and their CR LF), so
    // that it is never held whole; knownSize (when not negative) is the size
    // one look has already told.
    void convertPageTo(
        const std::string& pagePath, std::int64_t knownSize, const std::function<void(std::string_view)>& out);

    // The same for page text already in memory.
    void convertTextTo(std::string&& text, const std::function<void(std::string_view)>& out);

    // Empties the per-page stores; batch conversion calls it after each page.
    void clearPageStores();

    const EmbeddedTagStore& embeddedTags() const { return m_tags; }
    const std::vector<PreBlock>& preBlocks() const { return m_blocks; }

private:
    class LineOut;
    // The HTML lines of the page into result.
    void collect(PageLines&& page, std::vector<std::string>& result);
    // The whole conversion; every finished HTML line goes to out in order.
    void convert(PageLines&& lines, LineOut& out);
    // The body lines (all but the first) as HTML lines.
    void appendBody(const PageLines& lines, LineOut& out) const;
    void checkPlaceholders(const PageLines& lines) const;
    // The block a placeholder line stands for; throws when it names none.
    std::optional<std::size_t> placeholderBlock(std::string_view line) const;
    void applySearchReplace(std::string& line) const;

    std::string m_settingsPath;
    HtmlSettings m_settings;
    std::string m_settingsWarning;
    std::string m_noteImage; // "images/" + file-name part of QuoteImageFile, or empty
    EmbeddedTagStore m_tags;
    std::vector<PreBlock> m_blocks;
    // The pages the stores point into (the one being converted, and earlier
    // ones until the stores are cleared); a copy of the converter (one per
    // thread) starts without any.
    struct PagesInUse {
        std::vector<PageLines> pages;
        PagesInUse() = default;
        PagesInUse(const PagesInUse&) { }
        PagesInUse& operator=(const PagesInUse&)
        {
            pages.clear();
            return *this;
        }
    } m_pages;
};

} // namespace sheaf::html
