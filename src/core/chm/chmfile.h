#pragma once
// Reading a compiled help file: its objects, its system record (default
// topic, contents and index file names) and the site maps of its contents
// and index.
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sheaf::chm {
class ChmReader;
}

namespace sheaf::chm {

class ChmFile {
public:
    // Why open() failed.
    enum class Failure {
        None,
        Unreadable, // missing, a folder, no permission
        NotHelpFile, // some other kind of file
        Damaged, // a compiled help file whose structure does not hold
    };

    ChmFile();
    ~ChmFile();
    ChmFile(const ChmFile&) = delete;
    ChmFile& operator=(const ChmFile&) = delete;

    // False when the file cannot be opened as a compiled help file;
    // failure() and problem() then say why.
    bool open(const std::string& path);
    bool isOpen() const { return m_reader != nullptr; }
    Failure failure() const { return m_failure; }
    // The message of the failed open (Shift-JIS, naming the file; a damaged
    // file: "ヘルプファイルは 0x... バイト目で壊れています。", the path, what).
    const std::string& problem() const { return m_problem; }

    // The bytes of an object ("/html/P0000001.htm"), nullopt when absent.
    // Throws chm::ChmError (a SheafError) when the object's data is damaged.
    std::optional<std::string> read(const std::string& objectPath) const;
    bool contains(const std::string& objectPath) const;
    // The paths of the file's own objects ("/html/P0000001.htm"), without the
    // system's ("/#SYSTEM", "/$FIftiMain", "::DataSpace/..."), in the order
    // the file lists them.
    std::vector<std::string> objects() const;

    // From the system record; "/"-rooted, empty when not recorded.
    std::string defaultTopic() const { return m_defaultTopic; }
    std::string contentsFile() const { return m_contents; }
    std::string indexFile() const { return m_index; }
    // The title and the Windows language id (0x411 Japanese) the file states.
    std::string title() const;
    unsigned language() const;
    // The reader itself, null when not open.
    const chm::ChmReader* reader() const { return m_reader.get(); }

private:
    std::unique_ptr<chm::ChmReader> m_reader;
    Failure m_failure = Failure::None;
    std::string m_problem;
    std::string m_defaultTopic;
    std::string m_contents;
    std::string m_index;
};

// One entry of a site map: its name, its page and its nesting depth (0 = top).
struct SitemapEntry {
    std::string name;
    std::string local;
    int depth = 0;
};
// Entries of a contents or index file, in order; names and paths with their
// character references decoded.
std::vector<SitemapEntry> parseSitemap(const std::string& text);

} // namespace sheaf::chm
