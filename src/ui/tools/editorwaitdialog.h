#pragma once
// Shown while the external text editor has the page: names the editor, says
// that the page is read again when it ends, and lets the writer stop waiting.
#include <QDialog>

class QProcess;

namespace sheaf::ui {

class EditorWaitDialog : public QDialog {
    Q_OBJECT
public:
    // Accepted when the editor ends, rejected when the writer stops waiting
    // (the editor keeps running).
    EditorWaitDialog(QWidget* parent, QProcess* editor, const QString& editorName, const QString& pagePath);
};

} // namespace sheaf::ui
