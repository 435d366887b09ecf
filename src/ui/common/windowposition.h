#pragma once
// Window positions in Sheaf3.ini ("left,top,width,height" under a section and key).
#include <string>

class QWidget;

namespace sheaf::ui {

class WindowPosition {
public:
    explicit WindowPosition(std::string iniPath)
        : m_iniPath(std::move(iniPath))
    {
    }
    // Applies the stored bounds (or the defaults) to the window. A damaged
    // value applies the items before the damage, shows an error naming the
    // setting and answers the error text.
    std::string readFormPosition(QWidget* form, const std::string& section, const std::string& key, int left, int top,
        int width, int height) const;
    // Stores the window's restored bounds, left and top raised to 0.
    void writeFormPosition(QWidget* form, const std::string& section, const std::string& key) const;

private:
    std::string m_iniPath;
};

// writeFormPosition for a window or dialog that finishes: a settings file that
// cannot be written is reported in an error box. Dialogs call it from done(),
// while they are still on screen, never from a destructor.
void storeFormPosition(QWidget* form, const std::string& iniPath, const std::string& section, const std::string& key);

} // namespace sheaf::ui
