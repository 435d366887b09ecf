/*
 * Runs the print settings dialog and prints one saved page file with those settings. The
 * constructor fills the margin, footer and font fields from the Printer section of the settings
 * file. btnPrintClick reads the fields, reads the page file, splits it into lines and expands its
 * tabs. It then hands the lines to printLines, which lays them out page by page on the QPrinter
 * the dialog owns. Every close goes through done, which writes the fields and the window position
 * back to the settings file. The setup and font buttons change only the dialog's printer and font
 * fields.
 */
#include "ui/print/printsetupdialog.h"

#include "core/fs/fsutil.h"
#include "core/settings/customizesettings.h"
#include "core/settings/inifile.h"
#include "core/text/sjis.h"
#include "core/text/text.h"
#include "ui/common/errorreport.h"
#include "ui/common/fonts.h"
#include "ui/common/interaction.h"
#include "ui/common/qtext.h"
#include "ui/common/windowposition.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSpinBox>
#include <QTextLayout>

namespace sheaf::ui {
namespace {

// The settings keys of the four margins, in the left, top, right, bottom order shared by the
// margin fields and PrintLayout.
const char* const kMarginKeys[] = { "MarginLeft", "MarginTop", "MarginRight", "MarginBottom" };
const char* const kFontNameKey = "  FontName"; // the stored key begins with two blanks

} // namespace

int printLines(QPrinter& printer, const QStringList& lines, const PrintLayout& layout)
{
    // Margins are in millimetres, and the painter's origin is the top-left corner of the printable
    // area.
    printer.setFullPage(false);
    printer.setPageMargins(QMarginsF(layout.marginLeft, layout.marginTop, layout.marginRight, layout.marginBottom),
        QPageLayout::Millimeter);
    QPainter painter;
    // When painting cannot start, this throws and btnPrintClick reports the error.
    if (!painter.begin(&printer))
        throw SheafError(sjis::sj("プリンタを使えません"));
    QFont font = layout.font;
    font.setStyleStrategy(QFont::PreferAntialias);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // The printable area within the margins; the painter starts at its corner.
    const QRect page(QPoint(0, 0), printer.pageLayout().paintRectPixels(printer.resolution()).size());
    // Metrics are taken at the printer's resolution, so lineHeight is in the same pixels as the
    // page rectangle.
    const QFontMetrics fm(font, &printer);
    const int lineHeight = fm.lineSpacing();
    // The footer band is two line heights tall: one line is left blank and the number goes in the
    // bottom line.
    const int footerHeight = layout.footer ? lineHeight * 2 : 0;
    const int bottom = page.height() - footerHeight;
    int pageNumber = 1;
    int y = 0;
    // Draws the current page's footer. It runs before each new page and once more after the last
    // row.
    const auto finishPage = [&] {
        if (layout.footer)
            painter.drawText(QRect(0, page.height() - lineHeight, page.width(), lineHeight), Qt::AlignHCenter,
                QStringLiteral("- %1 -").arg(pageNumber));
    };
    for (const QString& line : lines) {
        // A long line wraps onto as many rows as it needs.
        QTextLayout text(line.isEmpty() ? QStringLiteral(" ") : line, font, &printer);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        // Tab stops every 8 space widths catch any tabs still left in the lines.
        option.setTabStopDistance(fm.horizontalAdvance(QLatin1Char(' ')) * 8);
        text.setTextOption(option);
        text.beginLayout();
        std::vector<QTextLine> rows;
        for (QTextLine row = text.createLine(); row.isValid(); row = text.createLine()) {
            // Each row is as wide as the printable area. The layout breaks at word boundaries, or
            // anywhere when a single word is too long.
            row.setLineWidth(page.width());
            rows.push_back(row);
        }
        text.endLayout();
        for (QTextLine& row : rows) {
            // For example, page height 1000, lineHeight 50 and a footer give bottom 900. Rows draw
            // at y from 0 to 850, and the row at 900 goes to a new page.
            if (y + lineHeight > bottom) {
                finishPage();
                printer.newPage();
                ++pageNumber;
                y = 0;
            }
            // row.y() is the row's offset inside its own layout. Subtracting it puts every row of
            // a wrapped line at the running y.
            row.draw(&painter, QPointF(0, y - row.y()));
            y += lineHeight;
        }
    }
    finishPage();
    painter.end();
    // The count is at least 1, even when there are no lines.
    return pageNumber;
}

PrintSetupDialog::PrintSetupDialog(QWidget* parent, std::string iniPath, std::string pageFile)
    : QDialog(parent)
    , m_iniPath(std::move(iniPath))
    , m_pageFile(std::move(pageFile))
    , m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    setObjectName(QStringLiteral("frmSetPrinter"));
    setWindowTitle(u8("印刷条件の設定"));
    auto* layout = new QGridLayout(this);
    auto* marginBox = new QGroupBox(u8("マージン （mm）"), this);
    auto* marginLayout = new QGridLayout(marginBox);
    const char* labels[] = { "左", "上", "右", "下" };
    const char* edits[] = { "edtMarginLeft", "edtMarginTop", "edtMarginRight", "edtMarginBottom" };
    const char* arrows[] = { "udLeft", "udTop", "udRight", "udBottom" };
    const settings::IniFile ini(m_iniPath);
    for (int i = 0; i < 4; ++i) {
        marginLayout->addWidget(new QLabel(u8(labels[i]), marginBox), i, 0);
        m_margins[i] = new QLineEdit(marginBox);
        m_margins[i]->setObjectName(QString::fromLatin1(edits[i]));
        m_arrows[i] = new QSpinBox(marginBox);
        m_arrows[i]->setObjectName(QString::fromLatin1(arrows[i]));
        // The arrows span 3 to 100, and each change writes the new value into the margin text.
        // Typing in the text does not move the arrows.
        m_arrows[i]->setRange(3, 100);
        m_arrows[i]->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
        m_arrows[i]->setMaximumWidth(20);
        connect(m_arrows[i], &QSpinBox::valueChanged, m_margins[i],
            [this, i](int v) { m_margins[i]->setText(QString::number(v)); });
        // A missing margin defaults to 15. The arrows take the stored value clamped into their
        // range, while the text shows it as stored, e.g. a stored 2 shows 2 beside arrows at 3.
        const int stored = ini.readInteger("Printer", kMarginKeys[i], 15);
        m_arrows[i]->setValue(std::clamp(stored, 3, 100));
        m_margins[i]->setText(QString::number(stored));
        marginLayout->addWidget(m_margins[i], i, 1);
        marginLayout->addWidget(m_arrows[i], i, 2);
    }
    layout->addWidget(marginBox, 0, 0, 2, 1);
    m_footer = new QCheckBox(u8("ページ番号を付ける"), this);
    m_footer->setObjectName(QStringLiteral("chkFooter"));
    m_footer->setChecked(ini.readBool("Printer", "Footer", true));
    layout->addWidget(m_footer, 2, 0);
    auto* fontBox = new QGroupBox(u8("フォント"), this);
    auto* fontLayout = new QGridLayout(fontBox);
    m_fontName = new QLineEdit(qs(ini.readString("Printer", kFontNameKey, sjis::sj("ＭＳ ゴシック"))), fontBox);
    m_fontName->setObjectName(QStringLiteral("edtFontName"));
    // The font size defaults to 10 points.
    m_fontSize = new QLineEdit(QString::number(ini.readInteger("Printer", "FontSize", 10)), fontBox);
    m_fontSize->setObjectName(QStringLiteral("edtFontSize"));
    auto* fontButton = new QPushButton(u8("フォントの選択(&F)..."), fontBox);
    fontButton->setObjectName(QStringLiteral("btnFont"));
    fontLayout->addWidget(m_fontName, 0, 0);
    fontLayout->addWidget(m_fontSize, 0, 1);
    fontLayout->addWidget(fontButton, 1, 0, 1, 2);
    layout->addWidget(fontBox, 0, 1);
    auto* buttons = new QHBoxLayout;
    auto* print = new QPushButton(u8("印刷(&P)"), this);
    print->setObjectName(QStringLiteral("btnPrint"));
    print->setDefault(true);
    auto* cancel = new QPushButton(u8("キャンセル(&C)"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    auto* setup = new QPushButton(u8("プリンタの設定(&S)..."), this);
    setup->setObjectName(QStringLiteral("btnPrtSetup"));
    buttons->addWidget(print);
    buttons->addWidget(cancel);
    buttons->addWidget(setup);
    layout->addLayout(buttons, 3, 0, 1, 2);
    connect(print, &QPushButton::clicked, this, &PrintSetupDialog::btnPrintClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(setup, &QPushButton::clicked, this, &PrintSetupDialog::btnPrtSetupClick);
    connect(fontButton, &QPushButton::clicked, this, &PrintSetupDialog::btnFontClick);
    // Restores the saved position, falling back to the given numbers when none is stored.
    WindowPosition(m_iniPath).readFormPosition(this, "FormPosition", "SetPrintForm", 100, 100, 430, 260);
}

PrintSetupDialog::~PrintSetupDialog() = default;

// The size must be a positive integer; surrounding spaces are ignored. For example, " 12 " gives
// 12, while "0" or "12pt" give nullopt.
std::optional<QFont> PrintSetupDialog::printFont() const
{
    bool ok = false;
    const int size = m_fontSize->text().trimmed().toInt(&ok);
    if (!ok || size <= 0)
        return std::nullopt;
    // The stand-in for a stored Windows name: left to the font matcher,
    // "ＭＳ ゴシック" would print Latin letters in a proportional font.
    return makeFont(m_fontName->text(), size);
}

void PrintSetupDialog::btnFontClick()
{
    // When the size is unusable, the chooser opens on the named font at 10 points.
    const QFont current = printFont().value_or(makeFont(m_fontName->text(), 10));
    if (const auto chosen = interaction().chooseFont(this, current)) {
        m_fontName->setText(chosen->family());
        m_fontSize->setText(QString::number(chosen->pointSize()));
    }
}

void PrintSetupDialog::btnPrtSetupClick()
{
    // Once any setup has been accepted the flag stays true, so a later cancelled setup does not
    // clear it.
    m_printerChosen = interaction().setupPrinter(this, *m_printer) || m_printerChosen;
}

void PrintSetupDialog::btnPrintClick()
{
    // Without a page file there is nothing to print, and the dialog stays open.
    if (m_pageFile.empty()) {
        showWarning(this, u8("印刷するファイル名が設定されていません"));
        return;
    }
    PrintLayout layout;
    int* values[] = { &layout.marginLeft, &layout.marginTop, &layout.marginRight, &layout.marginBottom };
    // Each margin must parse as an integer after trimming. The first bad one stops printing and
    // leaves the dialog open.
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        *values[i] = m_margins[i]->text().trimmed().toInt(&ok);
        if (!ok) {
            showError(this, u8("マージンに数字以外の文字が含まれています"));
            return;
        }
    }
    layout.footer = m_footer->isChecked();
    const auto font = printFont();
    if (!font) {
        showError(this, u8("フォントサイズに数字以外の文字が含まれています"));
        return;
    }
    layout.font = *font;
    // Errors thrown while reading or printing are reported, and the dialog still closes as
    // accepted afterwards. Only a cancelled printer choice returns with the dialog open.
    try {
        // The page as last saved, not as shown in the editor.
        const std::string bytes = fs::readFile(m_pageFile, sjis::sj("印刷するページファイルを読み込めませんでした"));
        QStringList lines;
        // Tabs become blanks at the editor's tab stops: a table prints as it shows.
        const int tabWidth
            = settings::editorTabColumns(settings::IniFile(m_iniPath).readInteger("Customize", "TextTabWidth", 0));
        for (const auto& line : text::splitLines(bytes))
            lines << qs(text::expandTabs(line, tabWidth));
        // Without a chosen printer and without any printer on the system, the
        // user picks one (or a PDF file) first.
        if (!m_printerChosen && QPrinterInfo::availablePrinterNames().isEmpty() && m_printer->outputFileName().isEmpty()
            && !interaction().setupPrinter(this, *m_printer))
            return;
        printLines(*m_printer, lines, layout);
        // A print to PDF records the file's absolute path for pdfFile.
        if (m_printer->outputFormat() == QPrinter::PdfFormat)
            m_pdfFile = QFileInfo(m_printer->outputFileName()).absoluteFilePath();
    } catch (const std::exception& e) {
        reportError(this, e);
    }
    accept();
}

// Print, Cancel and closing the window all pass through here, so each of them saves the settings.
void PrintSetupDialog::done(int result)
{
    writeSettings();
    QDialog::done(result);
}

// The window position is written before any field is checked, so it is saved even when a margin is
// invalid.
void PrintSetupDialog::writeSettings()
{
    try {
        WindowPosition(m_iniPath).writeFormPosition(this, "FormPosition", "SetPrintForm");
        const settings::IniFile ini(m_iniPath);
        // Parses a field the same way printing does and throws an error quoting the text when it
        // is not an integer.
        const auto integer = [](const QLineEdit* e) {
            bool ok = false;
            const int v = e->text().trimmed().toInt(&ok);
            if (!ok)
                throw SheafError("'" + sj(e->text()) + sjis::sj("' は正しい整数ではありません。"));
            return v;
        };
        // Settings after a failing one are not written.
        for (int i = 0; i < 4; ++i)
            ini.writeInteger("Printer", kMarginKeys[i], integer(m_margins[i]));
        ini.writeBool("Printer", "Footer", m_footer->isChecked());
        ini.writeString("Printer", kFontNameKey, sj(m_fontName->text()));
        ini.writeInteger("Printer", "FontSize", integer(m_fontSize));
    } catch (const std::exception& e) {
        reportError(this, e);
    }
}

} // namespace sheaf::ui
