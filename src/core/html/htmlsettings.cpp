#include "core/html/htmlsettings.h"

#include "core/error.h"
#include "core/fs/fsutil.h"
#include "core/settings/inifile.h"
#include "core/text/sjis.h"

namespace sheaf::html {

const std::vector<std::string>& defaultHeaderLines()
{
    static const std::vector<std::string> lines { "<!DOCTYPE HTML PUBLIC \" -//W3C//DTD HTML 4.0 Strict//EN\">",
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=shift_jis\">" };
    return lines;
}

HtmlSettings readSettings(const std::string& iniPath)
{
    // A missing file is the normal start; one that is there but cannot be
    // read (no permission, a folder of that name) would otherwise convert
    // every page with the default head lines and no keywords.
    std::string text;
    if (fs::fileKind(iniPath) != fs::FileKind::Missing) {
        std::string reason;
        auto data = fs::tryReadFile(iniPath, &reason, settings::kMaxSettingsBytes);
        if (!data)
            throw SheafError(fs::failureText(sjis::sj("HTML 化用初期化ファイルを読み込めません。"), iniPath, reason));
        text = std::move(*data);
    }
    const settings::IniDocument ini = settings::IniDocument::parse(text);
    HtmlSettings s;
    auto values = [&](const char* section) {
        std::vector<std::string> out;
        for (auto& kv : ini.sectionValues(section))
            out.push_back(std::move(kv.second));
        return out;
    };
    const auto integer = [&](const char* key, int def) {
        const auto v = ini.value("HtmlFontSize", key);
        return v ? settings::parseIniInteger(*v).value_or(def) : def;
    };
    s.headerLines = values("Header");
    if (s.headerLines.empty())
        s.headerLines = defaultHeaderLines();
    s.keywords = values("Keyword");
    s.searchStrings = values("Search");
    s.replaceStrings = values("Replace");
    s.firstLineSize = integer("FirstLineSize", 3);
    s.headerLineSize = integer("HeaderLineSize", 4);
    s.keywordLineSize = integer("KeywordLineSize", 4);
    s.quoteImageFile = ini.value("General", "QuoteImageFile").value_or("");
    return s;
}

} // namespace sheaf::html
