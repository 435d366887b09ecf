// The page editors' display settings: fonts with character spacing, line
// spacing, the wrap at a width in bytes and the end-of-file mark.
#include "ui/common/linelexer.h"
#include "ui/common/pageeditor.h"

#include <QPainter>
#include <QResizeEvent>

namespace sheaf::ui {

void PageEditor::setTextFont(const QFont& font, int charSpace)
{
    // The editor component lays text out from the family, size and weight
    // alone: extra space between characters cannot be shown, the value is
    // only kept with the other settings.
    m_charSpace = std::max(0, charSpace);
    const QFont& f = font;
    setFont(f);
    m_lexer->setDefaultFont(f);
    m_lexer->setFont(f, -1);
    updateWrapMargin();
}

void PageEditor::setLineSpace(int pixels)
{
    m_lineSpace = std::max(0, pixels);
    SendScintilla(SCI_SETEXTRAASCENT, static_cast<long>(m_lineSpace / 2));
    SendScintilla(SCI_SETEXTRADESCENT, static_cast<long>(m_lineSpace - m_lineSpace / 2));
}

void PageEditor::setWrapBytes(int bytes)
{
    m_wrapBytes = std::max(0, bytes);
    updateWrapMargin();
}

void PageEditor::setEofMarkVisible(bool on)
{
    m_eofMark = on;
    viewport()->update();
}

// Scintilla wraps at the edge of its text area: a right margin makes that
// area as wide as the wrap width, so the wrap does not follow the window.
void PageEditor::updateWrapMargin()
{
    long right = 0;
    if (m_wrapBytes > 0 && wrapMode() != WrapNone) {
        // Scintilla keeps about one column free for its wrap mark, and a
        // visible line-break mark takes about two more.
        const QByteArray columns(m_wrapBytes + (eolVisibility() ? 3 : 1), '0');
        const long textWidth
            = SendScintilla(SCI_TEXTWIDTH, static_cast<unsigned long>(LineLexer::Default), columns.constData());
        long textStart = SendScintilla(SCI_GETMARGINLEFT);
        for (int m = 0; m < 5; ++m)
            textStart += SendScintilla(SCI_GETMARGINWIDTHN, static_cast<unsigned long>(m));
        // One pixel to spare, so that a line of exactly the width stays whole.
        right = std::max(0L, viewport()->width() - textStart - textWidth - 1);
    }
    if (SendScintilla(SCI_GETMARGINRIGHT) != right)
        SendScintilla(SCI_SETMARGINRIGHT, 0UL, right);
}

void PageEditor::resizeEvent(QResizeEvent* e)
{
    QsciScintilla::resizeEvent(e);
    updateWrapMargin();
}

QPoint PageEditor::eofMarkPosition() const
{
    const long end = SendScintilla(SCI_GETLENGTH);
    const long x = SendScintilla(SCI_POINTXFROMPOSITION, 0UL, end);
    const long y = SendScintilla(SCI_POINTYFROMPOSITION, 0UL, end);
    // Right after the last character: at the start of the empty last line
    // when the text ends with a line end, as the line-break marks show it.
    return { static_cast<int>(x) + 2, static_cast<int>(y) };
}

void PageEditor::paintEvent(QPaintEvent* e)
{
    QsciScintilla::paintEvent(e);
    if (!m_eofMark)
        return;
    const QPoint at = eofMarkPosition();
    const int lineHeight = static_cast<int>(SendScintilla(SCI_TEXTHEIGHT, 0UL));
    if (at.y() + lineHeight < 0 || at.y() > viewport()->height())
        return;
    QPainter p(viewport());
    const QFont f = m_lexer->font(LineLexer::Default);
    p.setFont(f);
    p.setPen(m_lexer->color(LineLexer::LineEnd));
    const QFontMetrics fm(f);
    p.drawText(
        at.x(), at.y() + static_cast<int>(SendScintilla(SCI_GETEXTRAASCENT)) + fm.ascent(), QStringLiteral("[EOF]"));
}

void PageEditor::copyDisplayFrom(const PageEditor& other)
{
    setTextFont(other.m_lexer->font(LineLexer::Default), other.m_charSpace);
    setLineSpace(other.m_lineSpace);
    setTabWidth(other.tabWidth());
    setEolVisibility(other.eolVisibility());
    setEofMarkVisible(other.m_eofMark);
    setWrapMode(other.wrapMode());
    setHorizontalScrollBarPolicy(other.horizontalScrollBarPolicy());
    setVerticalScrollBarPolicy(other.verticalScrollBarPolicy());
    setWrapBytes(other.m_wrapBytes);
}

} // namespace sheaf::ui
