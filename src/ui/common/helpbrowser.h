#pragma once
// The page pane of the help viewer: pages, style sheets and images come out
// of the compiled file; pages are Shift-JIS and decoded with the tool set's
// codec. Links are followed here, not by the desktop: a relative link or an
// anchor goes to its topic inside the help file, a web or mail address goes
// to the desktop's opener.
#include <QStringList>
#include <QTextBrowser>

namespace sheaf::chm {
class ChmFile;
}

namespace sheaf::ui {

class ChmBrowser : public QTextBrowser {
    Q_OBJECT
public:
    ChmBrowser(QWidget* parent, const chm::ChmFile& chm);
    QVariant loadResource(int type, const QUrl& name) override;

    // Shows the topic ("html/P0000131.htm", "html/P0000131.htm#anchor");
    // false (with a note in the pane) when the help file does not hold it
    // or its data is damaged.
    bool showTopic(const QString& topic);
    // The topic shown, without the leading '/' and without its anchor.
    QString topic() const;
    // Marks every occurrence of the words in the page shown (search results).
    void highlight(const QStringList& words);
    // Follows a link of the page as a click does.
    void followLink(const QUrl& link);

private:
    const chm::ChmFile& m_chm;
};

// "chm:/html/P0000001.htm#a" for "html/P0000001.htm#a".
QUrl chmTopicUrl(const QString& topic);

} // namespace sheaf::ui
