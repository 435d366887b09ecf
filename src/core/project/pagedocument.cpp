#include "core/project/pagedocument.h"

#include "core/error.h"
#include "core/fs/fsutil.h"
#include "core/fs/paths.h"
#include "core/html/texttohtml.h"
#include "core/project/pagefiles.h"
#include "core/text/sjis.h"
#include "core/text/text.h"

namespace sheaf::project {

using sjis::sj;

namespace {

// Answers the text up to the first CR or LF, or all of it when there is none: "Title\r\nbody"
// gives "Title".
std::string_view firstLineOf(const std::string& text)
{
    // CR and LF are never trail bytes of a double-byte character.
    const std::size_t end = text.find_first_of("\r\n");
    return std::string_view(text).substr(0, end == std::string::npos ? text.size() : end);
}

} // namespace

PageDocument::OpenResult PageDocument::open(FILEDATA& item, Project& project)
{
    // Starts from a blank document, so the HTML state, held-outside flag and identity of the
    // previous item never carry over.
    close();
    m_item = &item;
    m_path = item.sFileName;
    m_htmlFolder = project.paths.htmlFolder;
    m_htmlIniPath = project.paths.htmlIniPath;

    OpenResult result;
    fs::FileKind kind = fs::fileKind(m_path);
    if (kind == fs::FileKind::Missing) {
        result.missingPath = m_path;
        try {
            // The title stays the item's: leaving the item takes it from the first line.
            m_path = createPageFile(project.paths.pageFolder, project.nextSerial, m_path, item.sTitle);
        } catch (const SheafError& e) {
            result.outcome = Opened::NoPage;
            result.error = sj("このページのファイル\n    ") + result.missingPath
                + sj("\nは存在しません。代わりのページファイルも作成できないため、このページは編集できません。\n\n")
                + e.what();
            return result;
        }
        // The item is pointed at the new file only after it was created; when creation throws, the
        // item keeps its old path.
        item.sFileName = m_path;
        result.outcome = Opened::Replaced;
        kind = fs::FileKind::Regular;
    }
    std::string reason;
    std::optional<FileIdentity> identity;
    if (kind == fs::FileKind::Regular)
        identity = FileIdentity::read(m_path, &m_text, &reason);
    else
        reason = fs::fileKindText(kind);
    if (!identity) {
        // A folder, FIFO or device, or a file that cannot be read: nothing is shown or written.
        m_text.clear();
        result.outcome = Opened::NoPage;
        result.error = fs::failureText(sj("ページファイルを読み込めませんでした"), m_path, reason);
        return result;
    }
    m_identity = *identity;
    // The saved copy equals the text, so isModified stays false until the editor changes
    // something, and visiting writes nothing.
    m_saved = m_text;
    m_loaded = true;
    return result;
}

void PageDocument::close()
{
    *this = PageDocument();
}

bool PageDocument::reload(std::string* error)
{
    if (!m_item)
        return false;
    std::string bytes;
    // Reads into a local buffer so that a failed read leaves the current text and identity
    // untouched.
    const auto identity = FileIdentity::read(m_path, &bytes, error);
    if (!identity)
        return false;
    m_identity = *identity;
    m_text = m_saved = std::move(bytes);
    // The text now comes straight from the file, so no character was replaced by '?'.
    m_unmappable = 0;
    m_loaded = true;
    return true;
}

void PageDocument::followItemPath()
{
    if (!m_item || m_item->sFileName == m_path)
        return;
    m_path = m_item->sFileName;
    // The identity is taken from the file at its new path without reading it, so the edited text
    // stays and a later save checks against that file.
    m_identity = FileIdentity::current(m_path);
}

void PageDocument::setText(std::string bytes, std::size_t unmappable)
{
    if (!hasPage())
        return; // nothing typed over a page that could not be shown is taken
    m_text = std::move(bytes);
    m_unmappable = unmappable;
}

bool PageDocument::takeTitle()
{
    if (!hasPage())
        return false;
    std::string title = text::titleFromFirstLine(firstLineOf(m_text));
    if (title == m_item->sTitle)
        return false;
    m_item->sTitle = std::move(title);
    return true;
}

PageDocument::SaveResult PageDocument::write(const std::string& path, const std::string& data, FileIdentity& identity,
    bool overwrite, const std::string& failure)
{
    SaveResult result;
    // Only Changed stops the write; any other answer, such as a removed file, falls through and
    // the file is written again.
    const FileIdentity::Change change = identity.check();
    if (change == FileIdentity::Change::Changed && !overwrite) {
        result.status = Saved::ChangedOnDisk;
        result.change = change;
        return result;
    }
    try {
        fs::writeFileAtomic(path, data, failure);
    } catch (const SheafError& e) {
        result.status = Saved::Failed;
        result.error = e.what();
        return result;
    }
    // The identity is taken from what was just written, so the next check does not see this write
    // as someone else's change.
    identity = FileIdentity::written(path, data);
    result.status = Saved::Written;
    return result;
}

PageDocument::SaveResult PageDocument::save(SaveKind kind, bool overwrite)
{
    // A default result means Unchanged: nothing is written.
    if (!isEditable() || !isModified())
        return {};
    SaveResult result = write(m_path, m_text, m_identity, overwrite, sj("テキストのファイルへの出力に失敗しました"));
    if (result.status != Saved::Written)
        return result;
    // The saved copy moves only after a successful write; after ChangedOnDisk or Failed the page
    // stays modified and can be saved again.
    m_saved = m_text;
    result.unmappable = m_unmappable;
    // Keyword 1 is emptied only by the command and only once modified text was written.
    if (kind == SaveKind::Command)
        m_item->sKeyword1.clear();
    return result;
}

std::string PageDocument::htmlPath() const
{
    return m_item ? fs::htmlFileName(m_htmlFolder, m_path) : std::string();
}

PageDocument::HtmlView PageDocument::showHtml()
{
    HtmlView view;
    if (!hasPage())
        return view;
    view.shown = true;
    if (isHtmlModified())
        return view; // an edit that could not be written yet stays on screen
    const std::string path = htmlPath();
    if (m_item->bTag1) {
        std::string bytes;
        if (const auto identity = FileIdentity::read(path, &bytes)) {
            m_htmlIdentity = *identity;
        } else {
            view.warning = sj("タグ１はオンですが、対応する HTML ファイルがありません。");
            m_htmlIdentity = FileIdentity::current(path);
        }
        // When the file could not be read, both copies stay empty, so the tab shows an empty page
        // that is not yet modified.
        m_htmlText = m_htmlSaved = std::move(bytes);
        m_htmlShown = true;
        return view;
    }
    html::TextToHtml converter(m_htmlIniPath);
    view.warning = converter.settingsWarning();
    std::vector<std::string> result;
    converter.convertLines(text::splitLines(m_text), result);
    std::string converted = text::joinLines(result);
    // The HTML of an item without tag 1 is made from its text: it can be made again.
    fs::writeFileAtomic(path, converted, sj("HTML ファイルを書き込めませんでした"), false);
    m_htmlIdentity = FileIdentity::written(path, converted);
    m_htmlText = m_htmlSaved = std::move(converted);
    m_htmlShown = true;
    return view;
}

bool PageDocument::setHtmlText(std::string bytes)
{
    if (!m_htmlShown)
        return false;
    m_htmlText = std::move(bytes);
    // Answers true only when the text really differs and tag 1 was off; text set back to the saved
    // bytes leaves tag 1 alone.
    if (!isHtmlModified() || m_item->bTag1)
        return false;
    m_item->bTag1 = 1;
    return true;
}

bool PageDocument::markHtmlEdited()
{
    if (!m_htmlShown || m_item->bTag1)
        return false;
    m_item->bTag1 = 1;
    return true;
}

PageDocument::SaveResult PageDocument::saveHtml(bool overwrite)
{
    if (!isHtmlModified())
        return {};
    SaveResult result
        = write(htmlPath(), m_htmlText, m_htmlIdentity, overwrite, sj("HTML ファイルを書き込めませんでした"));
    // On ChangedOnDisk or Failed the HTML stays modified, so showHtml keeps showing the edit.
    if (result.status == Saved::Written)
        m_htmlSaved = m_htmlText;
    return result;
}

bool PageDocument::reloadHtml(std::string* error)
{
    if (!m_htmlShown)
        return false;
    std::string bytes;
    const auto identity = FileIdentity::read(htmlPath(), &bytes, error);
    if (!identity)
        return false;
    m_htmlIdentity = *identity;
    m_htmlText = m_htmlSaved = std::move(bytes);
    return true;
}

} // namespace sheaf::project
