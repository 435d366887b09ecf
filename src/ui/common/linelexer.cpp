/*
 * Colours the page editors for QScintilla one line at a time. Each line's Shift-JIS form picks one
 * whole-line style. Only lines left at Default can take the "//" comment style, or get inner spans
 * for links and tag names. styleText reads each line from the editor as UTF-8, converts it with
 * sjis::fromUtf8 for styleFor, and then lays down the styles. The bytes of the line break after
 * each line take LineEnd. Foreground colours are kept as given in m_foregrounds, so setBaseColors
 * can work them out again against a new background. The setters only store their values, which
 * take effect the next time styleText runs.
 */
#include "ui/common/linelexer.h"

#include "core/html/linerules.h"
#include "core/text/sjis.h"
#include "core/text/text.h"
#include "ui/common/colors.h"
#include "ui/common/qtext.h"

#include <Qsci/qsciscintilla.h>

namespace sheaf::ui {

LineLexer::LineLexer(QObject* parent, bool headingRules)
    : QsciLexerCustom(parent)
    , m_headingRules(headingRules)
{
}

// Any other style number answers an empty string.
QString LineLexer::description(int style) const
{
    switch (style) {
    case Default:
        return QStringLiteral("Default");
    case AtMark:
        return QStringLiteral("At mark");
    case Keyword:
        return QStringLiteral("Keyword");
    case Search:
        return QStringLiteral("Search");
    case LineEnd:
        return QStringLiteral("Line end");
    case TagName:
        return QStringLiteral("Tag name");
    case Comment:
        return QStringLiteral("Comment");
    case Mail:
        return QStringLiteral("Mail");
    case Url:
        return QStringLiteral("URL");
    default:
        return {};
    }
}

void LineLexer::setKeywords(std::vector<std::string> keywords)
{
    m_keywords = std::move(keywords);
}

void LineLexer::setSearch(bool on, std::string text)
{
    m_searchOn = on;
    m_search = std::move(text);
}

// The colour is stored unchanged, but the one applied is adjusted against the style's current
// paper. A later background change is therefore worked out from the stored colour, not from an
// already adjusted one.
void LineLexer::setForeground(const QColor& color, int style)
{
    m_foregrounds[style] = color;
    setColor(displayForeground(color, paper(style)), style);
}

void LineLexer::setLineColors(const QColor& atMark, const QColor& keyword, const QColor& search)
{
    setForeground(atMark, AtMark);
    setForeground(keyword, Keyword);
    setForeground(search, Search);
}

void LineLexer::setTextColors(const QColor& comment, const QColor& mail, const QColor& url)
{
    setForeground(comment, Comment);
    setForeground(mail, Mail);
    setForeground(url, Url);
}

// The paper of every style is set before the stored foregrounds are applied again, because
// displayForeground reads against back. Default's own colour is applied as given, not adjusted.
void LineLexer::setBaseColors(const QColor& fore, const QColor& back)
{
    setDefaultColor(fore);
    setDefaultPaper(back);
    setColor(fore, Default);
    for (int s : { Default, AtMark, Keyword, Search, LineEnd, TagName, Comment, Mail, Url })
        setPaper(back, s);
    for (const auto& [style, color] : m_foregrounds)
        setColor(displayForeground(color, back), style);
}

void LineLexer::setTagNames(std::vector<std::string> names, const QColor& color)
{
    m_tagNames = std::move(names);
    setForeground(color, TagName);
}

std::vector<LineLexer::Span> LineLexer::linkSpans(std::string_view s)
{
    const auto alnum
        = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    const auto urlChar = [&](char c) {
        return alnum(c) || std::string_view("-._~:/?#[]@!$&'()*+,;=%").find(c) != std::string_view::npos;
    };
    const auto localChar = [&](char c) {
        return alnum(c) || std::string_view(".!#$%&'*+/=?^_`{|}~-").find(c) != std::string_view::npos;
    };
    const auto hostChar = [&](char c) { return alnum(c) || c == '-' || c == '.'; };
    const auto at = [&s](int i) { return s[static_cast<std::size_t>(i)]; };
    std::vector<Span> spans;
    const int n = static_cast<int>(s.size());
    for (int i = 0; i < n;) {
        // A URL: a scheme the browsers open, then URL characters up to a
        // blank or other text; closing punctuation ends the sentence instead.
        int schemeLength = 0;
        if (i == 0 || !alnum(at(i - 1)))
            for (std::string_view scheme : { "https://", "http://", "ftp://", "file://", "mailto:", "www." })
                if (s.substr(static_cast<std::size_t>(i), scheme.size()) == scheme) {
                    schemeLength = static_cast<int>(scheme.size());
                    break;
                }
        if (schemeLength > 0) {
            int end = i + schemeLength;
            while (end < n && urlChar(at(end)))
                ++end;
            while (end > i + schemeLength && std::string_view(".,;:!?)'").find(at(end - 1)) != std::string_view::npos)
                --end;
            if (end > i + schemeLength) {
                spans.push_back({ i, end - i, Url });
                i = end;
                continue;
            }
        }
        // A mail address: a local part, "@" and a host name with a dot.
        if (at(i) == '@') {
            int start = i;
            // The local part is not extended back into the previous span, which keeps the spans
            // from overlapping.
            const int floor = spans.empty() ? 0 : spans.back().start + spans.back().length;
            while (start > floor && localChar(at(start - 1)))
                --start;
            int end = i + 1;
            while (end < n && hostChar(at(end)))
                ++end;
            // Dots at the end of the host are dropped, so a sentence's full stop stays outside the
            // address.
            while (end > i + 1 && at(end - 1) == '.')
                --end;
            const std::string_view host
                = s.substr(static_cast<std::size_t>(i + 1), static_cast<std::size_t>(end - i - 1));
            if (start < i && !host.empty() && host.front() != '.' && host.find('.') != std::string_view::npos) {
                spans.push_back({ start, end - start, Mail });
                i = end;
                continue;
            }
        }
        ++i;
    }
    return spans;
}

// Precedence is search, then at-mark, then keyword. The search rule also applies when heading
// rules are off.
LineLexer::Style LineLexer::styleFor(const std::string& line) const
{
    if (m_searchOn && m_search.size() >= 2 && text::findNoCase(line, m_search) != std::string::npos)
        return Search;
    if (!m_headingRules)
        return Default;
    if (html::endsWithAtMark(line))
        return AtMark;
    // Only lines of at most 16 bytes are compared with the keywords.
    if (line.size() <= 16)
        for (const auto& word : m_keywords)
            if (text::equalsNoCase(line, word))
                return Keyword;
    return Default;
}

// Scintilla's range is widened to whole lines, since every style here depends on the complete
// line.
void LineLexer::styleText(int start, int end)
{
    QsciScintilla* ed = editor();
    if (!ed)
        return;
    const int firstLine = static_cast<int>(ed->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, start));
    const int lastLine = static_cast<int>(ed->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, end));
    for (int line = firstLine; line <= lastLine; ++line) {
        const long lineStart = ed->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line);
        const long lineEnd = ed->SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, line);
        const long next = ed->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line + 1);
        // Taking the later of the two positions covers the last line, where the next line's
        // position is not past the line end; then no LineEnd run is styled.
        const long stop = next > lineEnd ? next : lineEnd;
        QByteArray utf8(static_cast<int>(lineEnd - lineStart), '\0');
        if (lineEnd > lineStart)
            ed->SendScintilla(QsciScintillaBase::SCI_GETTEXTRANGE, lineStart, lineEnd, utf8.data());
        // The style is chosen on the Shift-JIS form because the keywords and the search text are
        // held as Shift-JIS.
        Style style
            = styleFor(sjis::fromUtf8(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size()))));
        if (style == Default && utf8.startsWith("//"))
            style = Comment;
        // The line-break marks are drawn in the colour of their own style.
        startStyling(static_cast<int>(lineStart));
        setStyling(static_cast<int>(lineEnd - lineStart), style);
        if (stop > lineEnd)
            setStyling(static_cast<int>(stop - lineEnd), LineEnd);
        // Link spans overwrite parts of the Default run. Scintilla positions count bytes, so the
        // UTF-8 offsets add directly to lineStart.
        if (style == Default)
            for (const Span& span :
                linkSpans(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())))) {
                startStyling(static_cast<int>(lineStart) + span.start);
                setStyling(span.length, span.style);
            }
        // Runs after the links, so the tag colour wins where the two overlap.
        if (style == Default && !m_tagNames.empty()) {
            // At "<" the first tag name of the list that the text starts with
            // (or "<" alone), and every ">", take the tag colour.
            for (int i = 0; i < utf8.size(); ++i) {
                int length = 0;
                if (utf8[i] == '>') {
                    length = 1;
                } else if (utf8[i] == '<') {
                    length = 1;
                    // The first name in list order that matches wins, so a shorter name listed
                    // earlier ("<b" before "<br") takes the match.
                    for (const auto& name : m_tagNames)
                        if (utf8.size() - i >= static_cast<int>(name.size())
                            && std::string_view(utf8.constData() + i, name.size()) == name) {
                            length = static_cast<int>(name.size());
                            break;
                        }
                }
                if (length > 0) {
                    startStyling(static_cast<int>(lineStart) + i);
                    setStyling(length, TagName);
                    // Skips the rest of the matched name; the loop's own increment adds the last
                    // byte.
                    i += length - 1;
                }
            }
        }
    }
}

} // namespace sheaf::ui
