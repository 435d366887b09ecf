#pragma once
// Every message box and standard dialog the windows show goes through this
// interface, so tests can answer them from a script.
#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>

class QDialog;
class QPrinter;
class QWidget;

namespace sheaf::ui {

enum class MessageKind { Warning, Error, Information, Confirmation };

enum Button : int {
    NoButton = 0,
    Ok = 1,
    Cancel = 2,
    Yes = 4,
    No = 8,
    Abort = 16,
    Ignore = 32,
};
using Buttons = int;

class Interaction {
public:
    virtual ~Interaction() = default;

    // Shows text with the buttons; answers the button pressed (the default
    // button has the focus).
    virtual Button message(
        QWidget* parent, MessageKind kind, const QString& text, Buttons buttons = Ok, Button defaultButton = Ok)
        = 0;
    // A question whose answers are named by the caller (labels, left to
    // right); answers the index of the one chosen, defaultIndex when the box
    // is closed without a choice.
    virtual int choose(
        QWidget* parent, MessageKind kind, const QString& text, const QStringList& labels, int defaultIndex)
        = 0;
    // File and folder dialogs answer an empty string when cancelled. filter is
    // in the "Name|*.ext|Name|*.*" form.
    virtual QString openFile(
        QWidget* parent, const QString& title, const QString& folder, const QString& fileName, const QString& filter)
        = 0;
    // Several files at once; empty when cancelled.
    virtual QStringList openFiles(
        QWidget* parent, const QString& title, const QString& folder, const QString& fileName, const QString& filter)
        = 0;
    virtual QString saveFile(QWidget* parent, const QString& title, const QString& folder, const QString& fileName,
        const QString& filter, const QString& defaultSuffix)
        = 0;
    virtual QString chooseFolder(QWidget* parent, const QString& title, const QString& folder) = 0;
    // monospacedOnly lists fixed-pitch fonts only (the editors' font).
    virtual std::optional<QFont> chooseFont(QWidget* parent, const QFont& initial, bool monospacedOnly = false) = 0;
    virtual std::optional<QColor> chooseColor(QWidget* parent, const QColor& initial) = 0;
    // The printer set-up dialog (a printer, or printing into a PDF file); false when cancelled.
    virtual bool setupPrinter(QWidget* parent, QPrinter& printer) = 0;
    virtual std::optional<QString> inputText(
        QWidget* parent, const QString& caption, const QString& prompt, const QString& preset)
        = 0;
    // Runs one of the program's own modal dialogs; answers QDialog::Accepted or Rejected.
    virtual int execDialog(QDialog& dialog) = 0;
    // Hands a web or mail address to the desktop's opener (the browser, the
    // mail program); false when none took it.
    virtual bool openUrl(const QUrl& url);
};

// The interaction in use; the real one unless a test installed another.
Interaction& interaction();
// Installs an interaction (nullptr restores the real one); answers the previous.
std::unique_ptr<Interaction> setInteraction(std::unique_ptr<Interaction> replacement);

// Shorthands for the common boxes.
inline void showWarning(QWidget* parent, const QString& text)
{
    interaction().message(parent, MessageKind::Warning, text);
}
// The first entry of an open-file filter that offers the programs that may be
// run: "実行ファイル|*" followed by the other entries.
inline const QString kExecutableFilter = QString::fromUtf8("実行ファイル|*");

inline void showError(QWidget* parent, const QString& text)
{
    interaction().message(parent, MessageKind::Error, text);
}
inline void showInformation(QWidget* parent, const QString& text)
{
    interaction().message(parent, MessageKind::Information, text);
}

} // namespace sheaf::ui
