// The script tool runner and the external text editor.
#include "main/sheafwindow.h"

#include "common/busycursor.h"
#include "common/fsutil.h"
#include "common/interaction.h"
#include "common/qtext.h"
#include "common/settingspath.h"
#include "common/texteditorcommand.h"
#include "common/sjis.h"
#include "common/pageeditor.h"
#include "search/searchdialog.h"
#include "tools/editorwait.h"
#include "tools/tooldialog.h"

#include <QCoreApplication>
#include <QProcess>

namespace sheaf::ui {

void TfrmSheaf::actToolPerlExecute()
{
    if (!CheckProject())
        return;
    OutlineNode* node = selectedNode();
    if (!node)
        return;
    {
        BusyCursor busy;
        actFileSaveAllExecute();
    }
    TfrmTool::Setup setup;
    setup.help = &m_help;
    setup.iniPath = m_iniPath;
    // The program's folder is not writable once installed: the response file
    // lives beside the settings.
    setup.responsePath = fs::fromNative(settingsFolder() + "/Response.txt");
    setup.outline = &m_project.outline;
    setup.selected = m_project.outline.indexOf(node);
    TfrmTool dialog(this, setup);
    if (interaction().execDialog(dialog) == mrCancel)
        return;
    try {
        ReloadPage();
    } catch (const std::exception& e) {
        showError(this, qs(e.what()));
    }
}

void TfrmSheaf::actToolTextEditorExecute()
{
    OutlineNode* node = selectedNode();
    if (!node)
        return;
    if (m_editorProcess) {
        showWarning(this, u8("テキストエディタ「%1」でページを編集しています。そのエディタを終了してから起動してください。")
                              .arg(m_editorName));
        return;
    }
    try {
        FILEDATA& item = *node->data;
        const EditorCommand editor = textEditorCommand(nativePath(item.sFileName));
        if (editor.command.isEmpty()) {
            if (editor.terminal)
                showWarning(this, u8("テキストエディタ「%1」は端末の中で動くプログラムですが、端末エミュレータ"
                                     "（環境変数 TERMINAL または x-terminal-emulator）が見つかりません。")
                                      .arg(editor.name));
            else
                showWarning(this, u8(".txt に関連付けられた実行プログラムはありません"));
            return;
        }
        // What is on screen goes to the file first: the editor opens it. It is
        // written as leaving the item writes it, the item's keywords untouched.
        QString error;
        if (!SavePage(m_project.outline.indexOf(node), &error)) {
            showError(this, u8("ページデータをファイルに保存を失敗しました") + QLatin1Char('\n') + error);
            return;
        }
        SetTreeNodeCaption(node);
        auto* process = new QProcess(this);
        process->setProgram(editor.command.front());
        process->setArguments(editor.command.mid(1));
        process->start();
        if (!process->waitForStarted(-1)) {
            delete process;
            showError(this, u8("テキストエディタを起動できませんでした"));
            return;
        }
        // Until the editor ends the page is its own: shown read-only here and
        // never written from this window, then read again.
        m_editorProcess = process;
        m_editorPage = item.sFileName;
        m_editorName = editor.name;
        m_editorText->setReadOnly(true);
        connect(process, &QProcess::finished, this, &TfrmSheaf::externalEditorFinished);
        TfrmEditorWait wait(this, process, editor.name, nativePath(item.sFileName));
        if (interaction().execDialog(wait) != QDialog::Accepted && m_editorProcess)
            showEditorNote();
    } catch (const std::exception& e) {
        showError(this, QStringLiteral("actToolTextEditorExecute() error:") + qs(e.what()));
    }
}

void TfrmSheaf::showEditorNote()
{
    showPanelNote(u8("テキストエディタ「%1」で編集中（終了すると読み込み直します）").arg(m_editorName));
}

void TfrmSheaf::externalEditorFinished()
{
    const std::string page = m_editorPage;
    m_editorPage.clear();
    if (m_editorProcess)
        m_editorProcess->deleteLater();
    m_editorProcess = nullptr;
    OutlineNode* node = selectedNode();
    if (!node || node->data->sFileName != page)
        return; // the page is read from its file when its item is entered
    try {
        LoadPage(page);
        m_panelNote.clear();
        ShowPagePath(page, node->data->nSerial);
    } catch (const std::exception& e) {
        showError(this, QStringLiteral("actToolTextEditorExecute() error:") + qs(e.what()));
    }
}

} // namespace sheaf::ui
