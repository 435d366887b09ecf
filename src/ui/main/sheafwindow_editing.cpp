// Text editing commands of the page editor's pop-up menu, and the
// function-key bar that runs them and other commands.
#include "main/sheafwindow.h"

#include "common/functioncommands.h"

#include "common/inifile.h"
#include "common/interaction.h"
#include "common/qtext.h"
#include "common/sjis.h"
#include "editing/linecommands.h"
#include "common/pageeditor.h"
#include "settings/keyboardwindow.h"

#include <QFontInfo>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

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

void TfrmSheaf::sortSelection(bool descending)
{
    m_editorText->setFocus();
    const Touched t = touchedLines(m_editorText);
    if (t.oneRow)
        return;
    m_editorText->beginUndoAction();
    replaceLines(m_editorText, t.firstLine, t.lastTaken,
                 joinCrLf(editing::sortLines(linesOf(m_editorText, t.firstLine, t.lastTaken), descending)));
    m_editorText->endUndoAction();
}

void TfrmSheaf::joinSelection(bool withSpace)
{
    m_editorText->setFocus();
    const Touched t = touchedLines(m_editorText);
    if (t.oneRow)
        return;
    const std::string joined = editing::joinLines(linesOf(m_editorText, t.firstLine, t.lastTaken), withSpace ? " " : "");
    m_editorText->beginUndoAction();
    if (t.box) {
        // A box covers whole lines: they are what is joined.
        replaceLines(m_editorText, t.firstLine, t.lastLine, joined);
    } else {
        // The joined text takes the place of what was selected, up to the end
        // of the last line read: a line the selection only reaches the start
        // of keeps its text and the line break before it.
        const long end = t.lastTaken < t.lastLine
                             ? m_editorText->SendScintilla(Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(t.lastTaken))
                             : t.end;
        m_editorText->SendScintilla(Sci::SCI_SETSEL, static_cast<unsigned long>(t.start), end);
        m_editorText->replaceSelectedBytes(joined);
    }
    m_editorText->endUndoAction();
}

void TfrmSheaf::caretToEnd(bool end)
{
    m_editorText->setFocus();
    const long position = end ? m_editorText->SendScintilla(Sci::SCI_GETLENGTH) : 0;
    m_editorText->SendScintilla(Sci::SCI_GOTOPOS, static_cast<unsigned long>(position));
}

void TfrmSheaf::indentSelection(bool tab, bool insert)
{
    m_editorText->setFocus();
    const Touched t = touchedLines(m_editorText);
    const int last = t.lastTaken;
    // Space indent inserts and deletes spaces only: leading tabs separate
    // table columns and stay as they are.
    const int width = m_editorText->indentationWidth() > 0 ? m_editorText->indentationWidth() : m_editorText->tabWidth();
    const std::string spaces(static_cast<std::size_t>(std::max(1, width)), ' ');
    m_editorText->beginUndoAction();
    for (int line = t.firstLine; line <= last; ++line) {
        const long start = m_editorText->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
        const char unit = tab ? '\t' : ' ';
        if (insert) {
            m_editorText->SendScintilla(Sci::SCI_INSERTTEXT, static_cast<unsigned long>(start), tab ? "\t" : spaces.c_str());
            continue;
        }
        // A tab goes one at a time, spaces up to one indent's width.
        const long most = tab ? 1 : static_cast<long>(spaces.size());
        long n = 0;
        while (n < most && m_editorText->SendScintilla(Sci::SCI_GETCHARAT, static_cast<unsigned long>(start + n)) == unit)
            ++n;
        if (n > 0)
            m_editorText->SendScintilla(Sci::SCI_DELETERANGE, static_cast<unsigned long>(start), n);
    }
    m_editorText->endUndoAction();
    // The block stays selected, whole lines, so the command can be repeated.
    const long from = m_editorText->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(t.firstLine));
    const long to = last + 1 < m_editorText->lines()
                        ? m_editorText->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(last + 1))
                        : m_editorText->SendScintilla(Sci::SCI_GETLENGTH);
    m_editorText->SendScintilla(Sci::SCI_SETSEL, static_cast<unsigned long>(from), to);
}

void TfrmSheaf::AssignFunctionKeys()
{
    for (int k = 0; k < 12; ++k)
        m_functionKeys[k] = k;
    const std::string value = IniFile(m_iniPath).readString("Customize", "FunctionKey", "0,1,2,3,4,5,6,7,8,9,10,11");
    std::size_t start = 0;
    // Items past the twelfth have no button; a bad item stops the assignment there.
    for (int k = 0; k < 12 && start <= value.size(); ++k) {
        const std::size_t comma = value.find(',', start);
        const std::string item = value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        char* end = nullptr;
        const long n = std::strtol(item.c_str(), &end, 10);
        if (item.empty() || *end != '\0' || n < 0 || n >= static_cast<long>(functionCommands().size())) {
            showWarning(this, u8("ファンクションキーの設定 (FunctionKey) が正しくありません: ") + qs(item));
            break;
        }
        m_functionKeys[k] = static_cast<int>(n);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    for (int k = 0; k < 12; ++k)
        m_funcButtons[k]->setText(QStringLiteral("F%1 ").arg(k + 1) + u8(functionCommands()[static_cast<std::size_t>(m_functionKeys[k])].shortName));
}

void TfrmSheaf::runFunctionKey(int key, bool fromButton)
{
    QAction* command = action(QString::fromLatin1(functionCommands()[static_cast<std::size_t>(m_functionKeys[key])].action));
    try {
        // The key runs the command's handler as such: an action's enabled
        // state follows the text editor (copy has no selection there while
        // the HTML editor holds one), so it is let through for this run.
        if (command) {
            struct Restore {
                QAction* action;
                bool enabled;
                ~Restore() { action->setEnabled(enabled); }
            } restore{command, command->isEnabled()};
            command->setEnabled(true);
            command->trigger();
        }
    } catch (const std::exception& e) {
        if (!fromButton)
            throw;
        showError(this, QStringLiteral("btnFuncKey1Click: ") + qs(e.what()));
    }
}

namespace {

// The font in which every caption fits a function-key button w pixels wide:
// the window's font, else the largest smaller one (down to 6 pixels) in
// which the widest caption fits.
QFont functionKeyFont(const QFont& windowFont, QPushButton* const (&buttons)[12], int w)
{
    QStyleOptionButton option;
    option.initFrom(buttons[0]);
    option.rect = QRect(0, 0, w, 20);
    const int room = buttons[0]->style()->subElementRect(QStyle::SE_PushButtonContents, &option, buttons[0]).width() - 4;
    QFont font = windowFont;
    const auto widest = [&](const QFont& f) {
        const QFontMetrics metrics(f);
        int most = 0;
        for (const QPushButton* b : buttons)
            most = std::max(most, metrics.horizontalAdvance(b->text()));
        return most;
    };
    int pixels = QFontInfo(windowFont).pixelSize();
    while (pixels > 6 && widest(font) > room)
        font.setPixelSize(--pixels);
    return font;
}

} // namespace

void TfrmSheaf::layoutFunctionKeys()
{
    const int mHeight = fontMetrics().height();
    const int w = (width() - 8) / 12;
    m_funcKeyPanel->setFixedHeight(action(QStringLiteral("actShowFuncKey"))->isChecked() ? mHeight + 15 : 0);
    // A narrow window shows the captions smaller rather than cut off.
    const QFont font = functionKeyFont(this->font(), m_funcButtons, w);
    int left = 2;
    for (int k = 0; k < 12; ++k) {
        if (k == 4 || k == 8)
            left += 4; // three groups of four
        m_funcButtons[k]->setFont(font);
        m_funcButtons[k]->setToolTip(m_funcButtons[k]->text());
        m_funcButtons[k]->setGeometry(left, 4, w, mHeight + 11);
        left += w;
    }
}

void TfrmSheaf::actShowKeyboardExecute()
{
    auto* list = new TfrmKeyboard(this, m_iniPath);
    list->show();
}

} // namespace sheaf::ui
