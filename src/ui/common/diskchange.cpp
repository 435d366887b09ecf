#include "common/diskchange.h"

#include "common/interaction.h"
#include "common/qtext.h"

namespace sheaf::ui {

DiskAnswer askAboutChangedFile(QWidget* parent, const std::string& path, FileIdentity::Change change,
                               const QString& reloadLoses)
{
    const QString file = u8("SHF3 ファイル\n    ") + nativePath(path) + QLatin1Char('\n');
    if (change == FileIdentity::Change::Removed) {
        const int answer = interaction().choose(
            parent, MessageKind::Warning,
            file + u8("は、読み込んだ後に削除されたか、名前を変えられています。\nこのウィンドウの内容で書き直しますか？"),
            {u8("書き直す(&W)"), u8("キャンセル")}, 1);
        return answer == 0 ? DiskAnswer::Overwrite : DiskAnswer::Cancel;
    }
    QString text = file + u8("は、このウィンドウが読み込んだ後に、ほかのプログラムによって変更されています。\n\n") +
                   u8("読み込み直す: ファイルの内容を読み込み直します。") + reloadLoses + QLatin1Char('\n') +
                   u8("上書きする: このウィンドウの内容で書き直します。ほかのプログラムの変更は失われます。\n") +
                   u8("キャンセル: 何も書き込みません。");
    const int answer = interaction().choose(parent, MessageKind::Warning, text,
                                            {u8("読み込み直す(&R)"), u8("上書きする(&O)"), u8("キャンセル")}, 2);
    return answer == 0 ? DiskAnswer::Reload : answer == 1 ? DiskAnswer::Overwrite : DiskAnswer::Cancel;
}

} // namespace sheaf::ui
