// The utility's four tool tabs: renumbering, splitting, clean-up and tag 2.
#include "ui/utility/utilitywindow.h"

#include "core/error.h"
#include "core/fs/fsutil.h"
#include "core/fs/paths.h"
#include "core/project/project.h"
#include "core/project/projectfile.h"
#include "core/project/projectlock.h"
#include "core/project/projectrecords.h"
#include "core/settings/settingspath.h"
#include "core/text/collate.h"
#include "core/text/sjis.h"
#include "core/text/text.h"
#include "core/utility/itemlisting.h"
#include "core/utility/maintenance.h"
#include "ui/common/busycursor.h"
#include "ui/common/diskchange.h"
#include "ui/common/errorreport.h"
#include "ui/common/interaction.h"
#include "ui/common/progressbar.h"
#include "ui/common/qtext.h"
#include "ui/common/statuspanels.h"
#include "ui/common/windowposition.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace sheaf::ui {

namespace {

// What a tool did, in the status bar until the next tool or tab: the tools
// change files without a message box, and a click that shows nothing leaves
// the writer guessing whether anything happened.
void showDone(QStatusBar* bar, const QString& text)
{
    bar->showMessage(text);
}

} // namespace

QWidget* UtilityWindow::buildSerialTab()
{
    auto* page = new QWidget(this);
    auto* layout = new QGridLayout(page);
    layout->addWidget(new QLabel(u8("SHF3 ファイル（[SHF3 ファイル] タブで選択済み）"), page), 0, 0, 1, 2);
    layout->addWidget(edit(page, "edtSerialFileName"), 1, 0, 1, 2);
    layout->addWidget(new QLabel(u8("現在の状況"), page), 2, 0, 1, 2);
    const std::pair<const char*, const char*> state[] = { { "含まれるファイル数", "edtSerialFileNum" },
        { "現在のシリアル番号", "edtSerialNum" }, { "シリアルの最小値・最大値", "edtMaxSerial" } };
    int row = 3;
    for (const auto& [label, name] : state) {
        layout->addWidget(new QLabel(u8(label), page), row, 0);
        QLineEdit* e = edit(page, name);
        // The file count stays editable while the other two figures are read-only, because
        // renumbering validates it and uses it as the progress range.
        e->setReadOnly(name != std::string("edtSerialFileNum"));
        layout->addWidget(e, row++, 1);
    }
    layout->addWidget(new QLabel(u8("条件の設定"), page), row++, 0, 1, 2);
    layout->addWidget(new QLabel(u8("ファイル名のプリフィックス"), page), row, 0);
    layout->addWidget(edit(page, "edtPrefix"), row++, 1);
    layout->addWidget(new QLabel(u8("シリアルの開始番号 (1 ～ 9999,999)"), page), row, 0);
    QLineEdit* start = edit(page, "edtStartSerial");
    start->setText(QStringLiteral("1"));
    layout->addWidget(start, row++, 1);
    auto* run = button(page, "btnSerialDo", "ファイル名の調整を実行");
    // Stays disabled until pageChanged finds a valid project for this tab.
    run->setEnabled(false);
    layout->addWidget(run, row++, 1);
    layout->setRowStretch(row, 1);
    connect(run, &QPushButton::clicked, this, &UtilityWindow::btnSerialDoClick);
    return page;
}

// Splitting needs no project, so its run button starts enabled and pageChanged leaves this tab
// alone.
QWidget* UtilityWindow::buildSplitTab()
{
    auto* page = new QWidget(this);
    auto* layout = new QGridLayout(page);
    layout->addWidget(new QLabel(u8("操作対象のテキストファイル"), page), 0, 0, 1, 2);
    QLineEdit* file = edit(page, "edtSplitFileName");
    layout->addWidget(file, 1, 0);
    auto* browse = button(page, "btnSplitFile", "...");
    browse->setToolTip(u8("ファイル選択ダイアログを表示する"));
    layout->addWidget(browse, 1, 1);
    layout->addWidget(new QLabel(u8("分割のキーワード"), page), 2, 0, 1, 2);
    QLineEdit* keyword = edit(page, "edtSplitKeyword");
    keyword->setText(QStringLiteral("@@"));
    layout->addWidget(keyword, 3, 0);
    layout->addWidget(new QLabel(u8("ファイル名のプリフィックス"), page), 4, 0, 1, 2);
    layout->addWidget(edit(page, "edtSplitPrefix"), 5, 0);
    auto* note = new QLabel(
        u8("プリフィックスは 4 文字以内の英数字を指定してください。プリフィックスに続いて、1 からの追番でファイル名をつけます。"
           "たとえば、プリフィックスとして、VA を指定した場合は、VA000001.txt となります。なお、プリフィックスとして、P は使えません。"),
        page);
    note->setObjectName(QStringLiteral("Label17"));
    note->setWordWrap(true);
    layout->addWidget(note, 6, 0, 1, 2);
    auto* run = button(page, "btnSplitDo", "ファイルの分割を実行");
    layout->addWidget(run, 7, 0);
    layout->setRowStretch(8, 1);
    connect(browse, &QPushButton::clicked, this, [this, file] {
        const QString chosen = interaction().openFile(
            this, QString(), QString(), QStringLiteral("*.txt"), u8("テキストファイル|*.txt|すべてのファイル|*.*"));
        if (!chosen.isEmpty())
            file->setText(chosen);
    });
    connect(run, &QPushButton::clicked, this, &UtilityWindow::btnSplitDoClick);
    return page;
}

QWidget* UtilityWindow::buildDeleteTab()
{
    auto* page = new QWidget(this);
    auto* layout = new QGridLayout(page);
    layout->addWidget(new QLabel(u8("チェック対象のフォルダ"), page), 0, 0, 1, 2);
    QLineEdit* folder = edit(page, "edtDelFolderName");
    layout->addWidget(folder, 1, 0);
    auto* browse = button(page, "btnDelFolder", "...");
    browse->setToolTip(u8("フォルダ選択ダイアログを表示する"));
    layout->addWidget(browse, 1, 1);
    layout->addWidget(new QLabel(u8("SHF3 ファイル（[SHF3 ファイル] タブで選択済み）"), page), 2, 0, 1, 2);
    layout->addWidget(edit(page, "edtDelFileName"), 3, 0, 1, 2);
    auto* run = button(page, "btnDelDo", "不要ファイルの削除を実行");
    run->setEnabled(false);
    layout->addWidget(run, 4, 0);
    layout->setRowStretch(5, 1);
    connect(browse, &QPushButton::clicked, this, [this, folder] {
        // The folder dialog opens at the root of the file system.
        const QString chosen = interaction().chooseFolder(this, u8("チェック対象のフォルダ"), QDir::rootPath());
        if (!chosen.isEmpty())
            folder->setText(chosen);
    });
    connect(run, &QPushButton::clicked, this, &UtilityWindow::btnDelDoClick);
    return page;
}

// The first file is the project being changed, copied in from the project tab by pageChanged; the
// second is the reference, chosen here.
QWidget* UtilityWindow::buildTag2Tab()
{
    auto* page = new QWidget(this);
    auto* layout = new QGridLayout(page);
    layout->addWidget(
        new QLabel(u8("タグ２を変更する側の SHF3 ファイル（[SHF3 ファイル] タブで指定済み）"), page), 0, 0, 1, 2);
    layout->addWidget(edit(page, "edtTag2FileName1"), 1, 0, 1, 2);
    layout->addWidget(new QLabel(u8("チェックの基準とする SHF3 ファイル"), page), 2, 0, 1, 2);
    QLineEdit* second = edit(page, "edtTag2FileName2");
    layout->addWidget(second, 3, 0);
    auto* browse = button(page, "btnTag2File2", "...");
    browse->setToolTip(u8("ファイル選択ダイアログを表示する"));
    layout->addWidget(browse, 3, 1);
    auto* run = button(page, "btnTag2Do", "タグ２の調整を実行");
    run->setEnabled(false);
    layout->addWidget(run, 4, 0);
    layout->setRowStretch(5, 1);
    connect(browse, &QPushButton::clicked, this, [this, second] {
        const QString chosen = interaction().openFile(
            this, QString(), QString(), QStringLiteral("*.shf3"), u8("SHF3 ファイル|*.shf3|すべてのファイル|*.*"));
        if (!chosen.isEmpty())
            second->setText(chosen);
    });
    connect(run, &QPushButton::clicked, this, &UtilityWindow::btnTag2DoClick);
    return page;
}

void UtilityWindow::btnSerialDoClick()
{
    statusBar()->clearMessage();
    const std::string prefix = sj(field("edtPrefix")->text());
    // The input is validated before any lock is taken, so a refused input never touches the
    // project.
    if (const auto refused = utility::checkRenumberInput(
            sj(field("edtSerialFileNum")->text()), sj(field("edtStartSerial")->text()), prefix)) {
        refuse(*refused);
        return;
    }
    try {
        const std::string path = corePath(field("edtSerialFileName")->text());
        project::ProjectLock lock;
        // The lock is taken before the disk check, so the file cannot change between that check
        // and the renumbering.
        if (!mayChange(path, lock) || !stillAsRead(path))
            return;
        {
            BusyCursor busy;
            StatusProgress progress(statusBar(), 1);
            // The progress range is the file count from the field, which checkRenumberInput has
            // just accepted.
            progress.startProgress(0, field("edtSerialFileNum")->text().toInt(), 1);
            const auto r = utility::renumber(
                path, prefix, field("edtStartSerial")->text().toInt(), [&progress] { progress.stepProgress(); });
            progress.finishProgress();
            showDone(statusBar(),
                u8("ファイル名を調整しました: %1 個のページファイルの名前を変えました").arg(r.renamed.size()));
        }
        // What the project holds now (a legacy project has become ".shf3").
        if (QFileInfo(field("edtSerialFileName")->text()).isFile())
            showState();
        else
            m_identity = {};
    } catch (const std::exception& e) {
        reportError(this, e);
    }
}

void UtilityWindow::btnSplitDoClick()
{
    statusBar()->clearMessage();
    try {
        // No lock is taken: this tool reads a text file and writes new files from it.
        const std::string file = corePath(field("edtSplitFileName")->text());
        const std::string keyword = sj(field("edtSplitKeyword")->text());
        const std::string prefix = sj(field("edtSplitPrefix")->text());
        if (const auto refused = utility::checkSplitInput(file, keyword, prefix)) {
            refuse(*refused);
            return;
        }
        BusyCursor busy;
        const auto pieces = utility::splitFile(file, keyword, prefix);
        showDone(statusBar(),
            u8("%1 個のファイルに分割しました: %2")
                .arg(pieces.size())
                .arg(nativePath(pieces.empty() ? std::string() : pieces.front())));
    } catch (const std::exception& e) {
        // Pieces written before the failure stay; the failure is never silent.
        reportError(this, e);
    }
}

void UtilityWindow::btnDelDoClick()
{
    statusBar()->clearMessage();
    try {
        const std::string project = corePath(field("edtDelFileName")->text());
        project::ProjectLock lock;
        // Only the lock is taken here; this tool does not call stillAsRead.
        if (!mayChange(project, lock))
            return;
        BusyCursor busy;
        const auto r = utility::moveUnneededFiles(project, corePath(field("edtDelFolderName")->text()));
        showDone(statusBar(), u8("不要なファイルを %1 個、Backup フォルダに移しました").arg(r.moved.size()));
        // kept lists files that were not moved because the backup folder already holds a file of
        // the same name; they are named in a single warning.
        if (!r.kept.empty()) {
            QString report
                = u8("バックアップフォルダに同じ名前のファイルがあるため、次のファイルは移動しませんでした:");
            for (const auto& path : r.kept)
                report += QStringLiteral("\n    ") + qs(path);
            showWarning(this, report);
        }
    } catch (const utility::InputRefused& e) {
        refuse(e.error);
    } catch (const std::exception& e) {
        reportError(this, e);
    }
}

void UtilityWindow::btnTag2DoClick()
{
    statusBar()->clearMessage();
    try {
        const std::string first = corePath(field("edtTag2FileName1")->text());
        project::ProjectLock lock;
        if (!mayChange(first, lock) || !stillAsRead(first))
            return;
        BusyCursor busy;
        const std::size_t tagged = utility::adjustTag2(first, corePath(field("edtTag2FileName2")->text()));
        showDone(statusBar(), u8("タグ２をオンにした項目: %1").arg(tagged));
        // When this window had read the same project, its recorded identity is updated, so
        // stillAsRead does not later report this window's own write as an outside change.
        if (m_identity.path() == first)
            m_identity = project::FileIdentity::current(first);
    } catch (const utility::InputRefused& e) {
        refuse(e.error);
    } catch (const std::exception& e) {
        reportError(this, e);
    }
}

// Maps the field named in a refusal to its line edit; None gives null, and refuse then shows the
// message without moving the focus.
QLineEdit* UtilityWindow::inputField(utility::InputField f) const
{
    using utility::InputField;
    switch (f) {
    case InputField::FileCount:
        return field("edtSerialFileNum");
    case InputField::StartSerial:
        return field("edtStartSerial");
    case InputField::Prefix:
        return field("edtPrefix");
    case InputField::SplitFile:
        return field("edtSplitFileName");
    case InputField::SplitKeyword:
        return field("edtSplitKeyword");
    case InputField::SplitPrefix:
        return field("edtSplitPrefix");
    case InputField::CleanFolder:
        return field("edtDelFolderName");
    case InputField::None:
        break;
    }
    return nullptr;
}

void UtilityWindow::refuse(const utility::InputError& refused)
{
    // The refusal's severity picks the kind of message box.
    showMessage(this, refused.severity, qs(refused.message));
    if (QLineEdit* e = inputField(refused.field))
        e->setFocus();
}

} // namespace sheaf::ui
