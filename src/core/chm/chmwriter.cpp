#include "core/chm/chmwriter.h"

#include "core/chm/chmfile.h"
#include "core/chm/chmsystemfiles.h"
#include "core/chm/fulltextindex.h"
#include "core/chm/helpprojectreader.h"
#include "core/chm/lzx.h"
#include "core/error.h"
#include "core/fs/fsutil.h"
#include "core/fs/paths.h"
#include "core/html/htmllinks.h"
#include "core/html/htmltext.h"
#include "core/text/sjis.h"
#include "core/text/text.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <future>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace sheaf::chm {
namespace {

using sjis::sj;

bool isPage(const std::string& path)
{
    const std::string ext = fs::extensionLower(path);
    return ext == ".htm" || ext == ".html";
}

char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// Where needle (lower-case ASCII) begins in text from `from` on, letters
// compared without case; npos when nowhere.
std::size_t findNoCase(std::string_view text, std::string_view needle, std::size_t from)
{
    for (std::size_t i = from; i + needle.size() <= text.size(); ++i) {
        std::size_t k = 0;
        while (k < needle.size() && lowerAscii(text[i + k]) == needle[k])
            ++k;
        if (k == needle.size())
            return i;
    }
    return std::string_view::npos;
}

// The text of the page's <title>, references decoded and blanks trimmed.
// Markup characters are never Shift-JIS trail bytes, so bytes are compared.
std::string pageTitle(std::string_view html)
{
    const std::size_t open = findNoCase(html, "<title", 0);
    const std::size_t start = open == std::string_view::npos ? open : html.find('>', open);
    const std::size_t end = start == std::string_view::npos ? start : findNoCase(html, "</title", start);
    if (end == std::string_view::npos)
        return {};
    std::string title = html::decodeEntitiesSjis(html.substr(start + 1, end - start - 1));
    for (char& c : title)
        if (c == '\r' || c == '\n' || c == '\t')
            c = ' ';
    const std::size_t first = title.find_first_not_of(' ');
    const std::size_t last = title.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : title.substr(first, last - first + 1);
}

// target as a path from the project's folder, seen from the page at from;
// empty when it leads out of the folder or is no file of the project.
std::string resolvedLink(const std::string& from, const std::string& target)
{
    const html::LinkTarget link = html::splitTarget(target);
    if (link.external || link.path.empty() || link.path.front() == '/')
        return {};
    const std::size_t slash = from.find_last_of('/');
    const std::string joined
        = (slash == std::string::npos ? std::string() : from.substr(0, slash + 1)) + projectPath(link.path);
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= joined.size()) {
        std::size_t end = joined.find('/', start);
        if (end == std::string::npos)
            end = joined.size();
        const std::string part = joined.substr(start, end - start);
        if (part == "..") {
            if (parts.empty())
                return {};
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string out;
    for (const std::string& p : parts)
        out += (out.empty() ? "" : "/") + p;
    return out;
}

// True when sjisPath, every link resolved, lies below realFolder.
bool within(const std::string& realFolder, const std::string& sjisPath)
{
    const std::string real = fs::realNativePath(sjisPath);
    return real != realFolder && fs::isWithin(real, realFolder);
}

// Titles the contents file gives its pages, for pages without a <title>.
std::unordered_map<std::string, std::string> contentsTitles(const std::string& hhc)
{
    std::unordered_map<std::string, std::string> titles;
    for (const chm::SitemapEntry& e : chm::parseSitemap(hhc))
        if (!e.local.empty())
            titles.try_emplace(projectPath(e.local), e.name);
    return titles;
}

} // namespace

SectionCompressor defaultCompressor()
{
    // A 64 KiB window reset every 64 KiB, as readers have long been given:
    // a page is found by decoding at most two frames.
    LzxParams params;
    params.windowBits = 16;
    params.resetIntervalFrames = 2;
    SectionCompressor c;
    c.windowSize = 1u << params.windowBits;
    c.resetInterval = static_cast<std::uint32_t>(params.resetIntervalFrames * kLzxFrameSize);
    c.compress = [params](std::string_view input) {
        LzxStream stream = lzxCompress(input, params);
        return CompressedPiece { std::move(stream.data), std::move(stream.frameOffsets) };
    };
    return c;
}

FullTextIndexer defaultFullTextIndexer()
{
    return [](const std::vector<IndexedTopic>& topics) {
        // The text of each page is read out on every core; the index is
        // built from them in topic order.
        std::vector<FullTextTopic> indexed(topics.size());
        const std::size_t threads = std::max(1u, std::thread::hardware_concurrency());
        std::vector<std::future<void>> parts;
        for (std::size_t t = 0; t < threads; ++t)
            parts.push_back(std::async(std::launch::async, [&, t] {
                for (std::size_t i = t; i < topics.size(); i += threads)
                    indexed[i] = fullTextTopic(topics[i].number, topics[i].title, topics[i].html);
            }));
        for (auto& part : parts)
            part.get();
        return buildFullTextIndex(indexed);
    };
}

CompiledHelp compileProject(const std::string& hhpPath, const ChmWriteOptions& options)
{
    const std::string cannotRead = sj("ヘルプのプロジェクトが名指すファイルを読めませんでした");
    const HelpProject project = parseHelpProject(fs::readFile(hhpPath, cannotRead));
    const std::string folder = fs::folderPart(hhpPath);
    const std::uint32_t timestamp
        = options.timestamp ? options.timestamp : static_cast<std::uint32_t>(std::time(nullptr));

    // 1. The files the project names, then whatever their pages link to, in
    //    the order met; a page links to a file once however often it names it.
    CompiledHelp result;
    ChmContainer container(project.language);
    std::deque<std::pair<std::string, bool>> queue; // path, named by the project
    std::unordered_set<std::string> seen;
    const auto enqueue = [&](const std::string& path, bool named) {
        if (!path.empty() && seen.insert(text::asciiLower(path)).second)
            queue.emplace_back(path, named);
    };
    enqueue(project.contentsFile, true);
    enqueue(project.indexFile, true);
    for (const std::string& f : project.files)
        enqueue(f, true);
    enqueue(project.defaultTopic, true);
    std::size_t namedBytes = 0;
    for (const auto& [path, isNamed] : queue)
        namedBytes += static_cast<std::size_t>(
            std::max<std::int64_t>(0, fs::fileSize(folder.empty() ? path : fs::joinPath(folder, path))));
    container.reserve(namedBytes + namedBytes / 8); // and a little for what the pages link to

    const std::string folderReal = fs::realNativePath(folder.empty() ? std::string(".") : folder);
    std::string contents;
    std::vector<TopicEntry> topics;
    std::vector<std::pair<std::size_t, std::size_t>> pages; // where topic i lies in the pending section
    while (!queue.empty()) {
        const auto [path, named] = queue.front();
        queue.pop_front();
        const std::string disk = folder.empty() ? path : fs::joinPath(folder, path);
        std::string reason;
        // A file a page links to is taken only when it really lies in the
        // project's folder: a link through a symbolic link must not carry a
        // file from elsewhere into a help file that is handed on.
        const bool inside = named || within(folderReal, disk);
        std::optional<std::string> data
            = inside && fs::fileKind(disk) == fs::FileKind::Regular ? fs::tryReadFile(disk, &reason) : std::nullopt;
        if (!data) {
            if (named)
                throw SheafError(
                    fs::failureText(cannotRead, disk, reason.empty() ? sj("ファイルがありません") : reason));
            result.skipped.push_back(path);
            continue;
        }
        const std::string name = "/" + sjis::toUtf8(path);
        const std::size_t at = container.pending().size();
        if (!container.add(name, *data, true))
            continue;
        result.objects.push_back(name);
        if (path == project.contentsFile)
            contents = *data;
        if (isPage(path)) {
            for (const std::string& target : html::scanLinks(*data).targets)
                enqueue(resolvedLink(path, target), false);
            topics.push_back({ pageTitle(*data), sjis::toUtf8(path) });
            pages.emplace_back(at, data->size());
        }
    }
    // Pages without a title of their own take the contents' name for them.
    const auto named = contentsTitles(contents);
    for (TopicEntry& t : topics)
        if (t.title.empty())
            if (const auto it = named.find(sjis::fromUtf8(t.url)); it != named.end())
                t.title = it->second;

    // 2. The full-text index, when there is an indexer, while the pages are
    //    compressed on the other threads.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    auto ahead = std::async(std::launch::async,
        [&] { container.compressAhead(options.compressor, options.fullText ? std::max(1u, cores - 1) : cores); });
    std::string fullText;
    if (options.fullText) {
        const std::string_view section = container.pending();
        std::vector<IndexedTopic> indexed;
        indexed.reserve(topics.size());
        for (std::size_t i = 0; i < topics.size(); ++i)
            indexed.push_back({ static_cast<std::uint32_t>(i), topics[i].title, topics[i].url,
                section.substr(pages[i].first, pages[i].second) });
        try {
            fullText = options.fullText(indexed);
        } catch (...) {
            ahead.wait();
            throw;
        }
    }
    ahead.get();
    if (!fullText.empty())
        container.add("/$FIftiMain", fullText, true);

    // 3. The system objects.
    StringTable strings;
    const TopicTables tables = topicTables(topics, strings);
    std::vector<WindowType> windows = project.windows;
    const std::string windowTable = windowsFile(windows, strings);
    const std::string indexHeader = indexHeaderFile(timestamp, static_cast<std::uint32_t>(topics.size()));
    // #SYSTEM is stored: viewers read it before anything else.
    container.add("/#SYSTEM", systemFile(project, !fullText.empty(), timestamp, indexHeader), false);
    container.add("/#IDXHDR", indexHeader, true);
    container.add("/#TOPICS", tables.topics, true);
    container.add("/#URLTBL", tables.urlTable, true);
    container.add("/#URLSTR", tables.urlStrings, true);
    container.add("/#WINDOWS", windowTable, true);
    container.add("/#STRINGS", strings.data(), true);
    container.add("/#ITBITS", std::string(), false);
    result.data = container.build(options.compressor, timestamp);
    return result;
}

} // namespace sheaf::chm
