// Text editing commands of the page editor's pop-up menu: sorting and
// joining the selected lines, indenting them, the caret to either end.
#include "ui/main/pageeditcommands.h"

#include "core/editing/linecommands.h"
#include "core/text/sjis.h"
#include "ui/common/pageeditor.h"
#include "ui/common/qtext.h"

#include <algorithm>

namespace sheaf::ui {
namespace {

using Sci = QsciScintillaBase;

// The lines the selection touches (every selection of a box), the lines a
// command takes from it, and the rows of its first and last character.
struct Touched {
    int firstLine = 0;
    int lastLine = 0;
    int lastTaken = 0; // lastLine, or the line before when the selection ends at its start
    long start = 0;
    long end = 0;
    bool oneRow = true;
    bool box = false;
};

Touched touchedLines(PageEditor* e)
{
    Touched t;
    const long count = e->SendScintilla(Sci::SCI_GETSELECTIONS);
    long start = e->SendScintilla(Sci::SCI_GETSELECTIONNSTART, 0UL);
    long end = e->SendScintilla(Sci::SCI_GETSELECTIONNEND, 0UL);
    for (long i = 1; i < count; ++i) {
        start = std::min(start, e->SendScintilla(Sci::SCI_GETSELECTIONNSTART, static_cast<unsigned long>(i)));
        end = std::max(end, e->SendScintilla(Sci::SCI_GETSELECTIONNEND, static_cast<unsigned long>(i)));
    }
    t.box = e->SendScintilla(Sci::SCI_SELECTIONISRECTANGLE) != 0;
    t.firstLine = static_cast<int>(e->SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(start)));
    t.lastLine = static_cast<int>(e->SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(end)));
    t.start = start;
    t.end = end;
    const long endColumn = end - e->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(t.lastLine));
    // A box covers whole lines; a stream selection that ends at a line's start leaves it.
    t.lastTaken = t.box ? t.lastLine : editing::takenLines(t.firstLine, t.lastLine, static_cast<int>(endColumn)).last;
    // A wrapped line has several rows: the same row is the same line and height.
    const long y1 = e->SendScintilla(Sci::SCI_POINTYFROMPOSITION, 0UL, start);
    const long y2 = e->SendScintilla(Sci::SCI_POINTYFROMPOSITION, 0UL, end);
    t.oneRow = !t.box && t.firstLine == t.lastLine && y1 == y2;
    if (t.box)
        t.oneRow = t.firstLine == t.lastLine;
    return t;
}

std::vector<std::string> linesOf(PageEditor* e, int first, int last)
{
    std::vector<std::string> lines;
    for (int l = first; l <= last; ++l) {
        QString text = e->text(l);
        while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
            text.chop(1);
        lines.push_back(sj(text));
    }
    return lines;
}

// Replaces the lines first..last (without the last line's end) by text, as one undo step.
void replaceLines(PageEditor* e, int first, int last, const std::string& sjisText)
{
    const long from = e->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(first));
    const long to = e->SendScintilla(Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(last));
    const QByteArray utf8 = qs(sjisText).toUtf8();
    e->SendScintilla(Sci::SCI_SETTARGETRANGE, static_cast<unsigned long>(from), to);
    e->SendScintilla(Sci::SCI_REPLACETARGET, static_cast<unsigned long>(utf8.size()), utf8.constData());
}

std::string joinCrLf(const std::vector<std::string>& lines)
{
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i)
        out += (i ? "\r\n" : "") + lines[i];
    return out;
}

} // namespace

void sortSelection(PageEditor* e, bool descending)
{
    e->setFocus();
    const Touched t = touchedLines(e);
    if (t.oneRow)
        return;
    e->beginUndoAction();
    replaceLines(
        e, t.firstLine, t.lastTaken, joinCrLf(editing::sortLines(linesOf(e, t.firstLine, t.lastTaken), descending)));
    e->endUndoAction();
}

void joinSelection(PageEditor* e, bool withSpace)
{
    e->setFocus();
    const Touched t = touchedLines(e);
    if (t.oneRow)
        return;
    const std::string joined = editing::joinLines(linesOf(e, t.firstLine, t.lastTaken), withSpace ? " " : "");
    e->beginUndoAction();
    if (t.box) {
        // A box covers whole lines: they are what is joined.
        replaceLines(e, t.firstLine, t.lastLine, joined);
    } else {
        // The joined text takes the place of what was selected, up to the end
        // of the last line read: a line the selection only reaches the start
        // of keeps its text and the line break before it.
        const long end = t.lastTaken < t.lastLine
            ? e->SendScintilla(Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(t.lastTaken))
            : t.end;
        e->SendScintilla(Sci::SCI_SETSEL, static_cast<unsigned long>(t.start), end);
        e->replaceSelectedBytes(joined);
    }
    e->endUndoAction();
}

void caretToEnd(PageEditor* e, bool end)
{
    e->setFocus();
    const long position = end ? e->SendScintilla(Sci::SCI_GETLENGTH) : 0;
    e->SendScintilla(Sci::SCI_GOTOPOS, static_cast<unsigned long>(position));
}

void indentSelection(PageEditor* e, bool tab, bool insert)
{
    e->setFocus();
    const Touched t = touchedLines(e);
    const int last = t.lastTaken;
    // Space indent inserts and deletes spaces only: leading tabs separate
    // table columns and stay as they are.
    const int width = e->indentationWidth() > 0 ? e->indentationWidth() : e->tabWidth();
    const std::string spaces(static_cast<std::size_t>(std::max(1, width)), ' ');
    e->beginUndoAction();
    for (int line = t.firstLine; line <= last; ++line) {
        const long start = e->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
        const char unit = tab ? '\t' : ' ';
        if (insert) {
            e->SendScintilla(Sci::SCI_INSERTTEXT, static_cast<unsigned long>(start), tab ? "\t" : spaces.c_str());
            continue;
        }
        // A tab goes one at a time, spaces up to one indent's width.
        const long most = tab ? 1 : static_cast<long>(spaces.size());
        long n = 0;
        while (n < most && e->SendScintilla(Sci::SCI_GETCHARAT, static_cast<unsigned long>(start + n)) == unit)
            ++n;
        if (n > 0)
            e->SendScintilla(Sci::SCI_DELETERANGE, static_cast<unsigned long>(start), n);
    }
    e->endUndoAction();
    // The block stays selected, whole lines, so the command can be repeated.
    const long from = e->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(t.firstLine));
    const long to = last + 1 < e->lines()
        ? e->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(last + 1))
        : e->SendScintilla(Sci::SCI_GETLENGTH);
    e->SendScintilla(Sci::SCI_SETSEL, static_cast<unsigned long>(from), to);
}

} // namespace sheaf::ui
