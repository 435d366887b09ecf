/*
 * Draws a fixed table of keyboard shortcuts in a top-level window and keeps the window sized to
 * fit it. rows() supplies the table, and paintEvent draws one row per lineHeight() step.
 * resizeEvent places the OK button one empty line below the last row, then forces the height to
 * end just below the button. The window position is read from the ini file on construction and
 * written back in closeEvent, which OK, Enter and Escape all lead to.
 */
#include "ui/settings/shortcutlistwindow.h"

#include "ui/common/errorreport.h"
#include "ui/common/fonts.h"
#include "ui/common/interaction.h"
#include "ui/common/qtext.h"
#include "ui/common/windowposition.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>

namespace sheaf::ui {

// A function-local static, built on the first call and shared by paintEvent and resizeEvent. Pairs
// of empty strings draw as blank separator lines, but they still count in the row total that
// places the button.
const std::vector<std::pair<const char*, const char*>>& ShortcutListWindow::rows()
{
    static const std::vector<std::pair<const char*, const char*>> table {
        { "[Ctrl] + S", "現在編集中のページを保存" },
        { "[Ctrl] + M", "現在の SHF3 ファイルを上書き保存" },
        { "", "" },
        { "[Alt] + ←", "項目を左に移動" },
        { "[Alt] + →", "項目を右に移動" },
        { "[Alt] + ↑", "項目を上に移動" },
        { "[Alt] + ↓", "項目を下に移動" },
        { "[Ctrl] + N", "項目を下に追加" },
        { "[Ctrl] + [Del]", "項目を削除" },
        { "", "" },
        { "[Ctrl] + C", "選択範囲をコピー" },
        { "[Ctrl] + X", "選択範囲を切り取り" },
        { "[Ctrl] + V", "貼り付け" },
        { "[Ctrl] + A", "すべてのテキストを選択状態に" },
        { "[Ctrl] + Z", "元に戻す" },
        { "[Ctrl] + Y", "やり直し" },
        { "", "" },
        { "[Ctrl] + I", "行頭にスペースを挿入" },
        { "[Ctrl] + U", "行頭のスペースを削除" },
        { "[Ctrl] + [Alt] + I", "行頭に [Tab] を挿入" },
        { "[Ctrl] + [Alt] + U", "行頭の [Tab] を削除" },
        { "", "" },
        { "[Ctrl] + →", "現在のノードを開く" },
        { "[Ctrl] + ←", "現在のノードを閉じる" },
        { "[Ctrl] + T", "ツリーの検索" },
        { "[Ctrl] + R", "文字列の検索・置換" },
        { "", "" },
        { "[Ctrl] + H", "ヘルプを表示" },
    };
    return table;
}

ShortcutListWindow::ShortcutListWindow(QWidget* owner, std::string iniPath)
    : QWidget(owner, Qt::Window)
    , m_iniPath(std::move(iniPath))
{
    setObjectName(QStringLiteral("frmKeyboard"));
    setWindowTitle(u8("キーボードのショートカット一覧"));
    // Closing only hides the window. The object stays alive under its owner.
    setAttribute(Qt::WA_DeleteOnClose, false);
    QFont f = makeFont(u8("ＭＳ Ｐゴシック"), 9);
    setFont(f);
    m_ok = new QPushButton(QStringLiteral("O K"), this);
    m_ok->setObjectName(QStringLiteral("btnOK"));
    m_ok->setDefault(true);
    // OK goes through close, so closeEvent stores the position however the list is dismissed.
    connect(m_ok, &QPushButton::clicked, this, &QWidget::close);
    // Passes 100, 100, 400, 400 as the defaults for the KeyboardForm entry. resizeEvent then
    // replaces whatever height results.
    WindowPosition(m_iniPath).readFormPosition(this, "FormPosition", "KeyboardForm", 100, 100, 400, 400);
}

ShortcutListWindow::~ShortcutListWindow() = default;

// OK is the default and the cancel button: Enter and Escape both close the list.
void ShortcutListWindow::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        m_ok->click();
        return;
    default:
        QWidget::keyPressEvent(e);
    }
}

// Font height plus two pixels. paintEvent and resizeEvent both use it, so the drawn rows and the
// button position stay in step.
int ShortcutListWindow::lineHeight() const
{
    return fontMetrics().height() + 2;
}

void ShortcutListWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int h = lineHeight();
    // Every description starts at one column: the width of the key text "[Ctrl] + [Alt] + U" plus
    // 20 pixels.
    const int descriptionX = fontMetrics().horizontalAdvance(QStringLiteral("[Ctrl] + [Alt] + U")) + 20;
    int r = 0;
    for (const auto& [key, description] : rows()) {
        // Baseline of row r is a 10-pixel top margin, plus r line heights, plus the ascent. For
        // example, with h = 16 and ascent 11, row 3 is drawn at y = 10 + 48 + 11 = 69.
        const int y = 10 + r * h + fontMetrics().ascent();
        p.drawText(10, y, u8(key));
        p.drawText(descriptionX, y, u8(description));
        ++r;
    }
}

void ShortcutListWindow::resizeEvent(QResizeEvent*)
{
    const int h = lineHeight();
    // One empty line below the last row.
    m_ok->move((width() - m_ok->width()) / 2, (static_cast<int>(rows().size()) + 1) * h + 10);
    // Pins the height to 10 pixels below the button. The resize this causes calls resizeEvent
    // again, where the height already matches, so it stops. With 28 rows and h = 16, the button's
    // top is at 29 × 16 + 10 = 474.
    const int wanted = m_ok->geometry().bottom() + 10;
    if (height() != wanted)
        resize(width(), wanted);
}

void ShortcutListWindow::closeEvent(QCloseEvent* e)
{
    storeFormPosition(this, m_iniPath, "FormPosition", "KeyboardForm");
    e->accept();
}

} // namespace sheaf::ui
