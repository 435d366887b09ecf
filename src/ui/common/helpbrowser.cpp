/*
 * Serves the help viewer's page pane out of the help file and keeps its links inside that file.
 * Topics become chm: URLs through chmTopicUrl. loadResource answers every chm: or relative name
 * with bytes read from the ChmFile and passes other names to QTextBrowser. showTopic checks that a
 * page is present and readable before calling setSource, so a missing or damaged page leaves a
 * note in the pane instead of a blank. A click reaches followLink, which sends web and mail links
 * to the desktop and chm: links back through showTopic. highlight marks words with extra
 * selections, and the sourceChanged connection clears them on the next page.
 */
#include "ui/common/helpbrowser.h"

#include "core/chm/chmerror.h"
#include "core/chm/chmfile.h"
#include "ui/common/interaction.h"
#include "ui/common/qtext.h"

#include <QTextDocument>
#include <QUrl>

namespace sheaf::ui {
namespace {

// Every page of the help file lives under this scheme, so a relative link resolved against
// source() stays inside the file.
const QString kScheme = QStringLiteral("chm");

// These are the only schemes followLink passes to the desktop; any other scheme that is not chm:
// is dropped.
bool isDesktopScheme(const QString& scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto")
        || scheme == QLatin1String("ftp");
}

// A message of the help file's reader as a page: its lines as they stand.
QString messagePage(const std::string& message)
{
    // The text is escaped before the newlines are replaced, so the inserted <br> tags are not
    // escaped themselves.
    return QStringLiteral("<p>") + qs(message).toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"))
        + QStringLiteral("</p>");
}

} // namespace

// Example: "html/a.htm#x" has its '#' at 10, so the path is "html/a.htm", the URL path is
// "/html/a.htm" and the fragment is "x". A topic with or without a leading '/' gives the same URL,
// and a topic without '#' gets no fragment.
QUrl chmTopicUrl(const QString& topic)
{
    const qsizetype hash = topic.indexOf(QLatin1Char('#'));
    const QString path = hash < 0 ? topic : topic.left(hash);
    QUrl url;
    url.setScheme(kScheme);
    url.setPath(path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path);
    if (hash >= 0)
        url.setFragment(topic.mid(hash + 1));
    return url;
}

ChmBrowser::ChmBrowser(QWidget* parent, const chm::ChmFile& chm)
    : QTextBrowser(parent)
    , m_chm(chm)
{
    // QTextBrowser would hand every link whose scheme is not file: to the
    // desktop, the help file's own pages among them.
    setOpenLinks(false);
    // With both switches off, anchorClicked is the only route a click takes, and it leads to
    // followLink.
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, &ChmBrowser::followLink);
    // Marks of a search belong to the page they were made on.
    connect(this, &QTextBrowser::sourceChanged, this, [this] { setExtraSelections({}); });
}

QVariant ChmBrowser::loadResource(int type, const QUrl& name)
{
    // A relative name is resolved against the page shown; for example "img/p.gif" on
    // chm:/html/a.htm becomes chm:/html/img/p.gif.
    if (name.scheme() != kScheme && !name.isRelative())
        return QTextBrowser::loadResource(type, name);
    const QUrl resolved = name.isRelative() ? source().resolved(name) : name;
    std::optional<std::string> bytes;
    try {
        bytes = m_chm.read(sj(resolved.path()));
    } catch (const chm::ChmError& e) {
        // A damaged page says so in its place; a damaged picture stays away.
        return type == QTextDocument::HtmlResource ? QVariant(messagePage(e.what())) : QVariant();
    }
    // When read gives no bytes, the empty QVariant leaves the resource missing.
    if (!bytes)
        return {};
    // Pages and style sheets are decoded to text with qs; anything else, such as an image, goes
    // out as raw bytes.
    if (type == QTextDocument::HtmlResource || type == QTextDocument::StyleSheetResource)
        return qs(*bytes);
    return QByteArray(bytes->data(), static_cast<qsizetype>(bytes->size()));
}

bool ChmBrowser::showTopic(const QString& topic)
{
    const QUrl url = chmTopicUrl(topic);
    if (!m_chm.contains(sj(url.path()))) {
        setHtml(u8("<p>このトピックはヘルプファイルにありません: ") + topic.toHtmlEscaped() + u8("</p>"));
        return false;
    }
    try {
        // The bytes are thrown away here. This read only tests the page, so a damaged page shows
        // its message instead of reaching setSource; loadResource reads it again.
        m_chm.read(sj(url.path()));
    } catch (const chm::ChmError& e) {
        setHtml(messagePage(e.what()));
        return false;
    }
    setSource(url);
    return true;
}

QString ChmBrowser::topic() const
{
    const QUrl url = source();
    // The path of a QUrl carries no fragment, and mid(1) drops the leading '/'.
    return url.scheme() == kScheme ? url.path().mid(1) : QString();
}

void ChmBrowser::followLink(const QUrl& link)
{
    if (isDesktopScheme(link.scheme())) {
        interaction().openUrl(link);
        return;
    }
    // Example: "#sec" on chm:/html/a.htm resolves to chm:/html/a.htm#sec.
    QUrl target = link.isRelative() ? source().resolved(link) : link;
    if (target.scheme() != kScheme)
        return; // file: and other schemes do not leave the help file
    QString topic = target.path().mid(1);
    // A link that is only a fragment, or a target with no path, stays on the topic shown and takes
    // the new anchor.
    if (topic.isEmpty() || (link.path().isEmpty() && link.hasFragment()))
        topic = this->topic(); // "#anchor": the page shown
    if (target.hasFragment())
        topic += QLatin1Char('#') + target.fragment();
    showTopic(topic);
}

void ChmBrowser::highlight(const QStringList& words)
{
    QList<QTextEdit::ExtraSelection> marks;
    QTextCharFormat format;
    format.setBackground(QColor(255, 235, 120));
    for (const QString& word : words) {
        QTextCursor at(document());
        // Each find starts after the previous match, and a null cursor ends the loop. With no find
        // flags, QTextDocument::find ignores case.
        while (!(at = document()->find(word, at)).isNull()) {
            QTextEdit::ExtraSelection mark;
            mark.cursor = at;
            mark.format = format;
            marks.append(mark);
        }
    }
    setExtraSelections(marks);
    if (!marks.isEmpty()) {
        // The selection is cleared so that the caret sits at the first match without selecting
        // text, and the view scrolls to it.
        QTextCursor first = marks.front().cursor;
        first.clearSelection();
        setTextCursor(first);
        ensureCursorVisible();
    }
}

} // namespace sheaf::ui
