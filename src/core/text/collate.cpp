/*
 * Orders Shift-JIS text with ICU's Japanese collator by first decoding it to UTF-16 through the
 * lossless codec, so every byte string, undecodable bytes included, reaches the collator. Each
 * thread keeps one lazily created collator per case mode. localeCompare compares two texts
 * directly. localeSortKey turns one text into a byte key, and localeOrder computes one key per
 * text and stable-sorts positions by them. localeSorted uses that order to move the strings
 * themselves.
 */
#include "core/text/collate.h"

#include "core/error.h"
#include "core/text/sjis.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>
#include <numeric>

namespace sheaf::text {
namespace {

// One collator per thread and strength: ICU collators are cheap to clone but
// not meant to be shared by threads that change their attributes.
icu::Collator& collator(LetterCase letterCase)
{
    // Slot 0 holds the secondary-strength collator and slot 1 the tertiary one; each is created on
    // first use in a thread and lives until that thread ends.
    thread_local std::unique_ptr<icu::Collator> instances[2];
    auto& slot = instances[letterCase == LetterCase::Ignore ? 0 : 1];
    if (!slot) {
        UErrorCode status = U_ZERO_ERROR;
        slot.reset(icu::Collator::createInstance(icu::Locale::getJapanese(), status));
        if (U_FAILURE(status) || !slot)
            throw SheafError(std::string("ICU collator for ja: ") + u_errorName(status));
        // Secondary strength ignores case and width; tertiary tells them apart.
        slot->setStrength(letterCase == LetterCase::Ignore ? icu::Collator::SECONDARY : icu::Collator::TERTIARY);
    }
    return *slot;
}

icu::UnicodeString decoded(std::string_view text)
{
    // Undecodable bytes and duplicate codes arrive as private-use characters and variation
    // selectors, so the collator still sees a distinct character for them.
    const std::u16string u = sjis::toUtf16(text);
    return icu::UnicodeString(u.data(), static_cast<int32_t>(u.size()));
}

} // namespace

int localeCompare(std::string_view a, std::string_view b, LetterCase letterCase)
{
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult r = collator(letterCase).compare(decoded(a), decoded(b), status);
    return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
}

std::string localeSortKey(std::string_view text, LetterCase letterCase)
{
    icu::Collator& c = collator(letterCase);
    const icu::UnicodeString s = decoded(text);
    // The first guess is four bytes per UTF-16 unit, at least 32. getSortKey returns the size it
    // needs, terminating zero included, so a too-small buffer costs one retry at exactly that
    // size.
    std::string key(std::max<std::size_t>(32, s.length() * 4u), '\0');
    for (;;) {
        const int32_t needed
            = c.getSortKey(s, reinterpret_cast<uint8_t*>(key.data()), static_cast<int32_t>(key.size()));
        if (needed <= static_cast<int32_t>(key.size())) {
            // For example, needed = 9 means eight key bytes plus the zero, so the key keeps 8
            // bytes.
            key.resize(needed > 0 ? needed - 1 : 0); // without the terminating zero byte
            return key;
        }
        key.resize(needed);
    }
}

std::vector<std::size_t> localeOrder(const std::vector<std::string_view>& texts, LetterCase letterCase)
{
    std::vector<std::string> keys;
    keys.reserve(texts.size());
    for (std::string_view t : texts)
        keys.push_back(localeSortKey(t, letterCase));
    std::vector<std::size_t> order(texts.size());
    std::iota(order.begin(), order.end(), std::size_t { 0 });
    // std::string's operator< compares chars as unsigned through char_traits, which matches the
    // byte order ICU defines for sort keys; stable_sort keeps texts with equal keys in input
    // order.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    return order;
}

std::vector<std::string> localeSorted(std::vector<std::string> texts, LetterCase letterCase)
{
    // The views point into texts, which is neither changed nor moved until localeOrder has built
    // all its keys; the moves start only after the order is complete.
    const std::vector<std::string_view> views(texts.begin(), texts.end());
    std::vector<std::string> out;
    out.reserve(texts.size());
    for (std::size_t i : localeOrder(views, letterCase))
        out.push_back(std::move(texts[i]));
    return out;
}

} // namespace sheaf::text
