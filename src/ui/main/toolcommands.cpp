// Commands on the whole project; see toolcommands.h.
#include "ui/main/toolcommands.h"
#include "ui/common/errorreport.h"
#include "ui/main/mainstatusbar.h"
#include "ui/main/mainwindow.h"

#include "core/fs/fsutil.h"
#include "core/fs/paths.h"
#include "core/reports/outputs.h"
#include "core/settings/settingspath.h"
#include "core/text/sjis.h"
#include "ui/common/busycursor.h"
#include "ui/common/interaction.h"
#include "ui/common/pageeditor.h"
#include "ui/common/progressbar.h"
#include "ui/common/qtext.h"
#include "ui/common/texteditorcommand.h"
#include "ui/main/externaleditor.h"
#include "ui/main/publishcommands.h"
#include "ui/search/searchdialog.h"
#include "ui/tools/editorwaitdialog.h"
#include "ui/tools/filesizereport.h"
#include "ui/tools/tooldialog.h"

#include <QAction>
#include <QStatusBar>

namespace sheaf::ui {

ToolCommands::ToolCommands(MainWindow& window)
    : QObject(&window)
    , m_window(window)
    , m_external(new ExternalEditor(&window))
{
    const auto run = [this](const char* name, const std::function<void()>& handler) {
        connect(m_window.action(QString::fromLatin1(name)), &QAction::triggered, this, handler);
    };
    run("actFileHtml", [this] { actFileHtmlExecute(); });
    run("actFileWeb", [this] { actFileWebExecute(); });
    run("actFileOutputTitle", [this] { writeOutput(0); });
    run("actFileOutputAll", [this] { writeOutput(1); });
    run("actFileOutputPageList", [this] { writeOutput(2); });
    run("actFileSize", [this] { actFileSizeExecute(); });
    run("actToolPerl", [this] { actToolPerlExecute(); });
    run("actToolTextEditor", [this] { actToolTextEditorExecute(); });
    connect(m_external, &ExternalEditor::finished, this, &ToolCommands::externalEditorFinished);
}

void ToolCommands::actFileHtmlExecute()
{
    if (!m_window.requireProject())
        return;
    const QString summary = convertAllPages(
        &m_window, m_window.statusBar(), m_window.session().project(), [this] { m_window.actFileSaveAllExecute(); });
    if (!summary.isEmpty())
        m_window.status().showNote(summary);
}

void ToolCommands::actFileWebExecute()
{
    if (m_window.requireProject())
        makeWebHelp(&m_window, m_window.session().paths().projectPath, [this] { m_window.actFileSaveAllExecute(); });
}

void ToolCommands::actFileSizeExecute()
{
    if (!m_window.requireProject())
        return;
    std::vector<std::string> lines;
    {
        BusyCursor busy;
        StatusProgress progress(m_window.statusBar(), 1);
        progress.startProgress(0, static_cast<int>(m_window.session().project().outline.children(nullptr).size()), 1);
        lines = reports::sizeReport(m_window.session().project().outline);
    }
    FileSizeReport report(&m_window, m_window.session().project().paths.projectPath, m_window.iniPath(), lines);
    interaction().execDialog(report);
}

void ToolCommands::writeOutput(int kind)
{
    if (!m_window.requireProject())
        return;
    BusyCursor busy;
    try {
        // The page on screen is part of the output. It is written as leaving
        // the item writes it: the outputs change no item, so the page-save
        // command, which empties keyword 1, is not used.
        if (!m_window.writePage(
                project::PageDocument::SaveKind::Leaving, u8("ページデータをファイルに保存を失敗しました")))
            return;
        m_window.takeTitle();
        const std::string path = reports::writeOutput(m_window.session().project().paths.projectPath,
            m_window.session().project().outline, static_cast<reports::Output>(kind));
        m_window.status().showNote(u8("出力しました: ") + nativePath(path));
    } catch (const std::exception& e) {
        reportError(&m_window, e);
    }
}

void ToolCommands::actToolPerlExecute()
{
    if (!m_window.requireProject())
        return;
    project::OutlineNode* node = m_window.selectedNode();
    if (!node)
        return;
    {
        BusyCursor busy;
        m_window.actFileSaveAllExecute();
    }
    ToolDialog::Setup setup;
    setup.help = &m_window.helpObject();
    setup.iniPath = m_window.iniPath();
    // The program's folder is not writable once installed: the response file
    // lives beside the settings.
    setup.responsePath = fs::fromNative(settings::settingsFolder() + "/Response.txt");
    setup.outline = &m_window.session().project().outline;
    setup.selected = m_window.session().project().outline.indexOf(node);
    ToolDialog dialog(&m_window, setup);
    if (interaction().execDialog(dialog) == mrCancel)
        return;
    m_window.reloadPage();
}

void ToolCommands::actToolTextEditorExecute()
{
    project::OutlineNode* node = m_window.selectedNode();
    if (!node)
        return;
    if (m_external->running()) {
        showWarning(&m_window,
            u8("テキストエディタ「%1」でページを編集しています。そのエディタを終了してから起動してください。")
                .arg(m_external->name()));
        return;
    }
    try {
        project::FILEDATA& item = *node->data;
        const EditorCommand editor = textEditorCommand(nativePath(item.sFileName));
        if (editor.command.isEmpty()) {
            if (editor.terminal)
                showWarning(&m_window,
                    u8("テキストエディタ「%1」は端末の中で動くプログラムですが、端末エミュレータ"
                       "（環境変数 TERMINAL または x-terminal-emulator）が見つかりません。")
                        .arg(editor.name));
            else
                showWarning(&m_window, u8(".txt に関連付けられた実行プログラムはありません"));
            return;
        }
        // What is on screen goes to the file first: the editor opens it. It is
        // written as leaving the item writes it, the item's keywords untouched.
        if (!m_window.writePage(
                project::PageDocument::SaveKind::Leaving, u8("ページデータをファイルに保存を失敗しました")))
            return;
        m_window.takeTitle();
        if (!m_external->start(editor.command, editor.name, item.sFileName)) {
            showError(&m_window, u8("テキストエディタを起動できませんでした"));
            return;
        }
        // Until the editor ends the page is its own: shown read-only here and
        // never written from this window, then read again. An editor that
        // hands the file to one already running ends at once: what it saves
        // later is guarded by the page's identity on disk.
        m_window.page().setHeldOutside(true);
        m_window.textEditor()->setReadOnly(true);
        EditorWaitDialog wait(&m_window, m_external->process(), editor.name, nativePath(item.sFileName));
        if (interaction().execDialog(wait) != QDialog::Accepted && m_external->running())
            showEditorNote();
    } catch (const std::exception& e) {
        reportError(&m_window, e, QStringLiteral("actToolTextEditorExecute() error:"));
    }
}

void ToolCommands::showEditorNote()
{
    m_window.status().showNote(
        u8("テキストエディタ「%1」で編集中（終了すると読み込み直します）").arg(m_external->name()));
}

void ToolCommands::externalEditorFinished(const std::string& page)
{
    if (!m_window.page().item() || m_window.page().path() != page)
        return; // the page is read from its file when its item is entered
    m_window.page().setHeldOutside(false);
    m_window.reloadPage();
    m_window.status().clearNote();
    m_window.showItemPath(page, m_window.page().item()->nSerial);
}

} // namespace sheaf::ui
