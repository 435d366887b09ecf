/*
 * Builds the main window's thirteen colours and the editor's colour pairs from a Customizer value.
 * Values 0 and 1 pick fixed tables; any other value reads keys of [Customize] through IniFile,
 * each key falling back to scheme 1. keyNames gives the key for each ColorSet index, so its order
 * must match the Index enum and both colour tables in scheme.
 */
#include "core/settings/colorset.h"

#include "core/settings/inifile.h"

namespace sheaf::settings {

using namespace colors;

const std::array<const char*, ColorSet::Count>& ColorSet::keyNames()
{
    // A function-local static, built once on first call, with one name per Index value before
    // Count; applyCustomize writes the free scheme's keys from this same array.
    static const std::array<const char*, Count> names { "TextBackColor", "TextForeColor", "SelectBackColor",
        "SelectForeColor", "MailForeColor", "UrlForeColor", "CommentForeColor", "ReturnForeColor", "KeywordForeColor",
        "AtMarkForeColor", "SearchForeColor", "TagForeColor", "Tag3ForeColor" };
    return names;
}

ColorSet ColorSet::scheme(int customizer)
{
    ColorSet set;
    // Any value other than 0 gets the second table, so scheme(2) equals scheme(1).
    if (customizer == 0)
        set.colors = { clNavy, clWhite, clPurple, clWhite, clLime, clFuchsia, clSilver, clYellow, clAqua, clAqua,
            clYellow, clYellow, clGreen };
    else
        set.colors = { clWindow, clWindowText, clHighlight, clHighlightText, clGreen, clPurple, clGray, clGray, clNavy,
            clNavy, clOlive, clBlue, clGreen };
    return set;
}

ColorSet ColorSet::load(const IniFile& ini)
{
    const int customizer = ini.readInteger("Customize", "Customizer", 1);
    // A missing Customizer key reads as 1 and gives the fixed scheme 1. Only other values read the
    // colour keys: for example, Customizer=2 with no TextBackColor key gives clWindow, scheme 1's
    // first colour.
    if (customizer == 0 || customizer == 1)
        return scheme(customizer);
    const ColorSet defaults = scheme(1);
    ColorSet set;
    for (int i = 0; i < Count; ++i)
        set.colors[i] = ini.readColor("Customize", keyNames()[i], defaults.colors[i]);
    return set;
}

EditorColors editorColors(int customizer, const IniFile& ini)
{
    // The braced values fill EditorColors in its declaration order, so the eleventh, marks, is the
    // last value.
    if (customizer == 0)
        return { clNavy, clWhite, clPurple, clWhite, clNavy, clSilver, clNavy, clLime, clNavy, clFuchsia, clYellow };
    if (customizer == 1)
        return { clWindow, clWindowText, clHighlight, clHighlightText, clWindow, clGray, clWindow, clLime, clWindow,
            clFuchsia, clGray };
    // Unlike ColorSet::load, this takes the customizer from its caller. Mail and URL fall back to
    // clNavy and clPurple, not scheme 1's clGreen and clPurple; marks come from ReturnForeColor,
    // and the one TextBackColor read also serves as the comment, mail and URL background.
    const auto read = [&](const char* key, TColor def) { return ini.readColor("Customize", key, def); };
    const TColor back = read("TextBackColor", clWindow);
    return { back, read("TextForeColor", clWindowText), read("SelectBackColor", clHighlight),
        read("SelectForeColor", clHighlightText), back, read("CommentForeColor", clGray), back,
        read("MailForeColor", clNavy), back, read("UrlForeColor", clPurple), read("ReturnForeColor", clGray) };
}

} // namespace sheaf::settings
