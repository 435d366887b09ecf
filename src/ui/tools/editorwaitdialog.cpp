/*
 * Builds a dialog that waits on an editor process the caller has already started. It is accepted
 * when the process emits finished and rejected by its single button. The caller decides what each
 * result means.
 */
#include "ui/tools/editorwaitdialog.h"

#include "ui/common/buttonrow.h"
#include "ui/common/qtext.h"

#include <QLabel>
#include <QProcess>
#include <QVBoxLayout>

namespace sheaf::ui {

EditorWaitDialog::EditorWaitDialog(
    QWidget* parent, QProcess* editor, const QString& editorName, const QString& pagePath)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmEditorWait"));
    setWindowTitle(u8("テキストエディタで編集中"));
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(u8("テキストエディタ「%1」でページを編集しています。\n    %2\n\n"
                               "エディタを終了すると、このページを読み込み直します。\n"
                               "待たずに戻ると、エディタが終了するまで、このページは読み取り専用になります。")
                                .arg(editorName, pagePath),
        this);
    text->setObjectName(QStringLiteral("lblEditor"));
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(text);
    std::vector<QPushButton*> b;
    // Only one button is requested, so b[0] is the stop-waiting button.
    layout->addLayout(buttonRow(this, { { "btnStopWaiting", "待たずに戻る(&S)" } }, b));
    connect(b[0], &QPushButton::clicked, this, &QDialog::reject);
    connect(editor, &QProcess::finished, this, &QDialog::accept);
    // If the editor ended before the connect, finished will not come again. So acceptance is
    // queued instead, to run once exec's event loop starts. A direct accept here would happen
    // before the dialog is even shown.
    if (editor->state() == QProcess::NotRunning)
        QMetaObject::invokeMethod(this, &QDialog::accept, Qt::QueuedConnection);
}

} // namespace sheaf::ui
