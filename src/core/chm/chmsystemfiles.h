#pragma once
// The system objects a viewer reads before any page: the options record
// (#SYSTEM), the window types (#WINDOWS), the topic table with its URL and
// string tables (#TOPICS, #URLTBL, #URLSTR, #STRINGS) and the index header
// (#IDXHDR).
#include "core/chm/helpprojectreader.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace sheaf::chm {

// #STRINGS: texts ended by NUL, each stored once; offset 0 is the empty text.
class StringTable {
public:
    StringTable()
        : m_data(1, '\0')
    {
    }
    std::uint32_t add(const std::string& text);
    const std::string& data() const { return m_data; }

private:
    std::string m_data;
    std::unordered_map<std::string, std::uint32_t> m_offsets;
};

// One topic: its title in the file's code page (empty: none) and its path
// within the file without the leading "/" ("html/P0000001.htm").
struct TopicEntry {
    std::string title;
    std::string url;
};

struct TopicTables {
    std::string topics; // #TOPICS: 16 bytes a topic
    std::string urlTable; // #URLTBL: 12 bytes a topic, 341 to a 4 KiB block
    std::string urlStrings; // #URLSTR
};
// Topic i of the full-text index is entry i of #TOPICS.
TopicTables topicTables(const std::vector<TopicEntry>& topics, StringTable& strings);

std::string windowsFile(const std::vector<WindowType>& windows, StringTable& strings);

// fullText: the file holds a full-text index.
std::string systemFile(
    const HelpProject& project, bool fullText, std::uint32_t timestamp, const std::string& indexHeader);

// #IDXHDR, 4096 bytes; topicCount is the number of index entries.
std::string indexHeaderFile(std::uint32_t timestamp, std::uint32_t topicCount);

} // namespace sheaf::chm
