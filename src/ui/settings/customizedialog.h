#pragma once
// The customize dialog: fonts, colours, keywords, function keys, the HTML
// header, the note image and the HTML replacement pairs.
#include "core/settings/colorset.h"

#include <QDialog>

#include <string>
#include <vector>

class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QRadioButton;
class QSpinBox;

namespace sheaf::ui {

class ProgramHelp;
class PageEditor;

class CustomizeDialog : public QDialog {
    Q_OBJECT
public:
    struct Setup {
        std::string iniPath;
        std::string htmlIniPath;
        std::string imagesFolder;
        ProgramHelp* help = nullptr;
        settings::ColorSet* colors = nullptr; // the main window's, edited in place
    };
    CustomizeDialog(QWidget* parent, Setup setup);

    // The palette offered, in order (name, 00BBGGRR).
    static const std::vector<std::pair<const char*, settings::TColor>>& palette();

    void chooseScheme(int scheme);
    void chooseColor(int paletteIndex);
    void chooseFunction(int command);
    void btnOKClick();
    // Does not show a dialog whose project HTML settings could not be read.
    int exec() override;

protected:
    // Stores the position however the dialog finishes.
    void done(int result) override;

private:
    void repaintLists();
    void applyPreviewColors();
    void applySmallEditorLook();

    Setup m_setup;
    QString m_htmlSettingsError;
    std::vector<int> m_functionKeys;
    QLineEdit* m_textFont;
    QLineEdit* m_textSize;
    QLineEdit* m_treeFont;
    QLineEdit* m_treeSize;
    QRadioButton* m_tab[3];
    QSpinBox* m_charSpace;
    QSpinBox* m_lineSpace;
    QRadioButton* m_scheme[3];
    QListWidget* m_elements;
    QListWidget* m_palette;
    PageEditor* m_preview;
    QPlainTextEdit* m_keywords = nullptr;
    QListWidget* m_funcKeys;
    QListWidget* m_funcTexts;
    QPlainTextEdit* m_header = nullptr;
    QLineEdit* m_image;
    QPlainTextEdit* m_search = nullptr;
    QPlainTextEdit* m_replace = nullptr;
};

} // namespace sheaf::ui
