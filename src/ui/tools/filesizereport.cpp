/*
 * Shows report lines in an unwrapped memo, with a File menu to save or close. The lines passed in
 * are joined with LF for display. save() splits the memo text again, converts each line to
 * Shift-JIS and writes it with CR LF to a path the user picks. The picker starts in the project's
 * folder with the size report's file name. done stores the window position under FileSizeForm
 * however the dialog ends.
 */
#include "ui/tools/filesizereport.h"

#include "core/fs/fsutil.h"
#include "core/fs/paths.h"
#include "core/reports/outputs.h"
#include "core/text/sjis.h"
#include "ui/common/errorreport.h"
#include "ui/common/fonts.h"
#include "ui/common/interaction.h"
#include "ui/common/qtext.h"
#include "ui/common/windowposition.h"

#include <QMenuBar>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace sheaf::ui {

FileSizeReport::FileSizeReport(
    QWidget* parent, std::string projectPath, std::string iniPath, const std::vector<std::string>& lines)
    : QDialog(parent)
    , m_projectPath(std::move(projectPath))
    , m_iniPath(std::move(iniPath))
{
    setObjectName(QStringLiteral("frmFileSizeReport"));
    setWindowTitle(u8("ファイルサイズ情報"));
    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("Memo1"));
    QFont font = makeFont(u8("ＭＳ ゴシック"), 10);
    // Pixel size overrides the point size given to makeFont, so the text is 13 pixels high
    // whatever the screen's DPI.
    font.setPixelSize(13);
    m_memo->setFont(font);
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    QStringList text;
    for (const auto& line : lines)
        text << qs(line);
    m_memo->setPlainText(text.join(QLatin1Char('\n')));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QMenuBar(this);
    layout->setMenuBar(bar);
    layout->addWidget(m_memo);
    QMenu* file = bar->addMenu(u8("ファイル(&F)"));
    QAction* saveAction = file->addAction(u8("ファイルに保管(&S)"), this, &FileSizeReport::save);
    saveAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    // Closing a dialog ends it through done, so this path also stores the position.
    file->addAction(u8("終了(&X)"), this, &QWidget::close);
    WindowPosition(m_iniPath).readFormPosition(this, "FormPosition", "FileSizeForm", 100, 100, 530, 400);
}

void FileSizeReport::done(int result)
{
    storeFormPosition(this, m_iniPath, "FormPosition", "FileSizeForm");
    QDialog::done(result);
}

void FileSizeReport::save()
{
    const QString chosen = interaction().saveFile(this, QString(), nativePath(fs::folderPart(m_projectPath)),
        nativePath(fs::fileNamePart(reports::sizeReportPath(m_projectPath))),
        u8("TXT ファイル(*.txt)|*.txt|すべてのファイル(*.*)|*.*"), QStringLiteral("txt"));
    // An empty result means the user cancelled, and nothing is written.
    if (chosen.isEmpty())
        return;
    reportingErrors(this, [&] {
        std::string text;
        // Every line gets CR LF, the last one included. So memo text ending in a newline gives
        // "a\r\n\r\n" for "a\n", since split yields a trailing empty line.
        for (const QString& line : m_memo->toPlainText().split(QLatin1Char('\n')))
            text += sj(line) + "\r\n";
        // The write runs inside reportingErrors, so a failure is reported in this window rather
        // than leaving save. The message is passed already converted to Shift-JIS.
        fs::writeFileAtomic(corePath(chosen), text, sjis::sj("ファイルに保管できませんでした"));
    });
}

} // namespace sheaf::ui
