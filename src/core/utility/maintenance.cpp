#include "core/utility/maintenance.h"

#include "core/fs/fsutil.h"
#include "core/fs/paths.h"
#include "core/project/journal.h"
#include "core/project/pagefilecommands.h"
#include "core/project/project.h"
#include "core/project/projectfile.h"
#include "core/project/projectlock.h"
#include "core/project/projectrecords.h"
#include "core/text/sjis.h"
#include "core/text/text.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace sheaf::utility {
namespace {

using sjis::sj;

// A failure while handling one entry: its text, then "番号 " and the entry's
// 0-based position on a line of its own.
std::string withPosition(const std::string& message, std::size_t position)
{
    return message + sj("\n番号 ") + std::to_string(position);
}

std::optional<std::int64_t> parseInteger(const std::string& text)
{
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The backup made before a renumbering: the project's bytes under "<base>_shf.bak".
std::string backupPathFor(const std::string& projectPath)
{
    return fs::joinPath(fs::folderPart(projectPath), fs::fileBaseName(projectPath) + "_shf.bak");
}

struct Rename {
    std::string from;
    std::string temporary;
    std::string to;
    int stage = 0; // 0 untouched, 1 at the temporary name, 2 at the new name
};

project::ChangeJournal journalOf(const std::vector<Rename>& plan, project::ChangeJournal::Direction direction)
{
    project::ChangeJournal j;
    j.direction = direction;
    for (const auto& r : plan)
        j.entries.push_back({ r.from, r.temporary, r.to });
    return j;
}

// Takes every file back to its temporary name, last renamed first.
void backToTemporaries(std::vector<Rename>& plan)
{
    for (auto it = plan.rbegin(); it != plan.rend(); ++it)
        if (it->stage == 2 && fs::renameFile(it->to, it->temporary, false))
            it->stage = 1;
}

// Puts every file at its temporary name back where it was.
void backToOldNames(std::vector<Rename>& plan)
{
    for (auto it = plan.rbegin(); it != plan.rend(); ++it)
        if (it->stage == 1 && fs::renameFile(it->temporary, it->from, false))
            it->stage = 0;
}

// A prefix becomes part of a file name: it may not lead out of its folder.
// Separators are looked for by characters (ソ is 83 5C).
bool prefixLeavesFolder(const std::string& prefix)
{
    return prefix.find("..") != std::string::npos || fs::lastSeparator(prefix) != std::string::npos;
}

} // namespace

project::ItemList readProject(const std::string& path, std::int32_t* nextSerial, project::FileIdentity* identity)
{
    project::ProjectRecords read = project::readProjectRecords(path, project::ProjectReader::Flavor::Utility);
    if (read.recovery.found && !read.recovery.done)
        throw SheafError(read.recovery.message);
    if (!read.complete)
        throw SheafError(read.error);
    if (identity)
        *identity = read.identity;
    if (nextSerial)
        *nextSerial = read.header.nNextSerial;
    return std::move(read.items);
}

ProjectState projectState(const std::string& path)
{
    ProjectState state;
    const project::ItemList items = readProject(path, &state.nextSerial, &state.identity);
    state.itemCount = static_cast<std::int32_t>(items.size());
    if (!items.empty()) {
        const auto [low, high] = std::minmax_element(
            items.begin(), items.end(), [](const auto& a, const auto& b) { return a->nSerial < b->nSerial; });
        state.serialRange = std::to_string((*low)->nSerial) + sj(" ～ ") + std::to_string((*high)->nSerial);
    }
    return state;
}

std::string renumberedName(const std::string& prefix, std::int64_t number)
{
    const int width = std::max<int>(0, 8 - static_cast<int>(prefix.size()));
    char digits[32];
    std::snprintf(digits, sizeof digits, "%0*lld", width, static_cast<long long>(number));
    return prefix + digits + ".txt";
}

std::optional<InputError> checkRenumberInput(
    const std::string& fileCount, const std::string& start, const std::string& prefix)
{
    const std::string notDigits = sj("数字以外の文字が含まれています");
    const auto count = parseInteger(fileCount);
    if (!count)
        return InputError { notDigits, InputField::FileCount };
    if (*count > 999999)
        return InputError { sj("ファイル数が異常に多いようです\n処理を中止します"), InputField::FileCount };
    const auto first = parseInteger(start);
    if (!first)
        return InputError { notDigits, InputField::StartSerial };
    if (*first < 1 || *first > 999999)
        return InputError { sj("シリアルの開始番号として入力可能な数値は 1 ～ 999,999 の範囲です"),
            InputField::StartSerial };
    if (prefix.empty())
        return InputError { sj("ファイル名のプリフィックスを入力してください"), InputField::Prefix, Severity::Warning };
    if (prefix == "P" || prefix == "p")
        return InputError { sj("プリフィックスとして、\"P\" または \"p\" は使えません"), InputField::Prefix,
            Severity::Warning };
    if (prefix.size() > 3)
        return InputError { sj("プリフィックスは、半角 3 文字以内です"), InputField::Prefix, Severity::Warning };
    if (prefixLeavesFolder(prefix))
        return InputError { sj("プリフィックスに \"/\"、\"\\\"、\"..\" は使えません"), InputField::Prefix,
            Severity::Warning };
    return std::nullopt;
}

RenumberResult renumber(
    const std::string& projectPath, const std::string& prefix, std::int32_t start, const std::function<void()>& step)
{
    RenumberResult result;
    result.backupPath = backupPathFor(projectPath);
    const std::string original = fs::readFile(projectPath, sj("指定の SHF3 ファイルをオープンできませんでした"));
    project::ItemList items = readProject(projectPath);

    // The whole plan first: which file goes where.
    std::vector<Rename> plan;
    std::unordered_map<std::string, std::size_t> owner; // every page file, by folded path
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Two items on one page file would each take a new name for it: the
        // second rename would find the file gone.
        const auto [first, fresh] = owner.emplace(text::asciiLower(items[i]->sFileName), i);
        if (!fresh)
            throw SheafError(
                sj("2 つの項目が同じページファイルを使っているため、番号を振り直せません。何も変更せずに中止します:\n")
                + items[i]->sFileName + sj("\n番号 ") + std::to_string(first->second) + " "
                + items[first->second]->sTitle + sj("\n番号 ") + std::to_string(i) + " " + items[i]->sTitle);
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string& from = items[i]->sFileName;
        const std::string to
            = fs::joinPath(fs::folderPart(from), renumberedName(prefix, start + static_cast<std::int64_t>(i)));
        if (text::asciiLower(to) != text::asciiLower(from) && fs::exists(to) && owner.count(text::asciiLower(to)) == 0)
            throw SheafError(
                sj("新しいファイル名のファイルがすでにあります。ほかのファイルを上書きしないよう、何も変更せずに中止します:\n")
                + to);
        if (to != from && fs::isFile(from))
            plan.push_back({ from,
                fs::joinPath(fs::folderPart(from), ".sheafrenum-" + std::to_string(i) + "-" + fs::fileNamePart(from)),
                to });
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        items[i]->nSerial = start + static_cast<std::int32_t>(i);
        items[i]->sFileName = fs::joinPath(
            fs::folderPart(items[i]->sFileName), renumberedName(prefix, start + static_cast<std::int64_t>(i)));
    }
    const project::ProjectImage image
        = project::imageKeepingHeader(projectPath, items, start + static_cast<std::int32_t>(items.size()), true);
    fs::replaceFileAtomic(result.backupPath, original, sj("バックアップファイルを作成できませんでした"));

    // The journal is on disk before the first rename: a program killed from
    // here on leaves the next one to open the project what it needs to undo
    // or finish the change.
    project::ChangeJournal journal = journalOf(plan, project::ChangeJournal::Direction::RollBack);
    journal.projectFile = image.path;
    journal.projectBytes = image.bytes;
    journal.legacyToRemove = image.path != projectPath ? projectPath : std::string();
    journal.write(projectPath);

    // Two steps through names of this run only, so that a new name may be the
    // old name of another item; any failure takes every step back.
    const auto fail = [&](const std::string& message) {
        if (std::any_of(plan.begin(), plan.end(), [](const Rename& r) { return r.stage == 2; })) {
            backToTemporaries(plan);
            journal.direction = project::ChangeJournal::Direction::RollBack;
            journal.write(projectPath);
        }
        backToOldNames(plan);
        project::ChangeJournal::remove(projectPath);
        throw SheafError(message + sj("\nすべてのファイル名を元に戻しました。SHF3 ファイルは変更していません。"));
    };
    for (auto& r : plan) {
        if (!fs::renameFile(r.from, r.temporary, false))
            fail(fs::failureText(sj("ファイル名を変更できませんでした"), r.from, fs::reasonText(errno)));
        r.stage = 1;
    }
    // Every file has left its old name: from here on a cut change is finished.
    journal.syncFolders();
    journal.direction = project::ChangeJournal::Direction::RollForward;
    try {
        journal.write(projectPath);
    } catch (const SheafError& e) {
        fail(e.what());
    }
    for (auto& r : plan) {
        if (!fs::renameFile(r.temporary, r.to, false))
            fail(fs::failureText(sj("ファイル名を変更できませんでした"), r.to, fs::reasonText(errno)));
        r.stage = 2;
        if (step)
            step();
    }
    // Items whose file keeps its name (or is missing) count as done too.
    for (std::size_t i = plan.size(); i < items.size() && step; ++i)
        step();
    journal.syncFolders();
    try {
        project::writeProjectImage(image, projectPath);
    } catch (const SheafError& e) {
        fail(e.what());
    }
    project::ChangeJournal::remove(projectPath);
    for (const auto& r : plan)
        result.renamed.emplace_back(r.from, r.to);
    return result;
}

std::optional<InputError> checkSplitInput(
    const std::string& file, const std::string& keyword, const std::string& prefix)
{
    if (!fs::isFile(file))
        return InputError { sj("指定のファイルがありません"), InputField::SplitFile, Severity::Information };
    if (keyword.empty())
        return InputError { sj("分割のキーワードを指定してください"), InputField::SplitKeyword, Severity::Information };
    if (prefix.empty())
        return InputError { sj("ファイル名のプリフィックスを指定してください"), InputField::SplitPrefix,
            Severity::Information };
    if (prefix.size() > 4)
        return InputError { sj("プリフィックスは 4 文字以内の英数字です"), InputField::SplitPrefix,
            Severity::Information };
    if (prefix == "P" || prefix == "p")
        return InputError { sj("プリフィックスとして、P は使えません"), InputField::SplitPrefix,
            Severity::Information };
    if (prefixLeavesFolder(prefix))
        return InputError { sj("プリフィックスに \"/\"、\"\\\"、\"..\" は使えません"), InputField::SplitPrefix,
            Severity::Information };
    return std::nullopt;
}

std::vector<std::string> splitFile(const std::string& file, const std::string& keyword, const std::string& prefix)
{
    const std::string text = fs::readFile(file, sj("分割するファイルを読み込めませんでした"));
    const std::vector<std::string> lines = text::splitLines(text); // lines end at CR, LF or CR LF
    std::vector<std::string> written;
    const std::string folder = fs::folderPart(file);
    std::int64_t number = 1;
    const auto writePiece = [&](const std::string& piece) {
        // The smallest number whose file does not exist; an existing file is never replaced.
        for (;; ++number) {
            const std::string path = fs::joinPath(folder, renumberedName(prefix, number));
            if (fs::exists(path))
                continue;
            if (fs::createNewFile(path, piece)) {
                written.push_back(path);
                return;
            }
            if (!fs::exists(path))
                throw SheafError(
                    fs::failureText(sj("分割したファイルを書き込めませんでした"), path, fs::reasonText(errno)));
        }
    };
    std::string piece;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].compare(0, keyword.size(), keyword) == 0 && lines[i].size() >= keyword.size()) {
            writePiece(piece);
            piece.clear();
            if (i + 1 < lines.size())
                ++i;
        }
        piece += lines[i] + "\r\n";
    }
    writePiece(piece);
    return written;
}

std::string backupFolderFor(const std::string& projectPath)
{
    return fs::joinPath(fs::joinPath(fs::folderPart(projectPath), fs::fileBaseName(projectPath)), "Backup");
}

CleanResult moveUnneededFiles(const std::string& projectPath, const std::string& folderText)
{
    if (folderText.empty())
        throw InputRefused({ sj("整理するフォルダを指定してください"), InputField::CleanFolder });
    std::string folder = folderText;
    while (folder.size() > 1 && fs::isSeparator(folder.back()))
        folder.pop_back();
    const project::ItemList items = readProject(projectPath);
    const std::string backup = backupFolderFor(projectPath);
    if (!fs::isDirectory(backup) && !fs::makeDirectories(backup))
        throw SheafError(
            fs::failureText(sj("バックアップフォルダを作成できませんでした"), backup, fs::reasonText(errno)));
    std::unordered_set<std::string> used;
    // A page in use is known by its identity too: "./Man/." or a link to
    // the page folder spells its files otherwise than the items do.
    std::set<std::pair<dev_t, ino_t>> usedFiles;
    for (const auto& item : items) {
        used.insert(text::asciiLower(item->sFileName));
        if (const auto id = fs::fileId(item->sFileName))
            usedFiles.emplace(static_cast<dev_t>(id->device), static_cast<ino_t>(id->inode));
    }
    // The project's own files are never anybody's page, and never unneeded:
    // they are known by their identity, however the folder was spelt.
    std::set<std::pair<dev_t, ino_t>> own;
    const project::ProjectPaths paths = project::projectPathsFor(projectPath);
    for (const std::string& f : { projectPath, fs::changeExtension(projectPath, ".shf3"),
             fs::changeExtension(projectPath, ".shf"), paths.htmlIniPath, project::ProjectLock::lockPath(projectPath),
             project::ChangeJournal::pathFor(projectPath), backupPathFor(projectPath) }) {
        struct stat st { };
        if (::stat(fs::toNative(f).c_str(), &st) == 0)
            own.emplace(st.st_dev, st.st_ino);
    }

    std::vector<std::string> names;
    DIR* dir = ::opendir(fs::toNative(folder).c_str());
    if (!dir)
        throw SheafError(fs::failureText(sj("フォルダを開けませんでした"), folder, fs::reasonText(errno)));
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name.empty() || name[0] == '.')
            continue; // hidden files are never candidates
        struct stat st { };
        if (::fstatat(::dirfd(dir), e->d_name, &st, 0) == 0 && S_ISREG(st.st_mode)
            && own.count({ st.st_dev, st.st_ino }) == 0 && usedFiles.count({ st.st_dev, st.st_ino }) == 0)
            names.push_back(fs::fromNative(name));
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());

    CleanResult result;
    project::ChangeJournal journal;
    journal.direction = project::ChangeJournal::Direction::RollForward;
    std::vector<std::size_t> positions; // of each move among the candidates
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string path = fs::joinPath(folder, names[i]);
        if (used.count(text::asciiLower(path)) != 0)
            continue;
        const std::string target = fs::joinPath(backup, names[i]);
        if (fs::exists(target)) {
            result.kept.push_back(path);
            continue;
        }
        journal.entries.push_back({ path, {}, target });
        positions.push_back(i);
    }
    if (journal.entries.empty())
        return result;
    journal.write(projectPath);
    for (std::size_t k = 0; k < journal.entries.size(); ++k) {
        try {
            project::movePageFile(journal.entries[k].from, journal.entries[k].to);
        } catch (const SheafError& e) {
            // The files moved stay in the backup folder; nobody is to go on moving.
            project::ChangeJournal::remove(projectPath);
            throw SheafError(withPosition(e.what(), positions[k]));
        }
        result.moved.push_back(journal.entries[k].from);
    }
    journal.syncFolders();
    project::ChangeJournal::remove(projectPath);
    return result;
}

std::size_t adjustTag2(const std::string& projectPath, const std::string& referencePath)
{
    project::ItemList items = readProject(projectPath);
    const project::ItemList reference = readProject(referencePath);
    if (reference.size() >= items.size())
        throw InputRefused(
            { sj("最初のファイルの項目数が 2 番目のファイルより同じか少ない"), InputField::None, Severity::Warning });
    std::unordered_set<std::string> used;
    for (const auto& item : reference)
        used.insert(text::asciiLower(item->sFileName));
    std::size_t tagged = 0;
    for (auto& item : items) {
        item->bTag2 = used.count(text::asciiLower(item->sFileName)) ? 1 : 0;
        tagged += item->bTag2;
    }
    try {
        project::rewriteKeepingHeader(projectPath, items, std::nullopt, true);
    } catch (const SheafError& e) {
        // Every record has been handled by then: the last one is named.
        throw SheafError(withPosition(e.what(), items.size() - 1));
    }
    return tagged;
}

} // namespace sheaf::utility
