/*
 * Writes, reads and replays a journal of file renames plus an optional new project file, so that
 * an interrupted change can be finished or undone later. The text is a magic line, a direction
 * byte, 'E' entries of three length-prefixed paths, an optional 'P' record (project path, bytes,
 * legacy file to remove) and a '.' end mark. recoverInterruptedChange takes the lock and checks
 * that every named path lies in the project folder and is no bookkeeping file. It then rolls
 * forward or back, writes the project file, and removes the journal only when nothing failed.
 */
#include "core/project/journal.h"

#include "core/error.h"
#include "core/fs/fsutil.h"
#include "core/fs/paths.h"
#include "core/project/project.h"
#include "core/project/projectlock.h"
#include "core/text/sjis.h"

#include <cerrno>
#include <cstdlib>
#include <set>
#include <sys/stat.h>
#include <utility>

namespace sheaf::project {
namespace {

using sjis::sj;

const char* const kMagic = "sheaf3 journal 1\n";

// Each field is its length in decimal, a colon and the raw bytes, so any byte, colons included,
// can appear: "abc" becomes "3:abc".
void putField(std::string& out, const std::string& s)
{
    out += std::to_string(s.size());
    out += ':';
    out += s;
}

bool getField(std::string_view in, std::size_t& pos, std::string& s)
{
    // At most 12 digits keeps n from overflowing, and the length must fit in what follows the
    // colon: "3:ab" fails, while "3:abc" reads "abc" and moves pos past it.
    const std::size_t colon = in.find(':', pos);
    if (colon == std::string::npos || colon == pos || colon - pos > 12)
        return false;
    std::size_t n = 0;
    for (std::size_t i = pos; i < colon; ++i) {
        if (in[i] < '0' || in[i] > '9')
            return false;
        n = n * 10 + static_cast<std::size_t>(in[i] - '0');
    }
    if (n > in.size() - colon - 1)
        return false;
    s = std::string(in.substr(colon + 1, n));
    pos = colon + 1 + n;
    return true;
}

std::optional<ChangeJournal> parseJournal(std::string_view in)
{
    if (!in.starts_with(kMagic))
        return std::nullopt;
    ChangeJournal j;
    std::size_t pos = std::string(kMagic).size();
    if (pos >= in.size())
        return std::nullopt;
    // The byte is taken as the direction before the check below, and anything but 'F' or 'B'
    // rejects the whole journal.
    j.direction = in[pos] == 'F' ? ChangeJournal::Direction::RollForward : ChangeJournal::Direction::RollBack;
    if (in[pos] != 'F' && in[pos] != 'B')
        return std::nullopt;
    ++pos;
    while (pos < in.size()) {
        const char tag = in[pos++];
        if (tag == 'E') {
            JournalEntry e;
            if (!getField(in, pos, e.from) || !getField(in, pos, e.temporary) || !getField(in, pos, e.to))
                return std::nullopt;
            j.entries.push_back(std::move(e));
        } else if (tag == 'P') {
            std::string bytes;
            if (!getField(in, pos, j.projectFile) || !getField(in, pos, bytes) || !getField(in, pos, j.legacyToRemove))
                return std::nullopt;
            j.projectBytes = std::move(bytes);
        } else if (tag == '.') {
            // The end mark must be the last byte; trailing bytes, or text that ends without the
            // mark, make the journal unreadable.
            return pos == in.size() ? std::optional<ChangeJournal>(std::move(j)) : std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    return std::nullopt; // no end mark
}

// Folder and name of a path as the system splits it: at its last '/' (never
// a trail byte of Shift-JIS).
std::pair<std::string, std::string> splitAtSlash(const std::string& path)
{
    // A path without '/' lies in "."; "/a" splits into "/" and "a".
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return { ".", path };
    return { slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1) };
}

// Why the journal must not be acted on, nullopt when it may.
std::optional<std::string> refusal(const ChangeJournal& j, const std::string& projectPath)
{
    // The project folder is resolved once. bookkeeping holds the file identities of the project
    // file under each extension, the journal and the lock, so a path spelt another way that
    // reaches one of them is still caught.
    const std::string root = fs::realNativePath(fs::folderPart(projectPath));
    const std::string journalPath = ChangeJournal::pathFor(projectPath);
    std::set<fs::FileId> bookkeeping;
    for (const std::string& f : { projectPath, fs::changeExtension(projectPath, ".shf3"),
             fs::changeExtension(projectPath, ".shf"), journalPath, ProjectLock::lockPath(projectPath) })
        if (const auto id = fs::fileId(f))
            bookkeeping.insert(*id);
    const auto outside = [&](const std::string& path) -> std::optional<std::string> {
        // Folders are compared resolved: a page or html folder that is a
        // symbolic link to elsewhere lies elsewhere, so it confines nothing.
        const auto [folder, name] = splitAtSlash(path);
        // The name must be a plain entry, not empty, "." or "..", and its resolved folder must lie
        // within the project's.
        if (name.empty() || name == "." || name == ".." || !fs::isWithin(fs::realNativePath(folder), root))
            return fs::failureText(sj("プロジェクトのフォルダの外のファイルを指しています"), path, {});
        return std::nullopt;
    };
    // One of the project's own files, spelt in any way, in its folder.
    const auto projectOwn = [&](const std::string& path, const std::string& own) {
        const auto [folder, name] = splitAtSlash(path);
        const auto [ownFolder, ownName] = splitAtSlash(own);
        return name == ownName && fs::sameFile(folder, ownFolder);
    };
    for (const auto& e : j.entries) {
        for (const std::string* p : { &e.from, &e.temporary, &e.to }) {
            // An entry may have no temporary; its empty field is skipped rather than checked.
            if (p == &e.temporary && p->empty())
                continue;
            if (auto problem = outside(*p))
                return problem;
            struct stat st { };
            // lstat looks at a link itself: a path that exists must be a regular file or a
            // symbolic link and not one of the bookkeeping files, while a path that does not exist
            // yet passes.
            if (::lstat(fs::toNative(*p).c_str(), &st) == 0
                && ((!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
                    || bookkeeping.count(
                        { static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino) })))
                return fs::failureText(sj("ページファイルではないファイルを指しています"), *p, {});
        }
    }
    if (j.projectBytes) {
        const std::string own = fs::changeExtension(projectPath, ".shf3");
        // The project bytes may only go to this project's .shf3, matched by name and by folder
        // identity.
        if (!projectOwn(j.projectFile, own))
            return fs::failureText(
                sj("このプロジェクトのものではないファイルに書き込もうとしています"), j.projectFile, {});
        // The project file itself may be a link: what it is written into must lie in the folders too.
        if (fs::isSymbolicLink(own))
            return fs::failureText(sj("プロジェクトファイルがシンボリックリンクです"), own, {});
        if (!j.legacyToRemove.empty() && !projectOwn(j.legacyToRemove, fs::changeExtension(projectPath, ".shf")))
            return fs::failureText(
                sj("このプロジェクトのものではないファイルを削除しようとしています"), j.legacyToRemove, {});
    }
    return std::nullopt;
}

// Undoes what was done: files at their temporaries go back, files moved
// without one come back when their old name is free.
std::vector<std::string> rollBack(const ChangeJournal& j)
{
    std::vector<std::string> problems;
    // Entries are undone last first. Each file is looked for at its temporary, or at its new name
    // when it had none, and moved back only when its old name is free, so rolling back twice
    // changes nothing.
    for (auto it = j.entries.rbegin(); it != j.entries.rend(); ++it) {
        const std::string& at = it->temporary.empty() ? it->to : it->temporary;
        if (!fs::exists(at) || (fs::exists(it->from)))
            continue;
        if (!fs::renameFile(at, it->from, false))
            problems.push_back(fs::failureText(sj("ファイル名を元に戻せませんでした"), at, fs::reasonText(errno)));
    }
    return problems;
}

std::vector<std::string> rollForward(const ChangeJournal& j)
{
    std::vector<std::string> problems;
    // Entries are redone in order. A file already gone from its temporary or old name counts as
    // moved, and an occupied new name is reported instead of overwritten.
    for (const auto& e : j.entries) {
        const std::string& at = e.temporary.empty() ? e.from : e.temporary;
        if (!fs::exists(at))
            continue; // already at its new name
        if (fs::exists(e.to)) {
            problems.push_back(fs::failureText(sj("新しいファイル名のファイルがすでにあります"), e.to, {}));
            continue;
        }
        if (!fs::renameFile(at, e.to, false))
            problems.push_back(fs::failureText(sj("ファイル名を変更できませんでした"), at, fs::reasonText(errno)));
    }
    return problems;
}

} // namespace

std::optional<ChangeJournal> ChangeJournal::parse(std::string_view text)
{
    return parseJournal(text);
}

std::string ChangeJournal::pathFor(const std::string& projectPath)
{
    return fs::changeExtension(projectPath, ".shf3") + ".journal";
}

std::string ChangeJournal::text() const
{
    std::string out = kMagic;
    out += direction == Direction::RollForward ? 'F' : 'B';
    for (const auto& e : entries) {
        out += 'E';
        putField(out, e.from);
        putField(out, e.temporary);
        putField(out, e.to);
    }
    if (projectBytes) {
        out += 'P';
        putField(out, projectFile);
        putField(out, *projectBytes);
        putField(out, legacyToRemove);
    }
    out += '.';
    return out;
}

void ChangeJournal::write(const std::string& projectPath) const
{
    fs::replaceFileAtomic(pathFor(projectPath), text(), sj("変更の記録（ジャーナル）を書き込めませんでした"));
}

void ChangeJournal::syncFolders() const
{
    std::set<std::string> folders;
    for (const auto& e : entries) {
        folders.insert(fs::folderPart(e.from));
        folders.insert(fs::folderPart(e.to));
    }
    // Syncing the folder of a made-up entry syncs the folder itself; the set syncs each folder
    // once, however many entries share it.
    for (const auto& f : folders)
        fs::syncFolderOf(fs::joinPath(f, "x"));
}

void ChangeJournal::remove(const std::string& projectPath)
{
    const std::string path = pathFor(projectPath);
    fs::removeFile(path);
    // The folder is synced after the removal so that the journal's absence reaches the disk.
    fs::syncFolderOf(path);
}

Recovery recoverInterruptedChange(const std::string& projectPath)
{
    Recovery r;
    const std::string journalPath = ChangeJournal::pathFor(projectPath);
    // Without a journal there is nothing to recover, and found stays false.
    if (!fs::exists(journalPath))
        return r;
    r.found = true;
    // A program that holds the lock may be making this change right now.
    ProjectLock own;
    std::optional<LockOwner> owner;
    switch (own.take(projectPath, false, &owner)) {
    case ProjectLock::Outcome::Taken:
        break;
    case ProjectLock::Outcome::HeldByOther:
        // A lock held by this very process counts as taken.
        if (owner && owner->isThisProcess())
            break;
        r.message = sj("別のプログラムがこのプロジェクトのファイルを変更中です。")
            + (owner ? lockHeldMessage(*owner) : std::string());
        return r;
    case ProjectLock::Outcome::Failed:
        // Without the lock nobody can tell whether the change is going on.
        r.message = sj("中断された変更の記録（ジャーナル）がありますが、")
            + lockFailedMessage(ProjectLock::lockPath(projectPath), own.failure()) + sj("\n記録はそのままにしました:\n")
            + journalPath;
        return r;
    }
    // A journal that is a symbolic link is left untouched.
    if (fs::isSymbolicLink(journalPath)) {
        r.message = fs::failureText(
            sj("中断された変更の記録（ジャーナル）がシンボリックリンクのため、そのままにしました"), journalPath, {});
        return r;
    }
    const auto text = fs::tryReadFile(journalPath);
    const auto journal = text ? parseJournal(*text) : std::nullopt;
    if (!journal) {
        r.message = fs::failureText(
            sj("中断された変更の記録（ジャーナル）を読めないため、そのままにしました"), journalPath, {});
        return r;
    }
    if (const auto refused = refusal(*journal, projectPath)) {
        r.message
            = fs::failureText(sj("中断された変更の記録（ジャーナル）が、このプロジェクトのフォルダの外のファイルか、"
                                 "ページファイルではないファイルを指しているため、何も変更せずにそのままにしました。"
                                 "記録を確かめてから削除してください"),
                journalPath, *refused);
        return r;
    }
    // The change counts as finished when the project file already holds exactly the journaled
    // bytes; a journal without project bytes is never finished this way.
    const auto finished = [&] {
        if (!journal->projectBytes)
            return false;
        const auto now = fs::tryReadFile(journal->projectFile);
        return now && *now == *journal->projectBytes;
    };
    std::vector<std::string> problems;
    if (finished()) {
        r.message = sj("中断されていた変更は完了していました。");
    } else if (journal->direction == ChangeJournal::Direction::RollBack) {
        problems = rollBack(*journal);
        r.message = sj("中断されていた変更を取り消し、ファイルを元の名前に戻しました。");
    } else {
        problems = rollForward(*journal);
        // Folders are synced after the renames and before the project file is written, so the
        // renames reach the disk before the new project file does.
        journal->syncFolders();
        if (problems.empty() && journal->projectBytes) {
            try {
                fs::writeFileAtomic(
                    journal->projectFile, *journal->projectBytes, sj("SHF3 ファイルを作成できませんでした"));
            } catch (const SheafError& e) {
                problems.push_back(e.what());
            }
        }
        r.message = sj("中断されていた変更を最後まで行いました。");
    }
    // The legacy file is removed only after finished() confirms again that the project file holds
    // the new bytes.
    if (problems.empty() && journal->projectBytes && !journal->legacyToRemove.empty() && finished())
        fs::removeFile(journal->legacyToRemove);
    // On any problem the journal stays, so a later recovery can try again.
    if (!problems.empty()) {
        r.message = sj("中断されていた変更を元に戻せませんでした。記録（ジャーナル）は残してあります:\n") + journalPath;
        for (const auto& p : problems)
            r.message += "\n" + p;
        return r;
    }
    // Folders are synced before the journal goes, so the journal is removed only after the renames
    // are on disk.
    journal->syncFolders();
    ChangeJournal::remove(projectPath);
    r.done = true;
    return r;
}

} // namespace sheaf::project
