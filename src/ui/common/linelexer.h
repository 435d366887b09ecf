#pragma once
// Whole-line colouring of the page editors: lines ending with the full-width
// at sign, keyword lines, and the lines that hold the tool-bar page search.
#include <Qsci/qscilexercustom.h>

#include <QColor>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace sheaf::ui {

class LineLexer : public QsciLexerCustom {
    Q_OBJECT
public:
    enum Style {
        Default = 0,
        AtMark = 1,
        Keyword = 2,
        Search = 3,
        LineEnd = 4,
        TagName = 5,
        Comment = 6,
        Mail = 7,
        Url = 8
    };

    // The HTML editor uses only the search rule.
    LineLexer(QObject* parent, bool headingRules);

    const char* language() const override { return "SheafPage"; }
    QString description(int style) const override;
    void styleText(int start, int end) override;

    // Keywords as Shift-JIS bytes; compared without regard to ASCII case.
    void setKeywords(std::vector<std::string> keywords);
    // The search text (Shift-JIS) and whether the page search is on; fewer
    // than two bytes highlight nothing.
    void setSearch(bool on, std::string text);
    void setLineColors(const QColor& atMark, const QColor& keyword, const QColor& search);
    // Colour of the line-break marks.
    void setMarkColor(const QColor& color) { setForeground(color, LineEnd); }
    // HTML tag names ("<br", "</body", ...) drawn in their own colour on lines
    // that have no line colour (the customize dialog's preview).
    void setTagNames(std::vector<std::string> names, const QColor& color);
    // Lines beginning with "//", and mail addresses and URLs within the
    // other uncoloured lines.
    void setTextColors(const QColor& comment, const QColor& mail, const QColor& url);
    // Text colour and background of every style, and the font.
    void setBaseColors(const QColor& fore, const QColor& back);

    // The style a line gets (the line as Shift-JIS bytes, without its line end).
    Style styleFor(const std::string& line) const;

    struct Span {
        int start, length;
        Style style;
    };
    // Mail addresses and URLs in a line of UTF-8 text (byte offsets): their
    // characters are ASCII, which never occurs inside a UTF-8 character.
    static std::vector<Span> linkSpans(std::string_view utf8);

private:
    // Sets a style's text colour as it reads on the style's background (a
    // dark palette lightens dark colours); kept to be set again when the
    // background changes.
    void setForeground(const QColor& color, int style);

    bool m_headingRules;
    std::map<int, QColor> m_foregrounds;
    std::vector<std::string> m_keywords;
    bool m_searchOn = false;
    std::string m_search;
    std::vector<std::string> m_tagNames;
};

} // namespace sheaf::ui
