/*
 * Writes the customize dialog's values into the user's settings and the project's HTML settings,
 * and copies the chosen quote image into the images folder. Each IniFile call loads and saves its
 * file, so keys are written one at a time in the order shown. If integer rejects a font size, it
 * throws after the keys before it are stored. Each list section is rebuilt: erased first, then its
 * non-empty lines are written under their line index.
 */
#include "core/settings/customizesettings.h"

#include "core/error.h"
#include "core/fs/fsutil.h"
#include "core/fs/paths.h"
#include "core/settings/inifile.h"
#include "core/text/sjis.h"
#include "core/text/text.h"

#include <charconv>

namespace sheaf::settings {
namespace {

// Only a whole decimal int32 with an optional minus sign and no blanks is accepted. For example,
// "10" gives 10, while " 10", "+10", "10pt" and "" all throw.
std::int32_t integer(const std::string& text)
{
    std::int32_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        throw SheafError("'" + text + sjis::sj("' は正しい整数ではありません。"));
    return v;
}

// Keys numbered by editor line; empty lines keep their number and write nothing.
void writeLines(const IniFile& ini, const std::string& section, const std::vector<std::string>& lines)
{
    // Erasing first removes old keys for lines that are now blank or past the new end.
    ini.eraseSection(section);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // For example, the lines "a", "" and "b" write 0=a and 2=b.
        const std::string value = text::trimEx(lines[i]);
        if (!value.empty())
            ini.writeString(section, std::to_string(i), value);
    }
}

} // namespace

int editorTabColumns(int choice)
{
    // Any choice other than 1 or 2, including an out-of-range stored value, gives 2 columns.
    return choice == 1 ? 4 : choice == 2 ? 8 : 2;
}

void applyCustomize(
    const IniFile& settings, const IniFile& html, const std::string& imagesFolder, const CustomizeValues& v)
{
    settings.writeString("Customize", "TextFontName", v.textFontName);
    settings.writeInteger("Customize", "TextFontSize", integer(v.textFontSize));
    settings.writeString("Customize", "TreeFontName", v.treeFontName);
    settings.writeInteger("Customize", "TreeFontSize", integer(v.treeFontSize));
    settings.writeInteger("Customize", "TextTabWidth", v.tabWidth);
    settings.writeInteger("Customize", "TextCharSpace", v.charSpace);
    settings.writeInteger("Customize", "TextLineSpace", v.lineSpace);
    settings.writeInteger("Customize", "Customizer", v.customizer);
    // The colour keys mean something only for the free scheme.
    if (v.customizer == 2)
        for (int i = 0; i < ColorSet::Count; ++i)
            settings.writeInteger("Customize", ColorSet::keyNames()[static_cast<std::size_t>(i)],
                v.colors.colors[static_cast<std::size_t>(i)]);
    // The same keyword list goes into both files under the same section name.
    writeLines(settings, "Keyword", v.keywordLines);
    settings.writeString("Customize", "FunctionKey", v.functionKeys);

    writeLines(html, "Keyword", v.keywordLines);
    writeLines(html, "Header", v.headerLines);
    // Search and Replace are erased together and refilled with the same indices, so Replace n
    // belongs to Search n. A search line with no replace line at its index gets an empty value.
    // Search lines are not trimmed, unlike writeLines.
    html.eraseSection("Search");
    html.eraseSection("Replace");
    for (std::size_t i = 0; i < v.searchLines.size(); ++i) {
        if (v.searchLines[i].empty())
            continue;
        html.writeString("Search", std::to_string(i), v.searchLines[i]);
        html.writeString("Replace", std::to_string(i), i < v.replaceLines.size() ? v.replaceLines[i] : std::string());
    }
    // The image is copied only when the chosen file exists, keeping its file name inside
    // imagesFolder. The ASCII-lowercase comparison skips the copy when the chosen file already is
    // that target, so the file is not rewritten onto itself.
    if (!v.quoteImage.empty() && fs::isFile(v.quoteImage)) {
        const std::string target = fs::joinPath(imagesFolder, fs::fileNamePart(v.quoteImage));
        if (text::asciiLower(target) != text::asciiLower(v.quoteImage))
            fs::writeFileAtomic(target, fs::readFile(v.quoteImage, "image"), "image");
        // The key stores the path as chosen, not the path of the copy.
        html.writeString("General", "QuoteImageFile", v.quoteImage);
    }
}

} // namespace sheaf::settings
