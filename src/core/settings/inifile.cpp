/*
 * Reads and edits private-profile settings by loading the whole file into an IniDocument, acting
 * on it in memory and saving it back. parse keeps every line's text and records its section index,
 * whether it is a header, and its trimmed key and value. serialize writes only the kept texts, so
 * comments and layout survive edits, and every edit must update a Line's text together with its
 * key and value. Lookups use findSection and case-insensitive key matching, and the first matching
 * line wins.
 */
#include "core/settings/inifile.h"

#include "core/error.h"
#include "core/fs/fsutil.h"
#include "core/text/sjis.h"
#include "core/text/text.h"

#include <charconv>
#include <optional>

namespace sheaf::settings {
namespace {

// Strips spaces and tabs from both ends only; an all-blank input gives an empty string.
std::string trimBlanks(std::string_view s)
{
    size_t b = 0;
    size_t e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t'))
        --e;
    return std::string(s.substr(b, e - b));
}

// Closing bracket of a section header, skipping trail bytes of double-byte characters.
size_t findClosingBracket(std::string_view s, size_t from)
{
    for (size_t i = from; i < s.size(); ++i) {
        // Stepping over the trail byte keeps a trail byte equal to ']' inside a double-byte name
        // from ending the header.
        if (sjis::isLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size())
            ++i;
        else if (s[i] == ']')
            return i;
    }
    return std::string_view::npos;
}

IniDocument load(const std::string& path)
{
    // When tryReadFile gives no data, the document is empty: reads return their defaults, and a
    // write builds the file from nothing.
    auto data = fs::tryReadFile(path, nullptr, kMaxSettingsBytes);
    return IniDocument::parse(data ? *data : std::string());
}

void save(const std::string& path, const IniDocument& doc)
{
    // The folder is everything before the last '/'; for example, "a/b/Sheaf3.ini" gives "a/b". A
    // name without '/' gives an empty folder, and then nothing is created.
    const std::string folder = path.substr(0, path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/'));
    if (!folder.empty() && !fs::isDirectory(folder))
        fs::makeDirectories(folder);
    fs::writeFileAtomic(path, doc.serialize(), sjis::sj("設定ファイルに書き込めません"));
}

std::optional<std::string> findValue(const IniDocument& doc, const std::string& section, const std::string& key)
{
    const int s = doc.findSection(section);
    if (s < 0)
        return std::nullopt;
    // Returns the raw value, quotes included, of the first matching line. Because parse merges
    // repeated headers into one index, this scans every block of that section.
    const std::string wanted = trimBlanks(key);
    for (const auto& line : doc.lines)
        if (line.section == s && !line.isHeader && !line.key.empty() && text::equalsNoCase(line.key, wanted))
            return line.value;
    return std::nullopt;
}

} // namespace

std::optional<std::int32_t> parseIniInteger(const std::string& text)
{
    std::string_view v = text;
    // Leading blanks are skipped, but trailing ones make the parse fail, since from_chars must
    // consume the whole rest.
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t'))
        v.remove_prefix(1);
    if (v.empty())
        return std::nullopt;
    int base = 10;
    bool negative = false;
    // The sign is taken here because from_chars accepts no '+'. It may come before a hex prefix:
    // for example, "-$10" gives -16.
    if (v.front() == '-' || v.front() == '+') {
        negative = v.front() == '-';
        v.remove_prefix(1);
    }
    // "$FF" and "0x80000005" are integers to the platform's reader as well.
    if (!v.empty() && v.front() == '$') {
        base = 16;
        v.remove_prefix(1);
    } else if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) {
        base = 16;
        v.remove_prefix(2);
    }
    std::int64_t value = 0;
    // Parsing into int64 lets values up to FFFFFFFF fit before the range check; longer numbers
    // overflow in from_chars and give nullopt.
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value, base);
    if (ec != std::errc() || end != v.data() + v.size())
        return std::nullopt;
    if (negative)
        value = -value;
    // Hexadecimal colour values such as 80000005 wrap into the 32-bit range.
    if (value < INT32_MIN || value > static_cast<std::int64_t>(UINT32_MAX))
        return std::nullopt;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

IniDocument IniDocument::parse(const std::string& data)
{
    IniDocument doc;
    // current carries the index of the last header onto each following line; lines before any
    // header keep -1.
    int current = -1;
    for (auto& text : text::splitLines(data)) {
        Line line;
        line.text = std::move(text);
        const std::string trimmed = trimBlanks(line.text);
        if (!trimmed.empty() && trimmed.front() == '[') {
            // A header with no ']' takes the rest of the line as its name. Text after ']' is left
            // out of the name but stays in line.text.
            const size_t close = findClosingBracket(trimmed, 1);
            const std::string name = trimBlanks(
                std::string_view(trimmed).substr(1, close == std::string::npos ? std::string::npos : close - 1));
            // A repeated header reuses the existing index, so both blocks act as one section for
            // lookups and edits.
            current = doc.findSection(name);
            if (current < 0) {
                doc.sections.push_back(name);
                current = static_cast<int>(doc.sections.size()) - 1;
            }
            line.isHeader = true;
        } else if (!trimmed.empty() && trimmed.front() != ';') {
            // Comment lines, lines without '=' and lines beginning with '=' keep an empty key, and
            // every lookup skips them.
            const size_t eq = trimmed.find('=');
            if (eq != std::string::npos && eq > 0) {
                line.key = trimBlanks(std::string_view(trimmed).substr(0, eq));
                line.value = trimBlanks(std::string_view(trimmed).substr(eq + 1));
            }
        }
        line.section = current;
        doc.lines.push_back(std::move(line));
    }
    return doc;
}

std::string IniDocument::serialize() const
{
    std::string out;
    for (const auto& line : lines) {
        // Every line, the last included, ends in CRLF, whatever line end it was read with.
        out += line.text;
        out += "\r\n";
    }
    return out;
}

int IniDocument::findSection(const std::string& name) const
{
    // Returns the index of the first name equal to the trimmed argument without regard to ASCII
    // case, or -1.
    const std::string wanted = trimBlanks(name);
    for (size_t i = 0; i < sections.size(); ++i)
        if (text::equalsNoCase(sections[i], wanted))
            return static_cast<int>(i);
    return -1;
}

std::string unquoteIniValue(const std::string& raw)
{
    // Quotes come off only when the value both starts and ends with one and has at least two
    // characters, so a lone '"' stays.
    if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"')
        return raw.substr(1, raw.size() - 2);
    return raw;
}

std::optional<std::string> IniDocument::value(const std::string& section, const std::string& key) const
{
    const auto raw = findValue(*this, section, key);
    return raw ? std::optional<std::string>(unquoteIniValue(*raw)) : std::nullopt;
}

std::string IniFile::readString(const std::string& section, const std::string& key, const std::string& def) const
{
    // Each read loads the file anew, so values written by other programs in the meantime are seen.
    return load(m_path).value(section, key).value_or(def);
}

std::int32_t IniFile::readInteger(const std::string& section, const std::string& key, std::int32_t def) const
{
    const auto value = findValue(load(m_path), section, key);
    if (!value)
        return def;
    // A value that is present but not an integer gives def, the same as a missing key.
    return parseIniInteger(unquoteIniValue(*value)).value_or(def);
}

bool IniFile::readBool(const std::string& section, const std::string& key, bool def) const
{
    // For example, "2" and "-1" read true, "0" reads false, and "yes" reads def.
    return readInteger(section, key, def ? 1 : 0) != 0;
}

bool IniFile::sectionExists(const std::string& section) const
{
    return load(m_path).findSection(section) >= 0;
}

bool IniFile::valueExists(const std::string& section, const std::string& key) const
{
    return findValue(load(m_path), section, key).has_value();
}

std::vector<std::string> IniFile::readSection(const std::string& section) const
{
    std::vector<std::string> keys;
    for (auto& kv : readSectionValues(section))
        keys.push_back(std::move(kv.first));
    return keys;
}

std::vector<std::pair<std::string, std::string>> IniFile::readSectionValues(const std::string& section) const
{
    return load(m_path).sectionValues(section);
}

std::vector<std::pair<std::string, std::string>> IniDocument::sectionValues(const std::string& section) const
{
    std::vector<std::pair<std::string, std::string>> out;
    const int s = findSection(section);
    if (s < 0)
        return out;
    for (const auto& line : lines) {
        if (line.section != s || line.isHeader || line.key.empty())
            continue;
        // Only the first line for each key, compared without case, is kept, matching findValue's
        // first-match rule.
        bool seen = false;
        for (const auto& kv : out)
            seen = seen || text::equalsNoCase(kv.first, line.key);
        if (!seen)
            out.emplace_back(line.key, unquoteIniValue(line.value));
    }
    return out;
}

void IniFile::writeString(const std::string& section, const std::string& key, const std::string& value) const
{
    IniDocument doc = load(m_path);
    doc.setValue(section, key, value);
    save(m_path, doc);
}

void IniDocument::setValue(const std::string& section, const std::string& key, const std::string& value)
{
    // The line text takes key and value exactly as given, blanks included, while the key and value
    // fields are trimmed.
    const std::string newLine = key + "=" + value;
    const int s = findSection(section);
    // A section whose lines were all erased gets its header again.
    bool headerPresent = false;
    for (const auto& line : lines)
        headerPresent = headerPresent || (line.section == s && line.isHeader);
    if (s < 0 || !headerPresent) {
        // A blank line is added before a new header unless the document is empty or already ends
        // in a blank line.
        if (!lines.empty() && !trimBlanks(lines.back().text).empty())
            lines.push_back({});
        int index = s;
        if (index < 0) {
            index = static_cast<int>(sections.size());
            sections.push_back(section);
        }
        // An erased section keeps its entry in sections, so its name as first recorded is reused
        // in the new header.
        lines.push_back({ "[" + sections[static_cast<size_t>(index)] + "]", index, true, {}, {} });
        lines.push_back({ newLine, index, false, trimBlanks(key), trimBlanks(value) });
        return;
    }
    const std::string wanted = trimBlanks(key);
    size_t insertAt = lines.size();
    // One pass replaces the first line with the key in place, or else records where a new line
    // goes.
    for (size_t i = 0; i < lines.size(); ++i) {
        auto& line = lines[i];
        if (line.section != s)
            continue;
        if (!line.isHeader && !line.key.empty() && text::equalsNoCase(line.key, wanted)) {
            line.text = newLine;
            line.value = trimBlanks(value);
            return;
        }
        // New keys go after the last non-blank line of the section.
        if (line.isHeader || !trimBlanks(line.text).empty())
            insertAt = i + 1;
    }
    // Blank lines after the section's last entry stay after the new key, keeping any gap before
    // the next header.
    lines.insert(lines.begin() + static_cast<long>(insertAt), { newLine, s, false, wanted, trimBlanks(value) });
}

void IniFile::writeInteger(const std::string& section, const std::string& key, std::int32_t value) const
{
    writeString(section, key, std::to_string(value));
}

void IniFile::writeBool(const std::string& section, const std::string& key, bool value) const
{
    writeString(section, key, value ? "1" : "0");
}

std::string IniFile::rawText() const
{
    return load(m_path).serialize();
}

void IniFile::writeRawText(const std::string& text) const
{
    // The text is parsed and serialized again, so every line end becomes CRLF and a final line end
    // is added.
    save(m_path, IniDocument::parse(text));
}

void IniFile::eraseSection(const std::string& section) const
{
    IniDocument doc = load(m_path);
    // Saving only on change leaves the file untouched when the section is missing or has no lines.
    if (doc.eraseSection(section))
        save(m_path, doc);
}

bool IniDocument::eraseSection(const std::string& section)
{
    const int s = findSection(section);
    if (s < 0)
        return false;
    // The name stays in sections after its lines go, which is the case setValue's header check
    // handles.
    std::vector<Line> kept;
    for (auto& line : lines)
        if (line.section != s)
            kept.push_back(std::move(line));
    const bool changed = kept.size() != lines.size();
    lines = std::move(kept);
    return changed;
}

void IniFile::deleteKey(const std::string& section, const std::string& key) const
{
    IniDocument doc = load(m_path);
    if (doc.deleteKey(section, key))
        save(m_path, doc);
}

bool IniDocument::deleteKey(const std::string& section, const std::string& key)
{
    const int s = findSection(section);
    if (s < 0)
        return false;
    const std::string wanted = trimBlanks(key);
    std::vector<Line> kept;
    // Every line with the key is removed, not only the first one that findValue reads.
    for (auto& line : lines)
        if (!(line.section == s && !line.isHeader && !line.key.empty() && text::equalsNoCase(line.key, wanted)))
            kept.push_back(std::move(line));
    const bool changed = kept.size() != lines.size();
    lines = std::move(kept);
    return changed;
}

} // namespace sheaf::settings
