#pragma once
// The main window's status bar: panel 0 the page file and serial (or a note
// that stays until the next page is shown), panel 1 the caret, panel 2 the
// item's position in the tree.
#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>

class QStatusBar;

namespace sheaf::ui {

class StatusPanel;

class MainStatusBar {
public:
    explicit MainStatusBar(QStatusBar* bar);

    // The path shortened with "..." to fit panel 0, then " (00002)".
    void showPagePath(const std::string& path, std::int32_t serial);
    QString panelText(int panel) const;
    void showNote(const QString& note);
    void clearNote() { m_note.clear(); }
    // A hint in panel 0 for as long as an action lasts (a drag in the tree);
    // clearHint shows again what stood there.
    void showHint(const QString& hint);
    void clearHint();
    void showCaret(int row, int column);
    void showPosition(std::size_t number, std::size_t count);
    // Panel 0 takes the window's width but 200 pixels; its text is fitted again.
    void fitTo(int windowWidth);

private:
    QStatusBar* m_bar;
    StatusPanel* m_panels[3] = {};
    std::string m_path;
    std::int32_t m_serial = 0;
    QString m_note;
    QString m_hint;
};

} // namespace sheaf::ui
