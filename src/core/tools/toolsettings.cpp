/*
 * Keeps the script tool runner's registrations in section Tool of a settings file and builds the
 * response file that hands a script its page files. Script paths and comments are stored as two
 * parallel quoted lists: quotedList writes them, splitQuotedList reads them back, and entries are
 * matched by position. writeToolSettings edits the file's whole raw text, so keys it does not own
 * survive.
 */
#include "core/tools/toolsettings.h"

#include "core/fs/fsutil.h"
#include "core/fs/paths.h"
#include "core/settings/inifile.h"
#include "core/text/collate.h"
#include "core/text/text.h"

#include <algorithm>

namespace sheaf::tools {

std::string quotedList(const std::vector<std::string>& items)
{
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Example: the items a and b"c give "a","b""c".
        out += i ? ",\"" : "\"";
        for (char c : items[i])
            out += c == '"' ? std::string("\"\"") : std::string(1, c);
        out += '"';
    }
    return out;
}

std::vector<std::string> splitQuotedList(const std::string& value)
{
    // Comma text: items separated by commas (and blanks outside quotes); a
    // quoted item is taken whole, blanks and commas included.
    const std::string text = "\"" + value + "\"";
    std::vector<std::string> items;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == ','))
            ++i;
        if (i >= text.size())
            break;
        std::string item;
        if (text[i] == '"') {
            ++i;
            while (i < text.size()) {
                if (text[i] == '"') {
                    // Inside a quoted item a doubled quote is one literal quote; a single quote
                    // ends the item.
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        item += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
        } else {
            while (i < text.size() && text[i] != ',' && text[i] != ' ')
                item += text[i++];
        }
        items.push_back(item);
    }
    return items;
}

ToolSettings readToolSettings(const settings::IniFile& ini)
{
    ToolSettings s;
    s.exePath = ini.readString("Tool", "ToolExePath", "");
    const std::string scripts = ini.readString("Tool", "ToolScript", "");
    if (scripts.empty())
        return s;
    const auto paths = splitQuotedList(scripts);
    const auto comments = splitQuotedList(ini.readString("Tool", "ToolComment", ""));
    // A path without a matching comment gets an empty one.
    for (std::size_t i = 0; i < paths.size(); ++i)
        s.scripts.push_back(
            { fs::fileNamePart(paths[i]), paths[i], i < comments.size() ? comments[i] : std::string() });
    return s;
}

void writeToolSettings(const settings::IniFile& ini, const ToolSettings& settings)
{
    settings::IniDocument doc = settings::IniDocument::parse(ini.rawText());
    // Deleting first drops a stale ToolScript and ToolComment when the list is now empty, since
    // those two are written back only for a non-empty list.
    for (const char* key : { "ToolExePath", "ToolScript", "ToolComment" })
        doc.deleteKey("Tool", key);
    doc.setValue("Tool", "ToolExePath", settings.exePath);
    if (!settings.scripts.empty()) {
        std::vector<std::string> paths;
        std::vector<std::string> comments;
        for (const auto& s : settings.scripts) {
            paths.push_back(s.Path);
            comments.push_back(s.Comment);
        }
        doc.setValue("Tool", "ToolScript", quotedList(paths));
        doc.setValue("Tool", "ToolComment", quotedList(comments));
    }
    ini.writeRawText(doc.serialize());
}

void sortByName(std::vector<APPSDATA>& scripts)
{
    std::vector<std::string_view> names;
    names.reserve(scripts.size());
    for (const APPSDATA& s : scripts)
        names.push_back(s.Name);
    std::vector<APPSDATA> sorted;
    sorted.reserve(scripts.size());
    // The whole order is computed before the first move, so moving items out does not disturb the
    // name views it was built from.
    for (std::size_t i : text::localeOrder(names, text::LetterCase::Ignore))
        sorted.push_back(std::move(scripts[i]));
    scripts = std::move(sorted);
}

std::string responseFileText(const project::Outline& outline, std::size_t first, std::size_t last)
{
    std::string out;
    // The range is inclusive and clamped to the outline's size; first greater than last gives
    // empty text.
    for (std::size_t i = first; i <= last && i < outline.size(); ++i)
        out += fs::toNative(outline.nodeAt(i)->data->sFileName) + "\r\n";
    return out;
}

} // namespace sheaf::tools
