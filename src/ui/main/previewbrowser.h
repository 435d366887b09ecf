#pragma once
// The preview tab: shows the item's HTML page, which is Shift-JIS, decoded
// with the tool set's own codec (links to other pages decode the same way).
// A link is never followed behind the window's back: one to another local
// file is handed to the window, which selects that page's item; other
// addresses go to the desktop's opener; an anchor on the page scrolls there.
#include <QTextBrowser>

namespace sheaf::ui {

class PreviewBrowser : public QTextBrowser {
    Q_OBJECT
public:
    explicit PreviewBrowser(QWidget* parent);
    QVariant loadResource(int type, const QUrl& name) override;

signals:
    // A link to a local file, resolved against the page shown.
    void localLinkFollowed(const QUrl& url);
};

} // namespace sheaf::ui
