// The page on screen: leaving and entering items, the HTML and preview tabs,
// page saving, and the state of the edit commands. What is written, and
// when, is the page document's business; this shows it and asks the user.
#include "ui/common/errorreport.h"
#include "ui/main/mainstatusbar.h"
#include "ui/main/mainwindow.h"

#include "core/fs/fsutil.h"
#include "core/fs/paths.h"
#include "core/text/sjis.h"
#include "ui/common/busycursor.h"
#include "ui/common/colors.h"
#include "ui/common/diskchange.h"
#include "ui/common/interaction.h"
#include "ui/common/linelexer.h"
#include "ui/common/outlinemodel.h"
#include "ui/common/pageeditor.h"
#include "ui/common/qtext.h"
#include "ui/main/externaleditor.h"
#include "ui/main/previewbrowser.h"
#include "ui/main/searchcommands.h"
#include "ui/main/toolcommands.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <QWheelEvent>

#include <utility>

namespace sheaf::ui {

namespace {

constexpr int kTextTab = 0;
constexpr int kHtmlTab = 1;
constexpr int kPreviewTab = 2;
using Saved = project::PageDocument::Saved;
} // namespace

project::OutlineNode* MainWindow::selectedNode() const
{
    return m_model->nodeOf(m_tree->currentIndex());
}

void MainWindow::selectNode(project::OutlineNode* node)
{
    if (!node)
        return;
    expandToNode(node);
    const QModelIndex index = m_model->indexOf(node);
    if (index == m_tree->currentIndex()) {
        // Nothing changes, so no visit follows a step back or forward.
        m_history.navigationDidNotMove();
        return;
    }
    m_tree->setCurrentIndex(index);
    m_tree->scrollTo(index);
}

void MainWindow::currentNodeChanged(const QModelIndex& current, const QModelIndex& previous)
{
    if (m_inSelectionChange)
        return;
    m_inSelectionChange = true;
    // The selection model has had the item left before it moved; a change it
    // did not ask about (rows removed) leaves the item here.
    const bool left = std::exchange(m_itemLeft, false) || leaveItem();
    if (!left) {
        // What was typed could not be written: stay on the item, text and all.
        m_tree->setCurrentIndex(previous);
        m_inSelectionChange = false;
        return;
    }
    m_inSelectionChange = false;
    enterItem(m_model->nodeOf(current));
}

void MainWindow::syncPageText()
{
    if (!m_page.isEditable())
        return;
    std::size_t unmappable = 0;
    std::string bytes = m_editorText->pageBytes(&unmappable);
    m_page.setText(std::move(bytes), unmappable);
}

void MainWindow::showPageText()
{
    m_editorText->setUpdatesEnabled(false);
    m_editorText->setReadOnly(false);
    m_editorText->setPageBytes(m_page.text());
    m_editorText->setReadOnly(!m_page.isEditable());
    m_editorText->setUpdatesEnabled(true);
}

project::OutlineNode* MainWindow::nodeOf(const project::FILEDATA* item) const
{
    if (project::OutlineNode* node = selectedNode(); node && node->data == item)
        return node;
    const project::Outline& outline = m_session.project().outline;
    for (std::size_t i = 0; i < outline.size(); ++i)
        if (outline.nodeAt(i)->data == item)
            return outline.nodeAt(i);
    return nullptr;
}

void MainWindow::takeTitle()
{
    if (m_page.takeTitle())
        if (project::OutlineNode* node = nodeOf(m_page.item()))
            m_model->nodeChanged(node);
}

void MainWindow::showTitleOf(project::OutlineNode* node)
{
    if (node)
        m_model->nodeChanged(node);
}

namespace {

enum class WriteEnd { Unchanged, Written, Reload, Stopped };

// Runs save until the file is written or the writer declines; a file that
// another program changed gets the question first.
template <class Save>
WriteEnd saveAsking(QWidget* parent, const Save& save, const std::string& path, const DiskQuestion& question,
    const QString& reloadLoses, const QString& failure, std::size_t* unmappable)
{
    for (bool overwrite = false;;) {
        const project::PageDocument::SaveResult r = save(overwrite);
        switch (r.status) {
        case Saved::Unchanged:
            return WriteEnd::Unchanged;
        case Saved::Written:
            *unmappable = r.unmappable;
            return WriteEnd::Written;
        case Saved::Failed:
            showError(parent, (failure.isEmpty() ? QString() : failure + QLatin1Char('\n')) + qs(r.error));
            return WriteEnd::Stopped;
        case Saved::ChangedOnDisk:
            const DiskAnswer answer = askAboutChangedFile(parent, path, r.change, reloadLoses, question);
            if (answer == DiskAnswer::Overwrite) {
                overwrite = true;
                continue;
            }
            return answer == DiskAnswer::Reload ? WriteEnd::Reload : WriteEnd::Stopped;
        }
    }
}

} // namespace

bool MainWindow::writePage(project::PageDocument::SaveKind kind, const QString& failure)
{
    syncPageText();
    std::size_t unmappable = 0;
    switch (saveAsking(
        this, [&](bool overwrite) { return m_page.save(kind, overwrite); }, m_page.path(),
        { u8("ページファイル"), false }, u8("このウィンドウでのページの変更は失われます。"), failure, &unmappable)) {
    case WriteEnd::Unchanged:
        return true;
    case WriteEnd::Written:
        m_editorText->setModified(false);
        if (unmappable > 0)
            showWarning(this,
                u8("Shift-JIS で表せない文字が %1 文字あったため、「?」に置き換えて保存しました。\n").arg(unmappable)
                    + nativePath(m_page.path()));
        return true;
    case WriteEnd::Reload:
        reloadPage();
        return true;
    case WriteEnd::Stopped:
        break;
    }
    return false;
}

bool MainWindow::writeHtml(bool askTag1)
{
    if (!m_page.htmlShown())
        return true;
    m_page.setHtmlText(m_editorHtml->pageBytes());
    std::size_t unmappable = 0;
    switch (saveAsking(
        this, [&](bool overwrite) { return m_page.saveHtml(overwrite); }, m_page.htmlPath(),
        { u8("HTML ファイル"), false }, u8("この HTML の編集は失われます。"), {}, &unmappable)) {
    case WriteEnd::Unchanged:
        return true;
    case WriteEnd::Written:
        m_editorHtml->setModified(false);
        if (askTag1
            && interaction().message(this, MessageKind::Confirmation,
                   u8("HTML を編集しましたが、タグ１をオンにしますか？"), Yes | No, Yes)
                == Yes) {
            m_page.item()->bTag1 = 1;
            action(QStringLiteral("actPop1Tag1"))->setChecked(true);
        }
        return true;
    case WriteEnd::Reload:
        if (std::string error; !m_page.reloadHtml(&error))
            showError(this, qs(error));
        m_editorHtml->setPageBytes(m_page.htmlText());
        return true;
    case WriteEnd::Stopped:
        break;
    }
    return false;
}

void MainWindow::reloadPage()
{
    if (!m_page.item() || !fs::isFile(m_page.path()))
        return;
    std::string error;
    if (!m_page.reload(&error)) {
        showError(this, qs(error));
        return;
    }
    showPageText();
}

bool MainWindow::leaveItem()
{
    if (!m_page.item())
        return true;
    if (!writeHtml(true))
        return false; // the HTML edit stays on screen
    BusyCursor busy;
    m_listTabs->setCurrentIndex(0);
    m_pageTabs->setCurrentIndex(kTextTab);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (!writePage(project::PageDocument::SaveKind::Leaving, {}))
        return false;
    takeTitle();
    return true;
}

void MainWindow::enterItem(project::OutlineNode* node)
{
    BusyCursor busy;
    showTreeItemNumberToStatusBar();
    if (!node)
        return;
    try {
        project::FILEDATA& item = *node->data;
        action(QStringLiteral("actPop1Tag1"))->setChecked(item.bTag1);
        action(QStringLiteral("actPop1Tag2"))->setChecked(item.bTag2);
        action(QStringLiteral("actPop1Tag3"))->setChecked(item.bTag3);
        const project::PageDocument::OpenResult opened = m_page.open(item, m_session.project());
        m_page.setHeldOutside(m_tools->externalEditor().holds(m_page.path()));
        if (opened.outcome == project::PageDocument::Opened::Replaced)
            interaction().message(this, MessageKind::Warning,
                u8("このページのファイルは\n") + QStringLiteral("    ") + qs(opened.missingPath) + QStringLiteral("\n")
                    + u8("ですが、そのディレクトリ内に存在しませんので、新規作成状態にします。\n")
                    + u8(
                        "もし、存在するはずであれば、エクスプローラなどのファイル検索機能のあるツールを使ってファイルを検索してください。")
                    + u8(
                        "ファイルが存在する場合はテキスト編集部を右クリックし、ポップアップメニューの「ファイルから読み込む」機能を利用してください。"));
        showPageText();
        setHScroll(opened.outcome == project::PageDocument::Opened::Page && item.bHScroll != 0);
        m_status->clearNote();
        showItemPath(m_page.path(), item.nSerial);
        if (opened.outcome == project::PageDocument::Opened::NoPage)
            showError(this, qs(opened.error));
        if (m_page.heldOutside())
            m_tools->showEditorNote();

        m_history.recordVisit(static_cast<std::int32_t>(m_session.project().outline.indexOf(node)));
        syncHistoryActions();

        m_editorText->setBoxSelection(false);
        action(QStringLiteral("actEditBoxMode"))->setChecked(false);
        // Walking the tree with the keys keeps the focus there; Enter goes on to the page.
        if (!m_tree->hasFocus())
            m_editorText->setFocus();
        m_editorText->setCursorPosition(0, 0);
        showCaretPos(m_editorText);
    } catch (const std::exception& e) {
        reportError(this, e, QStringLiteral("tvTreeChange Error: "));
    }
}

void MainWindow::setHScroll(bool on)
{
    m_editorText->setWrapMode(on ? QsciScintilla::WrapNone : QsciScintilla::WrapCharacter);
    action(QStringLiteral("actShowHScroll"))->setChecked(on);
    m_editorText->setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void MainWindow::actShowHScrollExecute()
{
    const bool on = action(QStringLiteral("actShowHScroll"))->isChecked();
    setHScroll(on);
    if (project::OutlineNode* node = selectedNode())
        node->data->bHScroll = on ? 1 : 0;
}

void MainWindow::pageTabChanged(int index)
{
    const int left = std::exchange(m_shownTab, index);
    if (m_inSelectionChange || !m_page.hasPage())
        return;
    // Leaving the HTML tab keeps its edit: it is saved as leaving the item saves it.
    if (left == kHtmlTab && index != kHtmlTab)
        writeHtml(true);
    if (index == kHtmlTab)
        showHtmlTab();
    else if (index == kPreviewTab)
        showPreviewTab();
}

void MainWindow::showHtmlTab()
{
    syncPageText(); // the conversion takes the text as it stands, saved or not
    try {
        BusyCursor busy;
        const project::PageDocument::HtmlView view = m_page.showHtml();
        if (!view.warning.empty())
            showWarning(this, qs(view.warning));
        // An edit that could not be written yet is on screen as it was left.
        if (view.shown && !m_page.isHtmlModified())
            m_editorHtml->setPageBytes(m_page.htmlText());
    } catch (const std::exception& e) {
        reportError(this, e, QStringLiteral("PageControl2Change: "));
    }
}

void MainWindow::showPreviewTab()
{
    const std::string htmlPath = m_page.htmlPath();
    if (!fs::isFile(htmlPath)) {
        showInformation(this, u8("現在のページと対応する HTML ファイル\n") + qs(htmlPath) + u8("\nが存在しません。"));
        return;
    }
    m_preview->clearHistory();
    // Setting the same source again would not re-read the file.
    m_preview->setSource(QUrl());
    m_preview->setSource(QUrl::fromLocalFile(nativePath(htmlPath)));
}

void MainWindow::followPreviewLink(const QUrl& url)
{
    const QString file = url.toLocalFile();
    if (!QFileInfo(file).isFile()) {
        m_status->showNote(u8("リンク先のページがありません: ") + QDir::toNativeSeparators(file));
        return;
    }
    std::string target;
    try {
        target = corePath(QFileInfo(file).absoluteFilePath());
    } catch (const std::exception&) {
        // No item's page can have a name that Shift-JIS cannot hold.
    }
    const project::Outline& outline = m_session.project().outline;
    project::OutlineNode* node = nullptr;
    for (std::size_t i = 0; i < outline.size() && !node && !target.empty(); ++i)
        if (fs::htmlFileName(m_session.paths().htmlFolder, outline.nodeAt(i)->data->sFileName) == target)
            node = outline.nodeAt(i);
    if (!node) {
        // A page of no item (another project's, or a hand-made one) is
        // shown; the text tab still edits the selected item.
        if (QFileInfo(file).suffix().startsWith(QStringLiteral("htm"), Qt::CaseInsensitive)) {
            m_preview->setSource(url);
            m_status->showNote(
                u8("プロジェクトの項目ではないページを表示しています: ") + QDir::toNativeSeparators(file));
        } else {
            interaction().openUrl(url);
        }
        return;
    }
    // The item of the page is selected, as a click in the tree selects it,
    // and its page is previewed.
    selectNode(node);
    if (selectedNode() != node)
        return; // the page being left could not be written: the writer stays there
    if (m_pageTabs->currentIndex() == kPreviewTab)
        showPreviewTab();
    else
        m_pageTabs->setCurrentIndex(kPreviewTab);
    if (url.hasFragment())
        m_preview->scrollToAnchor(url.fragment());
}

bool MainWindow::actFileSaveExecute()
{
    // The command does nothing while the text is unmodified, also when
    // another command runs it: only a real save empties keyword 1.
    if (!m_session.isOpen() || !m_page.isEditable())
        return true;
    syncPageText();
    if (!m_page.isModified()) {
        m_editorText->setModified(false);
        return true;
    }
    BusyCursor busy;
    if (!writePage(project::PageDocument::SaveKind::Command, u8("ページデータをファイルに保存を失敗しました")))
        return false;
    takeTitle();
    return true;
}

PageEditor* MainWindow::activeEditor() const
{
    return m_pageTabs->currentIndex() == kTextTab ? m_editorText : m_editorHtml;
}

void MainWindow::scheduleUpdate()
{
    if (m_updatePending)
        return;
    m_updatePending = true;
    QTimer::singleShot(0, this, &MainWindow::updateActions);
}

void MainWindow::updateActions()
{
    m_updatePending = false;
    const bool htmlEdited = m_pageTabs->currentIndex() == kHtmlTab && m_editorHtml->isModified();
    action(QStringLiteral("actFileSaveHtml"))->setEnabled(htmlEdited);
    // A page whose HTML has been edited keeps its hand-made HTML from now on.
    if (htmlEdited && m_page.markHtmlEdited())
        action(QStringLiteral("actPop1Tag1"))->setChecked(true);
    action(QStringLiteral("actFileSave"))->setEnabled(m_editorText->isModified() && m_page.isEditable());
    action(QStringLiteral("actEditUndo"))->setEnabled(m_editorText->isUndoAvailable());
    const bool selection = m_editorText->hasSelectedText();
    action(QStringLiteral("actEditCopy"))->setEnabled(selection);
    action(QStringLiteral("actEditCut"))->setEnabled(selection);
    action(QStringLiteral("actEditPaste"))->setEnabled(!QApplication::clipboard()->text().isEmpty());
    action(QStringLiteral("actEditAdd"))->setEnabled(m_session.isOpen());
    action(QStringLiteral("actTreeUndo"))->setEnabled(m_session.isOpen() && m_session.edits().canUndo());
    action(QStringLiteral("actTreeRedo"))->setEnabled(m_session.isOpen() && m_session.edits().canRedo());
    showModifiedMark();
}

void MainWindow::applyLineColouring()
{
    const bool on = action(QStringLiteral("actToolbarSearch"))->isChecked();
    const std::string search = sj(m_cmbSearch->currentText());
    for (PageEditor* editor : { m_editorText, m_editorHtml }) {
        LineLexer* lexer = editor->lineLexer();
        lexer->setKeywords(m_keywords);
        lexer->setSearch(on, search);
        lexer->setLineColors(toQColor(m_colors[settings::ColorSet::AtMarkFore]),
            toQColor(m_colors[settings::ColorSet::KeywordFore]), toQColor(m_colors[settings::ColorSet::SearchFore]));
        editor->recolour();
    }
}

void MainWindow::wheelEvent(QWheelEvent* e)
{
    // A wheel notch that no control under the focus took scrolls the page by two lines.
    const int lines = e->angleDelta().y() > 0 ? -2 : 2;
    m_editorText->SendScintilla(QsciScintillaBase::SCI_LINESCROLL, 0UL, static_cast<long>(lines));
    e->accept();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* e)
{
    // Enter in the page search box switches the highlight on.
    if (m_cmbSearch && watched == m_cmbSearch->lineEdit() && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            action(QStringLiteral("actToolbarSearch"))->setChecked(true);
            m_search->pageSearchToTop();
            return true;
        }
    }
    // Enter in the tree goes to the page of the selected item.
    if (watched == m_tree && e->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(e);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && !(key->modifiers() & ~Qt::KeypadModifier)) {
            m_pageTabs->setCurrentIndex(kTextTab);
            m_editorText->setFocus();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, e);
}

} // namespace sheaf::ui
