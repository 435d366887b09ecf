#include "ui/tools/scriptrun.h"

#include "ui/common/qtext.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringDecoder>

namespace sheaf::ui {
namespace {

// Enough of the error output to say what went wrong; the whole of it stays
// in its file.
constexpr qint64 kShownErrorBytes = 4000;

QString decodeOutput(const QByteArray& bytes)
{
    // Interpreters on this system write UTF-8; a script may print the page
    // text it read, which is Shift-JIS.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return qs(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

} // namespace

ScriptRunResult runScript(
    const QString& program, const QStringList& arguments, const QString& outputPath, const QString& errorPath)
{
    ScriptRunResult result;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(outputPath, QIODevice::Truncate);
    process.setStandardErrorFile(errorPath, QIODevice::Truncate);
    process.start();
    if (!process.waitForStarted(-1))
        return result;
    result.started = true;
    process.waitForFinished(-1);
    result.crashed = process.exitStatus() == QProcess::CrashExit;
    result.exitCode = process.exitCode();
    result.outputBytes = QFileInfo(outputPath).size();
    QFile errors(errorPath);
    if (errors.open(QIODevice::ReadOnly)) {
        const qint64 size = errors.size();
        if (size > kShownErrorBytes) {
            errors.seek(size - kShownErrorBytes);
            result.errorCut = true;
        }
        QByteArray tail = errors.readAll();
        // Start at a line when the text was cut, so that no character is split.
        if (result.errorCut && tail.indexOf('\n') >= 0)
            tail = tail.mid(tail.indexOf('\n') + 1);
        result.errorText = decodeOutput(tail).trimmed();
    }
    return result;
}

QString scriptRunReport(const ScriptRunResult& result, const QString& outputPath, const QString& errorPath)
{
    if (!result.started || (!result.crashed && result.exitCode == 0 && result.errorText.isEmpty()))
        return {};
    QString text = result.crashed ? u8("スクリプトが異常終了しました。")
        : result.exitCode != 0 ? u8("スクリプトが終了コード %1 で終了しました。").arg(result.exitCode)
                               : u8("スクリプトがエラー出力に書き込みました。");
    if (!result.errorText.isEmpty())
        text += QStringLiteral("\n\n") + (result.errorCut ? QStringLiteral("…\n") : QString()) + result.errorText;
    text += u8("\n\nエラー出力: ") + errorPath;
    if (result.outputBytes > 0)
        text += u8("\n標準出力: ") + outputPath;
    return text;
}

} // namespace sheaf::ui
