/*
 * Reads and writes a window's bounds as one "left,top,width,height" string in an INI file. Reading
 * starts from the defaults, lets the parser overwrite the window's current rectangle, fits the
 * result to the screen and applies it, and only then reports a damaged value. Writing stores the
 * restored rectangle. storeFormPosition wraps writing so that a failure is reported to the user.
 */
#include "ui/common/windowposition.h"

#include "core/error.h"
#include "core/settings/formposition.h"
#include "core/settings/inifile.h"
#include "ui/common/errorreport.h"
#include "ui/common/interaction.h"
#include "ui/common/qtext.h"
#include "ui/common/screenfit.h"

#include <QWidget>

namespace sheaf::ui {

std::string WindowPosition::readFormPosition(
    QWidget* form, const std::string& section, const std::string& key, int left, int top, int width, int height) const
{
    // With left 100, top 100, width 540 and height 180 the default reads "100,100,540,180", which
    // is used when the key is absent.
    const std::string def
        = std::to_string(left) + "," + std::to_string(top) + "," + std::to_string(width) + "," + std::to_string(height);
    const std::string value = settings::IniFile(m_iniPath).readString(section, key, def);
    // The window's current geometry seeds r, so any item the parser does not reach keeps its
    // present value.
    settings::FormRect r { form->x(), form->y(), form->width(), form->height() };
    std::string error;
    try {
        settings::parseFormPosition(value, r);
    } catch (const SheafError& e) {
        error = e.what();
    }
    // The rectangle is fitted to the screen before it is applied, so a stored position from a
    // larger or different screen cannot leave the window off screen.
    const QRect fitted = fitToScreen(QRect(r.left, r.top, r.width, r.height));
    form->move(fitted.topLeft());
    form->resize(fitted.size());
    // The window opens with the values read before the damage; the user is
    // told which setting to mend.
    if (!error.empty())
        showError(form,
            u8("設定ファイルのウィンドウ位置 [") + qs(section) + QStringLiteral("] ") + qs(key) + QStringLiteral("=")
                + qs(value) + u8(" が正しくありません。\n") + qs(error));
    return error;
}

void WindowPosition::writeFormPosition(QWidget* form, const std::string& section, const std::string& key) const
{
    // normalGeometry() is the restored rectangle of a maximised or minimised window.
    const QRect g
        = (form->isMaximized() || form->isMinimized() || form->isFullScreen()) && form->normalGeometry().isValid()
        ? form->normalGeometry()
        : QRect(form->pos(), form->size());
    settings::IniFile(m_iniPath).writeString(
        section, key, settings::formatFormPosition({ g.x(), g.y(), g.width(), g.height() }));
}

void storeFormPosition(QWidget* form, const std::string& iniPath, const std::string& section, const std::string& key)
{
    reportingErrors(form, [&] { WindowPosition(iniPath).writeFormPosition(form, section, key); });
}

} // namespace sheaf::ui
