/*
 * Gives the Qt implementation of Interaction, which runs each message, choice, file, folder, font,
 * colour, printer and text dialog modally and turns its outcome into a plain result, such as an
 * empty string or nullopt on cancel. current() holds the process-wide instance, created on first
 * use. interaction() hands it out, and setInteraction swaps it and returns the previous one. A
 * null replacement restores the Qt implementation.
 */
#include "ui/common/interaction.h"

#include <QDesktopServices>

#include "ui/common/fontchooser.h"
#include "ui/common/qtext.h"

#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

#include <vector>

namespace sheaf::ui {
namespace {

// The filter kExecutableFilter names shows the folders and the files that may
// be run, whatever their names (programs on this system have no extension).
void offerExecutables(QFileDialog& dialog, const QString& pipeFilter)
{
    // executables is the part of kExecutableFilter before its first '|'. The special listing
    // applies only when the dialog's filter string begins with it.
    const QString executables = kExecutableFilter.left(kExecutableFilter.indexOf(QLatin1Char('|')));
    if (!pipeFilter.startsWith(executables))
        return;
    const QDir::Filters all = dialog.filter();
    // apply switches the directory filter when that filter is chosen and otherwise restores the
    // dialog's original filter, all. It also runs once at the start, because the first filter is
    // selected when the dialog opens.
    const auto apply = [&dialog, all, executables](const QString& chosen) {
        dialog.setFilter(
            chosen.startsWith(executables) ? QDir::AllDirs | QDir::Files | QDir::Executable | QDir::NoDot : all);
    };
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, apply);
    apply(executables);
}

class QtInteraction final : public Interaction {
public:
    Button message(QWidget* parent, MessageKind kind, const QString& text, Buttons buttons, Button def) override
    {
        QMessageBox box(parent);
        box.setText(text);
        box.setWindowTitle(QStringLiteral("Sheaf3"));
        box.setIcon(kind == MessageKind::Warning   ? QMessageBox::Warning
                : kind == MessageKind::Error       ? QMessageBox::Critical
                : kind == MessageKind::Information ? QMessageBox::Information
                                                   : QMessageBox::Question);
        const std::pair<Button, QMessageBox::StandardButton> map[] = {
            { Ok, QMessageBox::Ok },
            { Cancel, QMessageBox::Cancel },
            { Yes, QMessageBox::Yes },
            { No, QMessageBox::No },
            { Abort, QMessageBox::Abort },
            { Ignore, QMessageBox::Ignore },
        };
        // Each flag set in buttons adds its standard button, and the one equal to def becomes the
        // default.
        for (const auto& [ours, theirs] : map) {
            if (buttons & ours) {
                QPushButton* b = box.addButton(theirs);
                if (ours == def)
                    box.setDefaultButton(b);
            }
        }
        box.exec();
        for (const auto& [ours, theirs] : map)
            if (box.standardButton(box.clickedButton()) == theirs)
                return ours;
        // When no listed button matches the click, the answer is Cancel if offered, else No if
        // offered, else def.
        return (buttons & Cancel) ? Cancel : (buttons & No) ? No : def;
    }

    int choose(
        QWidget* parent, MessageKind kind, const QString& text, const QStringList& labels, int defaultIndex) override
    {
        QMessageBox box(parent);
        box.setText(text);
        box.setWindowTitle(QStringLiteral("Sheaf3"));
        box.setIcon(kind == MessageKind::Warning ? QMessageBox::Warning
                : kind == MessageKind::Error     ? QMessageBox::Critical
                                                 : QMessageBox::Question);
        std::vector<QPushButton*> buttons;
        // A defaultIndex outside labels gives no default and no reject button; closing without a
        // click then returns that index.
        for (int i = 0; i < labels.size(); ++i) {
            // The default answer also takes Escape and the close button.
            QPushButton* b
                = box.addButton(labels[i], i == defaultIndex ? QMessageBox::RejectRole : QMessageBox::ActionRole);
            if (i == defaultIndex)
                box.setDefaultButton(b);
            buttons.push_back(b);
        }
        box.exec();
        for (std::size_t i = 0; i < buttons.size(); ++i)
            if (box.clickedButton() == buttons[i])
                return static_cast<int>(i);
        return defaultIndex;
    }

    QString openFile(QWidget* parent, const QString& title, const QString& folder, const QString& fileName,
        const QString& filter) override
    {
        QFileDialog dialog(parent, title, folder, dialogFilter(filter));
        dialog.setFileMode(QFileDialog::ExistingFile);
        offerExecutables(dialog, filter);
        // A name with '*' is a pattern, so it is not preselected.
        if (!fileName.contains(QLatin1Char('*')))
            dialog.selectFile(fileName);
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                       : QString();
    }

    QStringList openFiles(QWidget* parent, const QString& title, const QString& folder, const QString& fileName,
        const QString& filter) override
    {
        QFileDialog dialog(parent, title, folder, dialogFilter(filter));
        dialog.setFileMode(QFileDialog::ExistingFiles);
        if (!fileName.contains(QLatin1Char('*')))
            dialog.selectFile(fileName);
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
    }

    QString saveFile(QWidget* parent, const QString& title, const QString& folder, const QString& fileName,
        const QString& filter, const QString& defaultSuffix) override
    {
        QFileDialog dialog(parent, title, folder, dialogFilter(filter));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(defaultSuffix);
        // Unlike the open dialogs, the save dialog always preselects fileName.
        dialog.selectFile(fileName);
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                       : QString();
    }

    QString chooseFolder(QWidget* parent, const QString& title, const QString& folder) override
    {
        return QFileDialog::getExistingDirectory(parent, title, folder);
    }

    std::optional<QFont> chooseFont(QWidget* parent, const QFont& initial, bool monospacedOnly) override
    {
        FontChooser dialog(parent, initial, monospacedOnly);
        return dialog.exec() == QDialog::Accepted ? std::optional<QFont>(dialog.selectedFont()) : std::nullopt;
    }

    std::optional<QColor> chooseColor(QWidget* parent, const QColor& initial) override
    {
        const QColor c = QColorDialog::getColor(initial, parent);
        // QColorDialog returns an invalid colour on cancel, and that becomes nullopt.
        return c.isValid() ? std::optional<QColor>(c) : std::nullopt;
    }

    bool setupPrinter(QWidget* parent, QPrinter& printer) override
    {
        QPrintDialog dialog(&printer, parent);
        return dialog.exec() == QDialog::Accepted;
    }

    std::optional<QString> inputText(
        QWidget* parent, const QString& caption, const QString& prompt, const QString& preset) override
    {
        bool ok = false;
        const QString text = QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, preset, &ok);
        // Only cancel gives nullopt; accepted empty text comes back as an empty string.
        return ok ? std::optional<QString>(text) : std::nullopt;
    }

    // Dialogs also run through here, so a replacement Interaction decides how they run.
    int execDialog(QDialog& dialog) override { return dialog.exec(); }
};

std::unique_ptr<Interaction>& current()
{
    // The function-local static is built on the first call.
    static std::unique_ptr<Interaction> instance = std::make_unique<QtInteraction>();
    return instance;
}

} // namespace

Interaction& interaction()
{
    return *current();
}

bool Interaction::openUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

std::unique_ptr<Interaction> setInteraction(std::unique_ptr<Interaction> replacement)
{
    std::unique_ptr<Interaction> previous = std::move(current());
    // Moving out leaves current() null for a moment. A null replacement is replaced by a new
    // QtInteraction, so interaction() always has an object to hand out.
    current() = replacement ? std::move(replacement) : std::make_unique<QtInteraction>();
    return previous;
}

} // namespace sheaf::ui
