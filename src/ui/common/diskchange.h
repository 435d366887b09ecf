#pragma once
// The question every program asks before it writes a file (a project file, a
// page, an HTML page) that another program changed after this one read it.
#include "core/project/fileidentity.h"

#include <QString>

#include <string>

class QWidget;

namespace sheaf::ui {

enum class DiskAnswer { Reload, Overwrite, Discard, Cancel };

struct DiskQuestion {
    QString fileLabel; // "SHF3 ファイル" when empty
    bool offerDiscard = false; // closing: "書き込まずに終了" leaves the file as it is
};

// Asks whether to read the file again, write over it, or do neither (the
// default). reloadLoses says what reading again drops in this window ("the
// tree's changes"); a removed file offers only writing it again or not.
DiskAnswer askAboutChangedFile(QWidget* parent, const std::string& path, project::FileIdentity::Change change,
    const QString& reloadLoses, const DiskQuestion& question = {});

} // namespace sheaf::ui
