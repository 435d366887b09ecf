#pragma once
// The page of the item on screen, as a document: its text, whether that
// differs from the file, the file's identity on disk, and the item's HTML
// page with its own text. Every write of a page or of its HTML page from the
// main window goes through here, under one set of rules:
// - only text that differs from what the file held is written, so visiting
//   an item leaves its file (and its date) alone;
// - a file that another program changed since it was read is never written
//   over unless the caller says so after asking (overwrite);
// - keyword 1 of the item is emptied only by the page-save command, and only
//   when it really writes modified text;
// - typing in the HTML page turns tag 1 on, so the hand-made page is kept.
#include "core/project/filedata.h"
#include "core/project/fileidentity.h"
#include "core/project/project.h"

#include <cstddef>
#include <string>

namespace sheaf::project {

class PageDocument {
public:
    enum class Opened {
        Page, // the item's page file was read
        Replaced, // it was missing: a new page file stands in for it
        NoPage, // nothing can be shown: empty, not editable, error() says why
    };
    struct OpenResult {
        Opened outcome = Opened::Page;
        std::string missingPath; // the page file that was not there
        std::string error; // NoPage: the message to show
    };

    // Shows item's page (the HTML page is not read yet). A missing page file
    // is replaced by a new one in the page folder that begins with the item's
    // title, and the item points at it. A path that names no regular file, a
    // file that cannot be read, or a missing one that cannot be replaced
    // leave the document without a page: nothing typed is ever written.
    OpenResult open(FILEDATA& item, Project& project);
    // Forgets the item (another project, the project read again).
    void close();
    // Reads the page file again and takes its text as the page's; false with
    // *error when it cannot be read (the document keeps its text).
    bool reload(std::string* error = nullptr);
    // The item's page file was moved or renamed with its present text: the
    // document follows the item's path.
    void followItemPath();

    FILEDATA* item() const { return m_item; }
    const std::string& path() const { return m_path; }
    bool hasPage() const { return m_item != nullptr && m_loaded; }
    // While an outside program (the external editor) has the page, the
    // window shows it read-only and never writes it.
    void setHeldOutside(bool held) { m_heldOutside = held; }
    bool heldOutside() const { return m_heldOutside; }
    bool isEditable() const { return hasPage() && !m_heldOutside; }

    // The text the editor holds now; unmappable counts characters that the
    // editor had to write as '?'.
    void setText(std::string bytes, std::size_t unmappable = 0);
    const std::string& text() const { return m_text; }
    // The text differs from what the file held when read or last written.
    bool isModified() const { return hasPage() && m_text != m_saved; }
    // The item's title from the text's first line; true when it changed.
    bool takeTitle();

    enum class SaveKind {
        Leaving, // the item is left, the project saved or the page handed on
        Command, // the page-save command: empties keyword 1 when it writes
    };
    enum class Saved { Unchanged, Written, ChangedOnDisk, Failed };
    struct SaveResult {
        Saved status = Saved::Unchanged;
        FileIdentity::Change change = FileIdentity::Change::None; // ChangedOnDisk: how
        std::string error; // Failed: the message
        std::size_t unmappable = 0; // Written: '?' written
    };
    // Writes the text when it is modified and editable. A file changed on
    // disk since it was read answers ChangedOnDisk and writes nothing unless
    // overwrite; a removed one is written again (nothing of anyone is lost).
    SaveResult save(SaveKind kind, bool overwrite = false);

    // The HTML page: html folder + the page's name with ".htm".
    std::string htmlPath() const;
    struct HtmlView {
        bool shown = false; // htmlText() is this item's HTML page
        std::string warning; // to show (a missing hand-made page, the settings)
    };
    // What the HTML tab shows: an edit not yet written is kept as it is;
    // with tag 1 the stored file (empty when there is none); without tag 1 a
    // fresh conversion of the text, written to the HTML file. Throws
    // SheafError when the conversion or its write fails.
    HtmlView showHtml();
    bool htmlShown() const { return m_htmlShown; }
    const std::string& htmlText() const { return m_htmlText; }
    // The HTML editor's text; true when this was the first change, which
    // turns tag 1 on.
    bool setHtmlText(std::string bytes);
    // The HTML editor was typed in: tag 1 goes on at once (true when it was off).
    bool markHtmlEdited();
    bool isHtmlModified() const { return m_htmlShown && m_htmlText != m_htmlSaved; }
    // Writes the HTML text when it is modified, with the rules of save().
    SaveResult saveHtml(bool overwrite = false);
    // Reads the HTML page again, dropping the edit; false with *error.
    bool reloadHtml(std::string* error = nullptr);

private:
    SaveResult write(const std::string& path, const std::string& data, FileIdentity& identity, bool overwrite,
        const std::string& failure);

    FILEDATA* m_item = nullptr;
    std::string m_path;
    std::string m_htmlFolder;
    std::string m_htmlIniPath;
    bool m_loaded = false;
    bool m_heldOutside = false;
    std::string m_text;
    std::string m_saved; // what the file held when read or last written
    std::size_t m_unmappable = 0;
    FileIdentity m_identity;

    bool m_htmlShown = false;
    std::string m_htmlText;
    std::string m_htmlSaved;
    FileIdentity m_htmlIdentity;
};

} // namespace sheaf::project
