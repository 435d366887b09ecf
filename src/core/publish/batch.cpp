#include "core/publish/batch.h"

#include "core/fs/fsutil.h"
#include "core/fs/paths.h"
#include "core/fs/preparedfile.h"
#include "core/html/texttohtml.h"
#include "core/project/outline.h"
#include "core/project/project.h"
#include "core/project/projectlock.h"
#include "core/publish/batchstate.h"
#include "core/text/sjis.h"
#include "core/text/text.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace sheaf::publish {

std::string batchFailureMessage(std::size_t lastConverted, const std::string& pagePath)
{
    return std::to_string(lastConverted) + " : " + fs::fileNamePart(pagePath)
        + sjis::sj(" まで処理したところでエラーが発生しました");
}

std::string batchSummary(const BatchResult& result)
{
    return sjis::sj("HTML 化: 変換 ") + std::to_string(result.converted) + sjis::sj("、タグ１で省略 ")
        + std::to_string(result.skippedTag1) + sjis::sj("、ファイルなし ") + std::to_string(result.missing);
}

namespace {

enum class PageKind { Convert, UpToDate, Missing, Tag1 };

struct PageJob {
    PageKind kind;
    const project::FILEDATA* item;
    std::string htmlPath;
    std::int64_t size = 0;
    fs::Target html = fs::Target::MayExist;
    fs::FileStamp pageStamp;
    fs::FileStamp htmlStamp; // of an HTML file found up to date
    bool shared = false; // another page writes the same HTML file
};

// What the converter threads hand to the thread that puts pages in place.
struct Slot {
    enum State { Pending, Ready, Failed } state = Pending;
    fs::PreparedFile file;
    std::string error;
};

} // namespace

std::string htmlFolderLockPath(const std::string& htmlFolder)
{
    return fs::joinPath(htmlFolder, ".sheaf-html.lock");
}

BatchResult convertAll(const project::Outline& outline, const project::ProjectPaths& paths, const BatchHandler& handler)
{
    BatchResult result;
    // Two runs into one html folder would trip over each other's files.
    project::ProjectLock folderLock;
    std::optional<project::LockOwner> owner;
    if (folderLock.takeFile(htmlFolderLockPath(paths.htmlFolder), false, &owner)
        == project::ProjectLock::Outcome::HeldByOther) {
        result.failure = sjis::sj("別のプログラムがこの HTML フォルダに HTML 化しています（") + owner->describe()
            + sjis::sj("）。終わるのを待ってから実行してください。");
        result.failureDetail = paths.htmlFolder;
        return result;
    }
    if (!fs::exists(paths.htmlIniPath) && !(handler.continueWithoutSettings && handler.continueWithoutSettings())) {
        result.cancelled = true;
        return result;
    }
    std::optional<html::TextToHtml> settingsRead;
    try {
        settingsRead.emplace(paths.htmlIniPath);
    } catch (const std::exception& e) {
        // Nothing is converted with settings that could not be read.
        result.failure = e.what();
        return result;
    }
    const html::TextToHtml& converter = *settingsRead;
    if (handler.start)
        handler.start(outline.size());

    // One look at each page file decides what happens to it.
    std::vector<PageJob> jobs;
    std::vector<std::size_t> work;
    jobs.reserve(outline.size());
    // What the last run made: a page whose file and HTML file are as it left
    // them is neither read nor converted.
    const std::string fingerprint = conversionFingerprint(converter.settings());
    const BatchState previous = BatchState::read(paths.htmlFolder, fingerprint);
    BatchState state(fingerprint);
    // Without a state, one listing of the HTML folder spares a look at each
    // HTML file that is not there yet.
    const auto htmlNames = previous.empty() ? fs::nativeNamesIn(paths.htmlFolder) : std::nullopt;
    // Pages that write the same HTML file (same name in two folders) are
    // always converted and written: the last of them decides what the file holds.
    std::vector<std::pair<std::string_view, std::size_t>> names;
    names.reserve(outline.size());
    fs::FolderLooker pageLooker;
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const project::FILEDATA* item = outline.nodeAt(i)->data;
        std::int64_t size = 0;
        fs::FileStamp pageStamp;
        const PageKind kind = pageLooker.kind(item->sFileName, &size, &pageStamp) != fs::FileKind::Regular
            ? PageKind::Missing
            : item->bTag1 ? PageKind::Tag1
                          : PageKind::Convert;
        jobs.push_back(
            { kind, item, kind == PageKind::Convert ? fs::htmlFileName(paths.htmlFolder, item->sFileName) : "", size,
                fs::Target::MayExist, pageStamp, {}, false });
        if (kind == PageKind::Convert) {
            if (htmlNames && !htmlNames->contains(fs::toNative(fs::fileNamePart(jobs.back().htmlPath))))
                jobs.back().html = fs::Target::Missing;
        }
    }
    for (std::size_t i = 0; i < jobs.size(); ++i)
        if (jobs[i].kind == PageKind::Convert)
            names.emplace_back(std::string_view(jobs[i].htmlPath).substr(fs::lastSeparator(jobs[i].htmlPath) + 1), i);
    std::sort(names.begin(), names.end());
    for (std::size_t k = 0; k + 1 < names.size(); ++k)
        if (names[k].first == names[k + 1].first)
            jobs[names[k].second].shared = jobs[names[k + 1].second].shared = true;
    std::vector<std::pair<std::string_view, std::size_t>>().swap(names);
    fs::FolderLooker htmlLooker;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        PageJob& job = jobs[i];
        if (job.kind != PageKind::Convert)
            continue;
        const std::string name = fs::fileNamePart(job.htmlPath);
        // Such a page is written whatever the file holds when it is converted
        // (an earlier page of the name may not be in place yet).
        if (job.shared)
            job.html = fs::Target::Missing;
        if (job.html == fs::Target::MayExist && previous.knows(name)
            && htmlLooker.kind(job.htmlPath, nullptr, &job.htmlStamp) == fs::FileKind::Regular
            && previous.upToDate(name, job.item->sFileName, job.pageStamp, job.htmlStamp))
            job.kind = PageKind::UpToDate;
        else
            work.push_back(i);
    }
    // However the run ends, the next one knows the pages this one put in place.
    struct StateWriter {
        const BatchState& state;
        const std::string& folder;
        const BatchState& previous;
        ~StateWriter() { state.write(folder, previous); }
    } stateWriter { state, paths.htmlFolder, previous };

    static const std::string cannotWrite = sjis::sj("HTML ファイルを書き込めませんでした");
    std::vector<Slot> slots(jobs.size());
    std::mutex mutex;
    std::condition_variable ready;
    std::condition_variable room;
    // The putting-in-place thread, when it has caught up, sleeps until the
    // page it needs and the kBatch-th page after it are ready, so that it
    // wakes once for a run of pages and not once a page.
    constexpr std::size_t kBatch = 16;
    std::size_t awaitedSlot = SIZE_MAX;
    std::size_t awaitedLast = SIZE_MAX;
    // Pages are converted at most kAhead pages ahead of the one being put in
    // place, so that a question on the calling thread holds no more than
    // that many prepared files (open ones among them) waiting.
    constexpr std::size_t kAhead = 64;
    std::size_t next = 0; // the next of work to convert
    std::size_t placed = 0; // how many of work have been put in place or given up
    bool stop = false;
    const auto convertPages = [&](html::TextToHtml pageConverter) {
        for (;;) {
            std::size_t k = 0;
            {
                std::unique_lock<std::mutex> lock(mutex);
                room.wait(lock, [&] { return stop || next < placed + kAhead; });
                if (stop || next >= work.size())
                    return;
                k = next++;
            }
            const std::size_t i = work[k];
            Slot done;
            try {
                done.file = fs::prepareReplacementStreamed(
                    jobs[i].htmlPath, cannotWrite,
                    [&](const fs::ChunkWriter& write) {
                        pageConverter.convertPageTo(jobs[i].item->sFileName, jobs[i].size, write);
                    },
                    jobs[i].html);
                done.state = Slot::Ready;
            } catch (const std::exception& e) {
                done.state = Slot::Failed;
                done.error = e.what();
            }
            pageConverter.clearPageStores();
            bool awaited = false;
            {
                const std::lock_guard<std::mutex> lock(mutex);
                slots[i] = std::move(done);
                awaited = awaitedSlot != SIZE_MAX && slots[awaitedSlot].state != Slot::Pending
                    && slots[awaitedLast].state != Slot::Pending;
            }
            if (awaited) // the putting-in-place thread sleeps only on the page it needs next
                ready.notify_one();
        }
    };
    std::size_t threads = handler.threads ? handler.threads : std::max(1u, std::thread::hardware_concurrency());
    threads = std::min(threads, std::max<std::size_t>(1, work.size()));
    std::vector<std::thread> pool;
    // However the loop below ends (a question may throw), the threads stop and
    // are joined, and pages converted ahead of the stop are not put in place.
    std::vector<bool> committed(jobs.size(), false);
    struct Stopper {
        std::mutex& mutex;
        std::condition_variable& room;
        bool& stop;
        std::vector<std::thread>& pool;
        std::vector<Slot>& slots;
        std::vector<bool>& committed;
        ~Stopper()
        {
            {
                const std::lock_guard<std::mutex> lock(mutex);
                stop = true;
            }
            room.notify_all();
            for (auto& t : pool)
                t.join();
            for (std::size_t i = 0; i < slots.size(); ++i)
                if (slots[i].state == Slot::Ready && !committed[i])
                    fs::discardReplacement(slots[i].file);
        }
    } stopper { mutex, room, stop, pool, slots, committed };
    for (std::size_t t = 0; t < threads && !work.empty(); ++t)
        pool.emplace_back(convertPages, converter);

    std::size_t lastConverted = 0;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const PageJob& job = jobs[i];
        if (job.kind == PageKind::Missing) {
            ++result.missing;
            if (!handler.ignoreMissingPage || !handler.ignoreMissingPage(fs::fileNamePart(job.item->sFileName))) {
                result.aborted = true;
                break;
            }
            continue;
        }
        if (job.kind == PageKind::Tag1) {
            ++result.skippedTag1;
            continue;
        }
        if (job.kind == PageKind::UpToDate) {
            state.note(fs::fileNamePart(job.htmlPath), job.item->sFileName, job.pageStamp, job.htmlStamp);
            lastConverted = i;
            ++result.converted;
            ++result.upToDate;
            if (handler.step)
                handler.step();
            continue;
        }
        Slot slot;
        {
            std::unique_lock<std::mutex> lock(mutex);
            if (slots[i].state == Slot::Pending) {
                awaitedSlot = i;
                awaitedLast = work[std::min(placed + kBatch, work.size() - 1)];
                ready.wait(
                    lock, [&] { return slots[i].state != Slot::Pending && slots[awaitedLast].state != Slot::Pending; });
                awaitedSlot = awaitedLast = SIZE_MAX;
            }
            slot = std::move(slots[i]);
            ++placed;
        }
        room.notify_one();
        std::string error = slot.error;
        if (slot.state == Slot::Ready) {
            try {
                fs::commitReplacement(slot.file, job.htmlPath, cannotWrite);
                committed[i] = true;
                if (!job.shared)
                    state.note(fs::fileNamePart(job.htmlPath), job.item->sFileName, job.pageStamp, slot.file.stamp());
            } catch (const std::exception& e) {
                error = e.what();
            }
        }
        if (!committed[i]) {
            if (handler.keepGoing) {
                result.failures.emplace_back(job.item->sFileName, error);
                continue;
            }
            result.failure = batchFailureMessage(lastConverted, job.item->sFileName);
            result.failureDetail = error;
            break;
        }
        lastConverted = i;
        ++result.converted;
        if (handler.step)
            handler.step();
    }
    return result;
}

std::optional<std::string> makePageLink(const project::Outline& outline, const std::string& text)
{
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const project::FILEDATA& item = *outline.nodeAt(i)->data;
        if (text::equalsNoCase(item.sTitle, text))
            return "<a href=\"" + fs::changeExtension(fs::fileNamePart(item.sFileName), ".htm") + "\">" + text + "</a>";
    }
    return std::nullopt;
}

} // namespace sheaf::publish
