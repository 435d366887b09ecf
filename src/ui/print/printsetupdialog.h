#pragma once
// The print settings dialog and the printing of one page file.
#include <QDialog>
#include <QFont>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QLineEdit;
class QPrinter;
class QSpinBox;

namespace sheaf::ui {

struct PrintLayout {
    int marginLeft = 15, marginTop = 15, marginRight = 15, marginBottom = 15; // millimetres
    bool footer = true;
    QFont font;
};

// Prints the lines (page text as decoded) on the printer: pages laid out
// with the margins and the font, long lines wrapped, and the page number
// centred in the footer when wanted. Answers the number of pages.
int printLines(QPrinter& printer, const QStringList& lines, const PrintLayout& layout);

class PrintSetupDialog : public QDialog {
    Q_OBJECT
public:
    // pageFile: the page as last saved. The page prints in the font the
    // dialog shows (stored under Printer, by default the editor's).
    PrintSetupDialog(QWidget* parent, std::string iniPath, std::string pageFile);
    ~PrintSetupDialog() override;

    QPrinter& printer() { return *m_printer; }
    // The PDF file the last print wrote, empty when it went to a printer.
    const QString& pdfFile() const { return m_pdfFile; }
    // The font named by the font name and size boxes; nullopt while the size
    // is no positive integer.
    std::optional<QFont> printFont() const;
    void btnPrintClick();
    void btnPrtSetupClick();
    void btnFontClick();

protected:
    void done(int result) override;

private:
    void writeSettings();

    std::string m_iniPath;
    std::string m_pageFile;
    std::unique_ptr<QPrinter> m_printer;
    bool m_printerChosen = false;
    QString m_pdfFile;
    QLineEdit* m_margins[4];
    QSpinBox* m_arrows[4];
    QCheckBox* m_footer;
    QLineEdit* m_fontName;
    QLineEdit* m_fontSize;
};

} // namespace sheaf::ui
