/*
 * Builds the help-compile dialog and runs one build when the compile button is pressed. The
 * constructor lays out a compiler path field, a help file name field, three buttons and a
 * three-panel status bar. It then restores the window position and fills the fields from the
 * settings file and the project path. btnDoClick hands help::buildHelp a local Steps object that
 * reports into the status bar: progress while pages are checked, a link check once they pass, and
 * a bar for each pass. The result is then shown and the dialog accepted. done stores the position
 * however the dialog closes.
 */
#include "ui/helpmaker/helpcompiledialog.h"

#include "core/error.h"
#include "core/fs/fsutil.h"
#include "core/fs/paths.h"
#include "core/help/helpbuild.h"
#include "core/publish/linkcheck.h"
#include "core/settings/inifile.h"
#include "core/text/sjis.h"
#include "ui/common/busycursor.h"
#include "ui/common/buttonrow.h"
#include "ui/common/errorreport.h"
#include "ui/common/htmlhelp.h"
#include "ui/common/interaction.h"
#include "ui/common/progressbar.h"
#include "ui/common/qtext.h"
#include "ui/common/statuspanels.h"
#include "ui/common/windowposition.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>

namespace sheaf::ui {

HelpCompileDialog::HelpCompileDialog(QWidget* parent, ProgramHelp* help, std::string projectPath,
    std::string htmlFolder, std::string iniPath, const project::ItemList& items)
    : QDialog(parent)
    , m_help(help)
    , m_projectPath(std::move(projectPath))
    , m_htmlFolder(std::move(htmlFolder))
    , m_iniPath(std::move(iniPath))
    , m_items(items)
{
    setObjectName(QStringLiteral("frmHelpCompile"));
    setWindowTitle(u8("HTML 形式のヘルプファイルの作成"));
    auto* layout = new QGridLayout(this);
    auto* compilerLabel = new QLabel(this);
    compilerLabel->setObjectName(QStringLiteral("lblCompiler"));
    layout->addWidget(compilerLabel, 0, 0, 1, 2);
    m_compiler = new QLineEdit(this);
    m_compiler->setObjectName(QStringLiteral("edtCompiler"));
    // The label names the compiler that a run would start.
    const auto nameCompiler = [compilerLabel](const QString& path) {
        // The label follows every edit of the field, so the name always matches the path a run
        // would use.
        compilerLabel->setText(u8("ヘルプコンパイラ （") + qs(help::compilerName(sj(path))) + u8("）"));
    };
    connect(m_compiler, &QLineEdit::textChanged, this, nameCompiler);
    // The label is filled once for an empty field before any text is set. The setText below fires
    // textChanged again only when a stored path exists.
    nameCompiler(QString());
    layout->addWidget(m_compiler, 1, 0);
    auto* browse = new QPushButton(QStringLiteral("..."), this);
    browse->setObjectName(QStringLiteral("btnFile"));
    layout->addWidget(browse, 1, 1);
    layout->addWidget(new QLabel(u8("ヘルプファイルのファイル名 （拡張子を含まない）"), this), 2, 0, 1, 2);
    m_helpFileName = new QLineEdit(this);
    m_helpFileName->setObjectName(QStringLiteral("edtHelpFileName"));
    layout->addWidget(m_helpFileName, 3, 0, 1, 2);

    std::vector<QPushButton*> b;
    layout->addLayout(
        buttonRow(this,
            { { "btnDo", "コンパイルを実行(&D)" }, { "btnCancel", "キャンセル(&C)" }, { "btnHelp", "ヘルプ(&H)" } }, b),
        4, 0, 1, 2);
    QPushButton* run = b[0];
    QPushButton* cancel = b[1];
    QPushButton* helpButton = b[2];

    m_status = new QStatusBar(this);
    m_status->setObjectName(QStringLiteral("StatusBar1"));
    m_status->setSizeGripEnabled(false);
    // Panel 0 stretches and carries the status text. Panels 1 and 2 are held at 150 pixels.
    for (int i = 0; i < 3; ++i) {
        m_panels[i] = new StatusPanel(m_status, false);
        m_status->addWidget(m_panels[i], i == 0 ? 1 : 0);
        if (i > 0)
            m_panels[i]->setFixedWidth(150);
    }
    layout->addWidget(m_status, 5, 0, 1, 2);

    connect(run, &QPushButton::clicked, this, &HelpCompileDialog::btnDoClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(browse, &QPushButton::clicked, this, &HelpCompileDialog::btnFileClick);
    connect(helpButton, &QPushButton::clicked, this,
        [this] { m_help->openTopic(this, QStringLiteral("html/P0000157.htm")); });

    WindowPosition(m_iniPath).readFormPosition(this, "FormPosition", "HelpCompileForm", 100, 100, 540, 180);
    // The compiler stored by the browse button; with none the built-in
    // compiler writes the file.
    m_compiler->setPlaceholderText(u8("空欄のときは組み込みのコンパイラを使います"));
    // An empty stored path leaves the field blank, which btnDoClick passes on as an empty compiler
    // string.
    m_compiler->setText(nativePath(settings::IniFile(m_iniPath).readString("Tool", "HHC Path", "")));
    m_helpFileName->setText(qs(fs::fileBaseName(m_projectPath)));
}

void HelpCompileDialog::done(int result)
{
    // Called from done rather than a destructor, so the geometry is read while the dialog is still
    // shown, whether it closes by accept, reject or the window's close button.
    storeFormPosition(this, m_iniPath, "FormPosition", "HelpCompileForm");
    QDialog::done(result);
}

namespace {

// The link check's findings as lines under the result message; a long list
// is cut, the command `sheaf check --links` gives all of it.
QString linkFindings(const std::vector<publish::BrokenLink>& broken)
{
    if (broken.empty())
        return {};
    // With 25 broken links, the first 20 are listed and a last line counts the 5 left out.
    constexpr std::size_t kShown = 20;
    QString text = u8("\n\nリンク切れが %1 件あります:").arg(broken.size());
    for (std::size_t i = 0; i < broken.size() && i < kShown; ++i)
        text += QLatin1Char('\n') + qs(broken[i].page) + u8(" → ") + qs(broken[i].target) + u8(" (")
            + qs(publish::kindText(broken[i].kind)) + u8(")");
    if (broken.size() > kShown)
        text += u8("\nほか %1 件").arg(broken.size() - kShown);
    return text;
}

} // namespace

QString HelpCompileDialog::statusText() const
{
    return m_panels[0]->text();
}

void HelpCompileDialog::setStatus(const QString& text)
{
    m_panels[0]->setText(text);
    // Repaints the new text during the long synchronous build. User input is kept out, so no
    // button can be pressed while the build is running.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void HelpCompileDialog::btnFileClick()
{
    const QString chosen = interaction().openFile(this, QString(), QString(), QStringLiteral("chmcmd"),
        kExecutableFilter + u8("|ヘルプコンパイラ|chmcmd*;hhc*|すべてのファイル|*"));
    if (chosen.isEmpty())
        return;
    m_compiler->setText(chosen);
    // The chosen compiler is stored at once, so the next dialog starts with it even if this one is
    // cancelled.
    reportingErrors(this, [&] { settings::IniFile(m_iniPath).writeString("Tool", "HHC Path", corePath(chosen)); });
}

void HelpCompileDialog::btnDoClick()
{
    const auto confirm
        = [this](const QString& text) { interaction().message(this, MessageKind::Confirmation, text, Ok, Ok); };
    const QString compilerText = m_compiler->text();
    // An empty field gives an empty string, which the build takes as no external compiler.
    const std::string compiler = compilerText.isEmpty() ? std::string() : corePath(compilerText);
    // The dialog's steps: the bar while the pages are looked for, the link
    // report once every check passed, each pass's status text and progress
    // as its file is written, then the compile's.
    class Steps : public help::HelpBuildSteps, public help::HelpProgress {
    public:
        explicit Steps(HelpCompileDialog* dialog)
            : m_dialog(dialog)
            , m_bar(dialog->m_status, 1)
        {
        }
        void checkingPages(std::size_t items) override { m_bar.startProgress(0, static_cast<int>(items), 1); }
        void checked(const project::ItemList& items) override
        {
            m_bar.finishProgress();
            // Links are checked before every compile; what is found is listed
            // with the result, and the compile goes on.
            m_dialog->setStatus(u8("リンクを確認しています..."));
            // The link report is kept in links and shown with whichever result follows. A broken
            // link does not stop the build.
            links = linkFindings(publish::checkLinks(items, m_dialog->m_htmlFolder));
        }
        help::HelpProgress* writing() override { return this; }
        void compiling() override { m_dialog->setStatus(u8("コンパイルを開始...")); }

        void startPass(Pass pass, std::size_t entries) override
        {
            m_dialog->setStatus(pass == Pass::Contents ? u8("目次の作成を開始...")
                    : pass == Pass::Index              ? u8("索引の作成を開始...")
                                                       : u8("プロジェクトファイルの作成を開始..."));
            m_bar.startProgress(0, static_cast<int>(entries), 1);
        }
        void step() override { m_bar.stepProgress(); }
        void endPass() override
        {
            m_bar.finishProgress();
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }

        QString links;

    private:
        HelpCompileDialog* m_dialog;
        StatusProgress m_bar;
    };

    BusyCursor busy;
    // steps lives on the stack for the whole buildHelp call, so the callbacks can safely use the
    // dialog and its status bar until the call returns.
    Steps steps(this);
    help::HelpBuildResult r;
    try {
        r = help::buildHelp(m_projectPath, m_items, compiler, true, steps);
    } catch (const SheafError& e) {
        reportError(this, e);
        // After a thrown error the dialog stays open, so the user can change the compiler and try
        // again.
        return;
    }
    if (r.outcome == help::HelpBuildResult::Outcome::Refused) {
        // Finishes whatever bar is running, so none is left on screen behind the message. The
        // dialog stays open.
        steps.endPass();
        confirm(qs(r.problem));
        return;
    }
    const QString& links = steps.links;
    if (r.outcome == help::HelpBuildResult::Outcome::Compiled) {
        showInformation(this, u8("終了しました。") + links);
        if (interaction().message(
                this, MessageKind::Confirmation, u8("作成したヘルプファイルを表示しますか？"), Yes | No, No)
            == Yes) {
            // A separate help viewer is used, so m_help keeps pointing at the program's own help
            // file.
            ProgramHelp viewer;
            viewer.setHelpFile(r.files.chm);
            viewer.openTopic(parentWidget(), QString());
        }
    } else {
        QString text = qs(r.problem) + links;
        if (!r.compilerOutput.empty())
            text += u8("\n\nヘルプコンパイラの出力:\n")
                + QString::fromUtf8(r.compilerOutput.data(), static_cast<qsizetype>(r.compilerOutput.size()));
        showError(this, text);
    }
    // The dialog closes after both success and failure, since the result has already been shown.
    accept();
}

} // namespace sheaf::ui
