/*
 * Wraps QScintilla for page text that callers hold as Shift-JIS bytes while the control holds
 * UTF-8. Every byte accessor converts at that boundary with sjis::toUtf8 or sjis::fromUtf8.
 * Offsets, columns and selections that callers pass in or get back are in Shift-JIS bytes, whereas
 * Scintilla positions are UTF-8 bytes. Box selection is a mode of this class, held in m_boxMode
 * and m_boxAnchor and carried out in the mouse and key handlers. Those handlers emit caretMoved so
 * listeners can refresh. A LineLexer owned by the editor does the colouring.
 */
#include "ui/common/pageeditor.h"

#include "core/text/sjis.h"
#include "core/text/text.h"
#include "ui/common/linelexer.h"

#include <QKeyEvent>

#include <algorithm>

namespace sheaf::ui {

PageEditor::PageEditor(QWidget* parent, bool headingRules)
    : QsciScintilla(parent)
    , m_lexer(new LineLexer(this, headingRules))
{
    setUtf8(true);
    setLexer(m_lexer);
    // New lines typed in a page end with CR LF like the rest of the file.
    setEolMode(EolWindows);
    setMarginWidth(0, 0);
    setMarginWidth(1, 0);
    SendScintilla(SCI_SETMARGINLEFT, 0, 4L);
    setAutoIndent(true);
    setTabWidth(8);
    connect(this, &QsciScintilla::cursorPositionChanged, this, [this](int, int) { emit caretMoved(); });
}

QByteArray PageEditor::utf8Text() const
{
    const long length = SendScintilla(SCI_GETLENGTH);
    // Reads the document buffer through its pointer and length, so embedded NUL bytes are part of
    // the result.
    const auto* data = static_cast<const char*>(SendScintillaPtrResult(SCI_GETCHARACTERPOINTER));
    return QByteArray(data, static_cast<int>(length));
}

void PageEditor::setPageBytes(const std::string& sjisBytes)
{
    const std::string utf8 = sjis::toUtf8(sjisBytes);
    // Undo collection is off during the load and the buffer is emptied afterwards, so the load
    // itself cannot be undone.
    SendScintilla(SCI_SETUNDOCOLLECTION, 0UL);
    SendScintilla(SCI_CLEARALL);
    // Appended with its length, so NUL bytes are kept as well.
    SendScintilla(SCI_APPENDTEXT, static_cast<uintptr_t>(utf8.size()), utf8.data());
    SendScintilla(SCI_SETUNDOCOLLECTION, 1UL);
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    setModified(false);
    setCursorPosition(0, 0);
    // The lexer's line rules depend on the new text, so the whole document is styled again.
    recolour();
}

std::string PageEditor::pageBytes(std::size_t* unmappable) const
{
    const QByteArray utf8 = utf8Text();
    return sjis::fromUtf8(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())), unmappable);
}

void PageEditor::selectBytes(std::size_t begin, std::size_t end)
{
    const std::string bytes = pageBytes();
    // Clamps so that begin <= end <= size.
    end = std::min(end, bytes.size());
    begin = std::min(begin, end);
    // Converts the preceding bytes to find the Scintilla position. Example: "AB", then a two-byte
    // Shift-JIS kanji, then "C", with begin 2 and end 4: the prefix is 2 UTF-8 bytes and the kanji
    // 3, so the selection is 2..5.
    const auto from = static_cast<long>(sjis::toUtf8(std::string_view(bytes).substr(0, begin)).size());
    const auto to = from + static_cast<long>(sjis::toUtf8(std::string_view(bytes).substr(begin, end - begin)).size());
    SendScintilla(SCI_SETSEL, static_cast<unsigned long>(from), to); // scrolls the caret into view
}

std::vector<std::string> PageEditor::pageLines() const
{
    return text::splitLines(pageBytes());
}

void PageEditor::setPageLines(const std::vector<std::string>& lines)
{
    setPageBytes(text::joinLines(lines));
}

std::string PageEditor::firstLine() const
{
    // Only the first line is read: the title is taken on every item change.
    const long end = SendScintilla(SCI_GETLINEENDPOSITION, 0UL);
    // An empty first line or an empty document gives an empty title.
    if (end <= 0)
        return {};
    QByteArray utf8(static_cast<int>(end), '\0');
    SendScintilla(SCI_GETTEXTRANGE, 0L, end, utf8.data());
    return sjis::fromUtf8(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

int PageEditor::caretRow() const
{
    int line = 0;
    int index = 0;
    getCursorPosition(&line, &index);
    return line;
}

// Counts the Shift-JIS bytes before the caret on its line. Example: a kanji and "a" take 4 UTF-8
// bytes but give column 3.
int PageEditor::caretColumn() const
{
    const long pos = SendScintilla(SCI_GETCURRENTPOS);
    const long lineStart = SendScintilla(SCI_POSITIONFROMLINE, SendScintilla(SCI_LINEFROMPOSITION, pos));
    if (pos <= lineStart)
        return 0;
    QByteArray utf8(static_cast<int>(pos - lineStart), '\0');
    SendScintilla(SCI_GETTEXTRANGE, lineStart, pos, utf8.data());
    return static_cast<int>(
        sjis::fromUtf8(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size()))).size());
}

void PageEditor::setBoxSelection(bool on)
{
    // The mode lives here, not in the control: a click would reset the
    // control's own selection mode while the menu still showed box mode.
    m_boxMode = on;
    // Turning the mode off collapses any rectangular selection to the caret.
    if (!on && SendScintilla(SCI_SELECTIONISRECTANGLE))
        SendScintilla(SCI_SETEMPTYSELECTION, SendScintilla(SCI_GETCURRENTPOS));
}

bool PageEditor::boxSelection() const
{
    return m_boxMode;
}

long PageEditor::positionAt(const QPoint& point) const
{
    // Negative coordinates are clamped to 0 before the unsigned cast.
    return SendScintilla(SCI_POSITIONFROMPOINT, static_cast<unsigned long>(std::max(0, point.x())),
        static_cast<long>(std::max(0, point.y())));
}

void PageEditor::mouseMoveEvent(QMouseEvent* e)
{
    // In box mode a drag spans a rectangle from where the button went down.
    if (m_boxMode && m_boxAnchor >= 0 && (e->buttons() & Qt::LeftButton)) {
        SendScintilla(SCI_SETRECTANGULARSELECTIONANCHOR, static_cast<unsigned long>(m_boxAnchor));
        SendScintilla(
            SCI_SETRECTANGULARSELECTIONCARET, static_cast<unsigned long>(positionAt(e->position().toPoint())));
        emit caretMoved();
        return;
    }
    QsciScintilla::mouseMoveEvent(e);
}

void PageEditor::mouseReleaseEvent(QMouseEvent* e)
{
    if (m_boxMode && m_boxAnchor >= 0 && e->button() == Qt::LeftButton) {
        // The base class is not told of the release, since it never saw the press.
        m_boxAnchor = -1;
        return;
    }
    QsciScintilla::mouseReleaseEvent(e);
}

void PageEditor::keyPressEvent(QKeyEvent* e)
{
    // Only Shift alone with these keys extends the rectangle; every other key or modifier goes to
    // the base class.
    if (m_boxMode && e->modifiers() == Qt::ShiftModifier) {
        static const struct {
            int key;
            int command;
        } extend[] = { { Qt::Key_Left, SCI_CHARLEFTRECTEXTEND }, { Qt::Key_Right, SCI_CHARRIGHTRECTEXTEND },
            { Qt::Key_Up, SCI_LINEUPRECTEXTEND }, { Qt::Key_Down, SCI_LINEDOWNRECTEXTEND },
            { Qt::Key_Home, SCI_VCHOMERECTEXTEND }, { Qt::Key_End, SCI_LINEENDRECTEXTEND },
            { Qt::Key_PageUp, SCI_PAGEUPRECTEXTEND }, { Qt::Key_PageDown, SCI_PAGEDOWNRECTEXTEND } };
        for (const auto& k : extend) {
            if (e->key() == k.key) {
                SendScintilla(static_cast<unsigned int>(k.command));
                e->accept();
                emit caretMoved();
                return;
            }
        }
    }
    QsciScintilla::keyPressEvent(e);
}

std::string PageEditor::selectedBytes() const
{
    // With a null buffer Scintilla answers the length the selection needs.
    const long length = SendScintilla(SCI_GETSELTEXT, 0UL, static_cast<void*>(nullptr));
    if (length <= 0)
        return {};
    QByteArray utf8(static_cast<int>(length) + 1, '\0');
    SendScintilla(SCI_GETSELTEXT, 0UL, utf8.data());
    // The size is cut at the first NUL, which also drops the terminator.
    utf8.resize(static_cast<int>(qstrnlen(utf8.constData(), static_cast<uint>(utf8.size()))));
    return sjis::fromUtf8(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

void PageEditor::replaceSelectedBytes(const std::string& sjisBytes)
{
    const std::string utf8 = sjis::toUtf8(sjisBytes);
    SendScintilla(SCI_REPLACESEL, utf8.c_str());
}

void PageEditor::recolour()
{
    // Styles from 0 to the end (-1) of the document; without a lexer nothing is styled.
    if (lexer())
        SendScintilla(SCI_COLOURISE, 0L, -1L);
}

bool PageEditor::event(QEvent* e)
{
    // QScintilla claims keys such as Ctrl+Up for itself; the window's
    // commands bound to them come first.
    if (e->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(e);
        const QKeySequence pressed(key->keyCombination());
        for (const QKeySequence& k : m_windowKeys) {
            if (k == pressed) {
                // Ignoring the override lets the shortcut reach the window's action instead of the
                // control.
                e->ignore();
                return false;
            }
        }
    }
    return QsciScintilla::event(e);
}

void PageEditor::keyReleaseEvent(QKeyEvent* e)
{
    QsciScintilla::keyReleaseEvent(e);
    emit caretMoved();
}

void PageEditor::mousePressEvent(QMouseEvent* e)
{
    // A plain left press in box mode sets the anchor and collapses the selection there, without
    // the base class. Presses with modifiers go to the base class.
    if (m_boxMode && e->button() == Qt::LeftButton && e->modifiers() == Qt::NoModifier) {
        setFocus();
        m_boxAnchor = positionAt(e->position().toPoint());
        SendScintilla(SCI_SETEMPTYSELECTION, static_cast<unsigned long>(m_boxAnchor));
    } else {
        QsciScintilla::mousePressEvent(e);
    }
    emit caretMoved();
}

void PageEditor::focusInEvent(QFocusEvent* e)
{
    QsciScintilla::focusInEvent(e);
    emit focusEntered();
}

} // namespace sheaf::ui
