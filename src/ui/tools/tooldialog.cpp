/*
 * Dialog with three tabs: run a registered script over pages, register scripts, and choose the
 * interpreter that runs them. The constructor reads the tool settings from the ini file into
 * m_settings. The registration buttons then edit m_settings in memory, and both lists mirror it
 * through fillList. done writes the scripts and the interpreter path back whichever way the dialog
 * closes. Running writes a response file for the chosen range of the outline, runs the interpreter
 * with the script and that file, reports any failure, and closes with mrOk.
 */
#include "ui/tools/tooldialog.h"

#include "core/fs/fsutil.h"
#include "core/fs/paths.h"
#include "core/search/searchpages.h"
#include "core/settings/inifile.h"
#include "core/text/sjis.h"
#include "ui/common/busycursor.h"
#include "ui/common/errorreport.h"
#include "ui/common/htmlhelp.h"
#include "ui/common/interaction.h"
#include "ui/common/qtext.h"
#include "ui/common/windowposition.h"
#include "ui/search/searchdialog.h"
#include "ui/tools/scriptrun.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace sheaf::ui {

ToolDialog::ToolDialog(QWidget* parent, Setup setup)
    : QDialog(parent)
    , m_setup(std::move(setup))
{
    setObjectName(QStringLiteral("frmTool"));
    setWindowTitle(u8("外部ツールの登録と実行"));
    auto* layout = new QVBoxLayout(this);
    m_pages = new QTabWidget(this);
    layout->addWidget(m_pages, 1);

    auto* runPage = new QWidget(m_pages);
    auto* runLayout = new QVBoxLayout(runPage);
    m_list = new QListWidget(runPage);
    m_list->setObjectName(QStringLiteral("lstList"));
    runLayout->addWidget(m_list, 1);
    auto* rangeBox = new QGroupBox(u8("実行対象の範囲(&R)"), runPage);
    auto* rangeLayout = new QHBoxLayout(rangeBox);
    // btnDoClick casts the checked index to search::Range, so this order must match that enum's
    // values.
    const char* captions[] = { "作業中のページ", "選択ノード以下のページ", "すべてのページ" };
    for (int i = 0; i < 3; ++i) {
        m_range[i] = new QRadioButton(u8(captions[i]), rangeBox);
        m_range[i]->setObjectName(QStringLiteral("rgRange%1").arg(i));
        rangeLayout->addWidget(m_range[i]);
    }
    // Current page is the default. The subtree choice may be disabled further down in the
    // constructor.
    m_range[0]->setChecked(true);
    runLayout->addWidget(rangeBox);
    auto* run = new QPushButton(u8("実行(&D)"), runPage);
    run->setObjectName(QStringLiteral("btnDo"));
    runLayout->addWidget(run);
    runLayout->addWidget(new QLabel(u8("実行せずに終了する場合は「キャンセル」してください。"), runPage));
    m_pages->addTab(runPage, u8("実行"));

    auto* regPage = new QWidget(m_pages);
    auto* regLayout = new QGridLayout(regPage);
    m_reg = new QListWidget(regPage);
    m_reg->setObjectName(QStringLiteral("lstReg"));
    regLayout->addWidget(m_reg, 0, 0, 1, 3);
    regLayout->addWidget(new QLabel(u8("スクリプトファイル名"), regPage), 1, 0);
    m_script = new QLineEdit(regPage);
    m_script->setObjectName(QStringLiteral("edtArg"));
    // Read-only, so a script path can only come from the browse button.
    m_script->setReadOnly(true);
    regLayout->addWidget(m_script, 1, 1);
    auto* browseScript = new QPushButton(QStringLiteral("..."), regPage);
    browseScript->setObjectName(QStringLiteral("btnFileArg"));
    regLayout->addWidget(browseScript, 1, 2);
    regLayout->addWidget(new QLabel(u8("コメント"), regPage), 2, 0);
    m_comment = new QLineEdit(regPage);
    m_comment->setObjectName(QStringLiteral("edtComment"));
    regLayout->addWidget(m_comment, 2, 1, 1, 2);
    auto* regButtons = new QHBoxLayout;
    auto* add = new QPushButton(u8("追加(&A)"), regPage);
    add->setObjectName(QStringLiteral("btnAdd"));
    auto* modify = new QPushButton(u8("変更(&M)"), regPage);
    modify->setObjectName(QStringLiteral("edtModify"));
    auto* remove = new QPushButton(u8("削除(&L)"), regPage);
    remove->setObjectName(QStringLiteral("btnDelete"));
    regButtons->addWidget(add);
    regButtons->addWidget(modify);
    regButtons->addWidget(remove);
    regLayout->addLayout(regButtons, 3, 0, 1, 3);
    regLayout->addWidget(new QLabel(u8("コメントは、「実行」画面の説明文となります。"), regPage), 4, 0, 1, 3);
    m_pages->addTab(regPage, u8("スクリプトの登録"));

    auto* toolPage = new QWidget(m_pages);
    auto* toolLayout = new QGridLayout(toolPage);
    toolLayout->addWidget(new QLabel(u8("外部ツールのファイル名"), toolPage), 0, 0, 1, 2);
    m_tool = new QLineEdit(toolPage);
    m_tool->setObjectName(QStringLiteral("edtToolName"));
    // Read-only, so the interpreter path can only come from the browse button or the saved
    // settings.
    m_tool->setReadOnly(true);
    toolLayout->addWidget(m_tool, 1, 0);
    auto* browseTool = new QPushButton(QStringLiteral("..."), toolPage);
    browseTool->setObjectName(QStringLiteral("btnFileTool"));
    toolLayout->addWidget(browseTool, 1, 1);
    auto* toolNote = new QLabel(u8("Jperl または Ruby の実行プログラム（.exe ファイル）を指定してください。"
                                   "それ以外のツールを使う場合はヘルプの注意書きを参照してください。"),
        toolPage);
    toolNote->setWordWrap(true);
    toolLayout->addWidget(toolNote, 2, 0, 1, 2);
    toolLayout->setRowStretch(3, 1);
    m_pages->addTab(toolPage, u8("ツールの登録"));

    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(u8("キャンセル(&C)"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    auto* helpButton = new QPushButton(u8("ヘルプ(&H)"), this);
    helpButton->setObjectName(QStringLiteral("btnHelp"));
    buttons->addWidget(new QLabel(u8("登録後、キャンセルしても登録処理は実行します。"), this), 1);
    buttons->addWidget(cancel);
    buttons->addWidget(helpButton);
    layout->addLayout(buttons);

    connect(run, &QPushButton::clicked, this, &ToolDialog::btnDoClick);
    connect(add, &QPushButton::clicked, this, &ToolDialog::btnAddClick);
    connect(modify, &QPushButton::clicked, this, &ToolDialog::btnModifyClick);
    connect(remove, &QPushButton::clicked, this, &ToolDialog::btnDeleteClick);
    // Cancel still goes through done, so the registrations and tool path are saved even when
    // nothing runs, as the label beside it says.
    connect(cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(helpButton, &QPushButton::clicked, this,
        [this] { m_setup.help->openTopic(this, QStringLiteral("html/d0000031.htm")); });
    // Rows of m_reg are indexes into m_settings.scripts, because fillList lists the vector right
    // after sorting it. The bounds check skips the -1 sent while a list is cleared.
    connect(m_reg, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row < 0 || row >= static_cast<int>(m_settings.scripts.size()))
            return;
        m_script->setText(qs(m_settings.scripts[static_cast<std::size_t>(row)].Path));
        m_comment->setText(qs(m_settings.scripts[static_cast<std::size_t>(row)].Comment));
    });
    // Files without an extension are offered too: interpreters and scripts often have none.
    connect(browseScript, &QPushButton::clicked, this, [this] {
        const QString chosen = interaction().openFile(
            this, QString(), QString(), QString(), u8("pl ファイル|*.pl|rb ファイル|*.rb|すべてのファイル|*"));
        if (!chosen.isEmpty()) {
            m_script->setText(chosen);
            // A newly chosen script clears the comment, so the previous entry's comment is not
            // carried into an add.
            m_comment->clear();
        }
    });
    connect(browseTool, &QPushButton::clicked, this, [this] {
        const QString chosen = interaction().openFile(
            this, QString(), QString(), QStringLiteral("perl"), kExecutableFilter + u8("|すべてのファイル|*"));
        if (!chosen.isEmpty())
            m_tool->setText(chosen);
    });
    // Refills the list of the tab being shown. Edits made on the registration tab then appear on
    // the run tab, and the re-sort keeps rows matching vector indexes.
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int index) { fillList(index == 0 ? m_list : m_reg); });

    WindowPosition(m_setup.iniPath).readFormPosition(this, "FormPosition", "ToolForm", 100, 100, 520, 350);
    // Reading happens after the widgets exist. On failure the error is shown with the
    // ReadFromIniFile: prefix, and m_settings is not assigned.
    reportingErrors(
        this, [&] { m_settings = tools::readToolSettings(settings::IniFile(m_setup.iniPath)); },
        QStringLiteral("ReadFromIniFile:"));
    m_tool->setText(qs(m_settings.exePath));
    // The subtree range needs a node with children. A missing node or a leaf disables that button,
    // so it cannot be checked when btnDoClick reads the range.
    const project::OutlineNode* node = m_setup.outline->nodeAt(m_setup.selected);
    if (!node || m_setup.outline->children(node).empty())
        m_range[1]->setEnabled(false);
    fillList(m_list);
    fillList(m_reg);
}

ToolDialog::~ToolDialog() = default;

void ToolDialog::fillList(QListWidget* list)
{
    // Sorting on every fill is what keeps list rows and vector indexes equal after adds and
    // changes. It reorders m_settings.scripts itself, not a copy.
    tools::sortByName(m_settings.scripts);
    list->clear();
    for (const auto& s : m_settings.scripts)
        list->addItem(qs(s.Name) + QLatin1Char('\t') + qs(s.Comment));
    if (list->count() > 0)
        list->setCurrentRow(0);
}

// Returns true after warning and focusing the comment field. True means the caller must stop
// before storing anything.
bool ToolDialog::commentHasQuote()
{
    if (!m_comment->text().contains(QLatin1Char('"')))
        return false;
    showWarning(this, u8("コメント内に引用符 \" \" を挿入することはできません"));
    m_comment->setFocus();
    return true;
}

void ToolDialog::btnAddClick()
{
    if (commentHasQuote())
        return;
    const std::string path = sj(m_script->text());
    // The stored name is the file-name part of the path. Duplicates are not checked, so adding the
    // same path twice gives two entries.
    m_settings.scripts.push_back({ fs::fileNamePart(path), path, sj(m_comment->text()) });
    fillList(m_reg);
}

void ToolDialog::btnModifyClick()
{
    const int row = m_reg->currentRow();
    // Row -1 means nothing is selected. Any other row indexes the vector directly, because the
    // last fill sorted it.
    if (row < 0 || commentHasQuote())
        return;
    const std::string path = sj(m_script->text());
    m_settings.scripts[static_cast<std::size_t>(row)] = { fs::fileNamePart(path), path, sj(m_comment->text()) };
    fillList(m_reg);
}

void ToolDialog::btnDeleteClick()
{
    const int row = m_reg->currentRow();
    if (row < 0)
        return;
    // The row is a vector index, which holds because m_reg was filled from the sorted vector. The
    // refill that follows re-sorts and selects row 0.
    m_settings.scripts.erase(m_settings.scripts.begin() + row);
    fillList(m_reg);
}

void ToolDialog::btnDoClick()
{
    // m_list was filled from the same sorted vector, so its current row indexes m_settings.scripts
    // directly.
    const int row = m_list->currentRow();
    if (row < 0) {
        showWarning(this, u8("実行するスクリプトを指定してください"));
        m_list->setFocus();
        return;
    }
    // A copy of the chosen entry, taken before anything else can reorder the vector.
    const tools::APPSDATA script = m_settings.scripts[static_cast<std::size_t>(row)];
    const std::string interpreter = sj(m_tool->text());
    // A missing interpreter or script closes the dialog with mrOk after the warning. The response
    // file is not written in that case.
    if (!fs::isFile(interpreter)) {
        showWarning(this, qs(fs::fileNamePart(interpreter)) + u8(" がありません"));
        done(mrOk);
        return;
    }
    if (!fs::isFile(script.Path)) {
        showWarning(this, qs(script.Name) + u8(" がありません"));
        done(mrOk);
        return;
    }
    // busy lives until the function returns, spanning the file write and the blocking wait on the
    // script.
    BusyCursor busy;
    int range = 0;
    // The last checked button wins. Radio buttons sharing one box are exclusive, so range becomes
    // the index of the single checked button.
    for (int i = 0; i < 3; ++i)
        if (m_range[i]->isChecked())
            range = i;
    const auto bounds = search::rangeFor(*m_setup.outline, static_cast<search::Range>(range), m_setup.selected);
    reportingErrors(this, [&] {
        // An empty range still writes the file, with no text. A response left over from an earlier
        // run is therefore always replaced.
        fs::writeFileAtomic(m_setup.responsePath,
            bounds.empty ? std::string() : tools::responseFileText(*m_setup.outline, bounds.first, bounds.last),
            sjis::sj("レスポンスファイルを書き込めませんでした"));
        // An argument list: paths with blanks or quotes need no quoting. The
        // script's output goes to files beside the response file: a script
        // may print hundreds of megabytes.
        const std::string folder = fs::folderPart(m_setup.responsePath);
        const QString outputPath = nativePath(fs::joinPath(folder, "ToolOutput.txt"));
        const QString errorPath = nativePath(fs::joinPath(folder, "ToolError.txt"));
        // Blocks until the script ends. The interpreter gets the script path first and the
        // response file path second.
        const ScriptRunResult run = runScript(nativePath(interpreter),
            { nativePath(script.Path), nativePath(m_setup.responsePath) }, outputPath, errorPath);
        // A run that never started gets its own warning. Otherwise scriptRunReport returns text
        // only after a crash, a non-zero exit code or output on the error stream.
        if (!run.started)
            showWarning(this, u8("プロセスを起動できませんでした"));
        else if (const QString report = scriptRunReport(run, outputPath, errorPath); !report.isEmpty())
            showWarning(this, report);
    });
    // Closes with mrOk whether or not the run succeeded, after any warnings have been shown.
    done(mrOk);
}

void ToolDialog::done(int result)
{
    // The registrations are kept however the dialog closes.
    reportingErrors(
        this,
        [&] {
            WindowPosition(m_setup.iniPath).writeFormPosition(this, "FormPosition", "ToolForm");
            // The interpreter field is copied into m_settings only here, so it is saved in the
            // same write as the scripts. Errors are shown with the WriteToRegistry: prefix and do
            // not stop the dialog from closing.
            m_settings.exePath = sj(m_tool->text());
            tools::writeToolSettings(settings::IniFile(m_setup.iniPath), m_settings);
        },
        QStringLiteral("WriteToRegistry:"));
    QDialog::done(result);
}

} // namespace sheaf::ui
