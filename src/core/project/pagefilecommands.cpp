#include "core/project/pagefilecommands.h"

#include "core/error.h"
#include "core/fs/fsutil.h"
#include "core/fs/paths.h"
#include "core/project/journal.h"
#include "core/text/collate.h"
#include "core/text/sjis.h"
#include "core/text/text.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <unordered_set>

namespace sheaf::project {

void movePageFile(const std::string& from, const std::string& to)
{
    if (fs::renameFile(from, to))
        return;
    if (errno != EXDEV)
        throw SheafError(
            fs::failureText(sjis::sj("ファイルを移動できませんでした"), from + " -> " + to, fs::reasonText(errno)));
    // Another file system: the copy is complete and on disk before the original goes.
    const std::string data = fs::readFile(from, sjis::sj("ファイルを移動できませんでした"));
    fs::writeFileAtomic(to, data, sjis::sj("ファイルを移動できませんでした"));
    if (!fs::removeFile(from))
        throw SheafError(fs::failureText(sjis::sj("移動元のファイルを削除できませんでした（移動先にコピーはあります）"),
            from, fs::reasonText(errno)));
}

BranchMove movePageFilesOfBranch(Project& project, const OutlineNode* node, const std::string& folder)
{
    const Outline& outline = project.outline;
    BranchMove result;
    // Page files of the whole project, by folded path: a move never replaces one of them.
    std::unordered_set<std::string> pages;
    for (std::size_t i = 0; i < outline.size(); ++i)
        pages.insert(text::asciiLower(outline.nodeAt(i)->data->sFileName));
    struct Move {
        FILEDATA* item;
        std::string from;
        std::string to;
    };
    std::vector<Move> plan;
    const std::size_t first = outline.indexOf(node);
    const std::size_t last = outline.lastIndexOfSubtree(node);
    for (std::size_t i = first; i <= last; ++i) {
        FILEDATA& item = *outline.nodeAt(i)->data;
        const std::string target = fs::joinPath(folder, fs::fileNamePart(item.sFileName));
        if (text::asciiLower(target) == text::asciiLower(item.sFileName) || fs::sameFile(target, item.sFileName))
            continue; // already there, however the folder was spelt
        if (pages.count(text::asciiLower(target)) != 0 && fs::exists(target)) {
            result.kept.push_back(&item);
            continue;
        }
        pages.insert(text::asciiLower(target));
        plan.push_back({ &item, item.sFileName, target });
    }
    if (plan.empty())
        return result;

    // The project as it will be once every file has moved: a project file
    // that holds it tells the next program that the change was complete.
    const auto imageWith = [&](const auto& moved) {
        for (const Move& m : plan)
            m.item->sFileName = moved(m) ? m.to : m.from;
        return project.image();
    };
    ChangeJournal journal;
    journal.direction = ChangeJournal::Direction::RollBack;
    for (const Move& m : plan)
        journal.entries.push_back({ m.from, {}, m.to });
    journal.projectFile = project.savePath();
    journal.projectBytes = imageWith([](const Move&) { return true; });
    imageWith([](const Move&) { return false; });
    journal.write(project.paths.projectPath);

    std::unordered_set<const FILEDATA*> done;
    for (const Move& m : plan) {
        try {
            movePageFile(m.from, m.to);
            m.item->sFileName = m.to;
            done.insert(m.item);
            ++result.moved;
        } catch (const SheafError& e) {
            result.failed.emplace_back(m.item, e.what());
        }
    }
    journal.syncFolders();
    if (!result.failed.empty()) {
        // Only the moves that were made are to be kept or undone.
        std::erase_if(journal.entries, [&](const JournalEntry& e) {
            return std::none_of(
                plan.begin(), plan.end(), [&](const Move& m) { return m.from == e.from && done.count(m.item); });
        });
        journal.projectBytes = imageWith([&](const Move& m) { return done.count(m.item) != 0; });
        journal.write(project.paths.projectPath);
    }
    try {
        project.save();
    } catch (const SheafError&) {
        // The project file keeps the old paths: so do the files, and nobody
        // is left a journal that a later save would contradict.
        for (auto it = plan.rbegin(); it != plan.rend(); ++it) {
            if (!done.count(it->item))
                continue;
            movePageFile(it->to, it->from);
            it->item->sFileName = it->from;
        }
        ChangeJournal::remove(project.paths.projectPath);
        throw;
    }
    ChangeJournal::remove(project.paths.projectPath);
    return result;
}

std::vector<std::string> sortedNoCase(std::vector<std::string> paths)
{
    return localeSorted(std::move(paths), text::LetterCase::Ignore);
}

} // namespace sheaf::project
