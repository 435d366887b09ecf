#pragma once
// The question every program asks before it writes a project file that
// another program changed after this one read it.
#include "project/fileidentity.h"

#include <QString>

#include <string>

class QWidget;

namespace sheaf::ui {

enum class DiskAnswer { Reload, Overwrite, Cancel };

// Asks whether to read the file again, write over it, or do neither (the
// default). reloadLoses says what reading again drops in this window ("the
// tree's changes"); a removed file offers only writing it again or not.
DiskAnswer askAboutChangedFile(QWidget* parent, const std::string& path, FileIdentity::Change change,
                               const QString& reloadLoses);

} // namespace sheaf::ui
