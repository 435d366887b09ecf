#pragma once
// Scripted answers to the search dialogs of the main window.
#include "ui/search/searchdialog.h"

#include <QComboBox>
#include <QDialog>
#include <QRadioButton>

#include <functional>

namespace sheaf::test {

// Answers the text search dialog: mode, range and texts, then the run button.
inline std::function<int(QDialog&)> runSearch(
    bool replace, int range, const QString& text, const QString& replacement = {})
{
    return [=](QDialog& d) {
        if (replace)
            d.findChild<QRadioButton*>(QStringLiteral("rbtnMode2"))->click();
        d.findChild<QRadioButton*>(QStringLiteral("rgRange%1").arg(range))->setChecked(true);
        d.findChild<QComboBox*>(QStringLiteral("cmbSearch"))->setEditText(text);
        d.findChild<QComboBox*>(QStringLiteral("cmbReplace"))->setEditText(replacement);
        static_cast<ui::SearchDialog&>(d).btnDoClick();
        return d.result();
    };
}

} // namespace sheaf::test
