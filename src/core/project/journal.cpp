#include "project/journal.h"

#include "common/error.h"
#include "common/fsutil.h"
#include "common/paths.h"
#include "common/sjis.h"
#include "project/projectlock.h"

#include <cerrno>
#include <set>

namespace sheaf {
namespace {

using sjis::sj;

const char* const kMagic = "sheaf3 journal 1\n";

void putField(std::string& out, const std::string& s)
{
    out += std::to_string(s.size());
    out += ':';
    out += s;
}

bool getField(const std::string& in, std::size_t& pos, std::string& s)
{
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
    s = in.substr(colon + 1, n);
    pos = colon + 1 + n;
    return true;
}

std::optional<ChangeJournal> parse(const std::string& in)
{
    if (in.compare(0, std::string(kMagic).size(), kMagic) != 0)
        return std::nullopt;
    ChangeJournal j;
    std::size_t pos = std::string(kMagic).size();
    if (pos >= in.size())
        return std::nullopt;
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
            return pos == in.size() ? std::optional<ChangeJournal>(std::move(j)) : std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    return std::nullopt; // no end mark
}

// Undoes what was done: files at their temporaries go back, files moved
// without one come back when their old name is free.
std::vector<std::string> rollBack(const ChangeJournal& j)
{
    std::vector<std::string> problems;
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

std::string ChangeJournal::pathFor(const std::string& projectPath)
{
    return changeExtension(projectPath, ".shf3") + ".journal";
}

void ChangeJournal::write(const std::string& projectPath) const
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
    fs::writeFileAtomic(pathFor(projectPath), out, sj("変更の記録（ジャーナル）を書き込めませんでした"));
}

void ChangeJournal::syncFolders() const
{
    std::set<std::string> folders;
    for (const auto& e : entries) {
        folders.insert(folderPart(e.from));
        folders.insert(folderPart(e.to));
    }
    for (const auto& f : folders)
        fs::syncFolderOf(joinPath(f, "x"));
}

void ChangeJournal::remove(const std::string& projectPath)
{
    const std::string path = pathFor(projectPath);
    fs::removeFile(path);
    fs::syncFolderOf(path);
}

Recovery recoverInterruptedChange(const std::string& projectPath)
{
    Recovery r;
    const std::string journalPath = ChangeJournal::pathFor(projectPath);
    if (!fs::exists(journalPath))
        return r;
    r.found = true;
    // A program that holds the lock may be making this change right now.
    ProjectLock own;
    std::optional<LockOwner> owner;
    if (own.take(projectPath, false, &owner) != ProjectLock::Outcome::Taken && !(owner && owner->isThisProcess())) {
        r.message = sj("別のプログラムがこのプロジェクトのファイルを変更中です。") +
                    (owner ? lockHeldMessage(*owner) : std::string());
        return r;
    }
    const auto text = fs::tryReadFile(journalPath);
    const auto journal = text ? parse(*text) : std::nullopt;
    if (!journal) {
        r.message = fs::failureText(sj("中断された変更の記録（ジャーナル）を読めないため、そのままにしました"), journalPath, {});
        return r;
    }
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
        journal->syncFolders();
        if (problems.empty() && journal->projectBytes) {
            try {
                fs::writeFileAtomic(journal->projectFile, *journal->projectBytes, sj("SHF3 ファイルを作成できませんでした"));
            } catch (const SheafError& e) {
                problems.push_back(e.what());
            }
        }
        r.message = sj("中断されていた変更を最後まで行いました。");
    }
    if (problems.empty() && journal->projectBytes && !journal->legacyToRemove.empty() && finished())
        fs::removeFile(journal->legacyToRemove);
    if (!problems.empty()) {
        r.message = sj("中断されていた変更を元に戻せませんでした。記録（ジャーナル）は残してあります:\n") + journalPath;
        for (const auto& p : problems)
            r.message += "\n" + p;
        return r;
    }
    journal->syncFolders();
    ChangeJournal::remove(projectPath);
    r.done = true;
    return r;
}

} // namespace sheaf
