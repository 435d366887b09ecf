#include "core/chm/chmsystemfiles.h"

#include "core/chm/chmbytes.h"

namespace sheaf::chm {
namespace {

constexpr std::uint32_t kNone = 0xFFFFFFFF;
constexpr std::size_t kUrlsPerBlock = 341; // 341 * 12 bytes fill a 4 KiB block but for 4
constexpr std::size_t kBlock = 4096;
// #TOPICS flags: a topic with a title, one without.
constexpr std::uint32_t kTitled = 6;
constexpr std::uint32_t kUntitled = 2;

void record(std::string& out, std::uint16_t code, const std::string& data)
{
    putU16(out, code);
    putU16(out, static_cast<std::uint32_t>(data.size()));
    out += data;
}

std::string text(const std::string& s)
{
    return s + '\0';
}

// The compiled file's name without folder and extension.
std::string stem(const std::string& path)
{
    std::string name = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
    const std::size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// The time stamp as a Windows file time: 100 ns steps since 1601.
std::uint64_t fileTime(std::uint32_t unixTime)
{
    return (static_cast<std::uint64_t>(unixTime) + 11644473600ull) * 10000000ull;
}

} // namespace

std::uint32_t StringTable::add(const std::string& text)
{
    if (text.empty())
        return 0;
    const auto [it, added] = m_offsets.try_emplace(text, static_cast<std::uint32_t>(m_data.size()));
    if (added) {
        m_data += text;
        m_data += '\0';
    }
    return it->second;
}

TopicTables topicTables(const std::vector<TopicEntry>& topics, StringTable& strings)
{
    TopicTables t;
    t.urlStrings.assign(1, '\0'); // offset 0 stays empty
    for (std::size_t i = 0; i < topics.size(); ++i) {
        const TopicEntry& topic = topics[i];
        // A block of the URL table holds 341 entries and 4 bytes of padding.
        if (i > 0 && i % kUrlsPerBlock == 0)
            t.urlTable.resize(t.urlTable.size() + (kBlock - kUrlsPerBlock * 12), '\0');
        const std::uint32_t urlEntry = static_cast<std::uint32_t>(t.urlTable.size());
        putU32(t.topics, 0); // no binary contents
        putU32(t.topics, topic.title.empty() ? kNone : strings.add(topic.title));
        putU32(t.topics, urlEntry);
        putU16(t.topics, topic.title.empty() ? kUntitled : kTitled);
        putU16(t.topics, 0);

        putU32(t.urlTable, static_cast<std::uint32_t>(i)); // an id of its own for each topic
        putU32(t.urlTable, static_cast<std::uint32_t>(i));
        putU32(t.urlTable, static_cast<std::uint32_t>(t.urlStrings.size()));
        putU32(t.urlStrings, 0); // no full URL
        putU32(t.urlStrings, 0); // no frame
        t.urlStrings += topic.url;
        t.urlStrings += '\0';
    }
    return t;
}

std::string windowsFile(const std::vector<WindowType>& windows, StringTable& strings)
{
    constexpr std::uint32_t kEntry = 0xC4;
    // Members a viewer takes from the entry: properties, the navigation
    // width, the buttons.
    constexpr std::uint32_t kValid = 0x2 | 0x20 | 0x100;
    std::string out;
    putU32(out, static_cast<std::uint32_t>(windows.size()));
    putU32(out, kEntry);
    for (const WindowType& w : windows) {
        std::string e(kEntry, '\0');
        setU32(e, 0x00, kEntry);
        setU32(e, 0x04, 0); // texts in the file's code page
        setU32(e, 0x08, strings.add(w.name));
        setU32(e, 0x0C, kValid);
        setU32(e, 0x10, w.properties);
        setU32(e, 0x14, strings.add(w.title));
        setU32(e, 0x4C, w.navigationWidth);
        setU32(e, 0x60, strings.add(w.contentsFile));
        setU32(e, 0x64, strings.add(w.indexFile));
        setU32(e, 0x68, strings.add(w.defaultFile));
        setU32(e, 0x6C, strings.add(w.homeFile));
        setU32(e, 0x70, w.toolbarButtons);
        out += e;
    }
    return out;
}

std::string systemFile(
    const HelpProject& project, bool fullText, std::uint32_t timestamp, const std::string& indexHeader)
{
    std::string out;
    putU32(out, 3);
    std::string stamp;
    putU32(stamp, timestamp);
    record(out, 10, stamp);
    // Readers that check the compiler's version expect this form.
    record(out, 9, text("HHA Version 4.74.8702"));
    std::string locale;
    putU32(locale, project.language);
    putU32(locale, 0);
    putU32(locale, fullText ? 1 : 0);
    putU32(locale, 0); // no K links
    putU32(locale, 0); // no A links
    putU64(locale, fileTime(timestamp));
    putU32(locale, 0);
    putU32(locale, 0);
    record(out, 4, locale);
    if (!project.defaultTopic.empty())
        record(out, 2, text(project.defaultTopic));
    record(out, 3, text(project.title));
    if (!project.contentsFile.empty())
        record(out, 0, text(project.contentsFile));
    if (!project.indexFile.empty())
        record(out, 1, text(project.indexFile));
    if (!project.defaultWindow.empty())
        record(out, 5, text(project.defaultWindow));
    record(out, 6, text(stem(project.compiledFile)));
    if (!indexHeader.empty())
        record(out, 13, indexHeader);
    return out;
}

std::string indexHeaderFile(std::uint32_t timestamp, std::uint32_t topicCount)
{
    std::string out;
    out += "T#SM";
    putU32(out, timestamp);
    putU32(out, 1);
    putU32(out, topicCount);
    putU32(out, 0);
    putU32(out, kNone); // no image list
    putU32(out, 0);
    putU32(out, 0); // images as folders: no
    putU32(out, 0); // background
    putU32(out, 0); // foreground
    putU32(out, kNone); // no font
    putU32(out, 0); // window style
    putU32(out, 0); // extended style
    putU32(out, 0);
    putU32(out, kNone); // no frame name
    putU32(out, kNone); // no window name
    putU32(out, 0); // information types
    putU32(out, 0);
    putU32(out, 0); // merged files
    putU32(out, 0);
    out.resize(kBlock, '\0');
    return out;
}

} // namespace sheaf::chm
