#include "core/chm/fulltextindex.h"

#include "core/chm/fulltextcodes.h"
#include "core/chm/fulltextpostings.h"
#include "core/chm/fulltextterms.h"
#include "core/chm/fulltexttree.h"
#include "core/error.h"
#include "core/html/htmltext.h"
#include "core/text/sjis.h"

#include <algorithm>
#include <array>
#include <bit>
#include <stdexcept>

namespace sheaf::chm {
namespace {

constexpr std::size_t kHeaderSize = 0x400;
constexpr std::size_t kLeafHeader = 8; // next leaf, a zero word, free space
constexpr std::uint32_t kCodePage = 932;
constexpr std::uint32_t kLanguage = 0x411;

void putU16(std::string& out, std::size_t at, std::uint16_t v)
{
    out[at] = static_cast<char>(v & 0xFF);
    out[at + 1] = static_cast<char>(v >> 8);
}

void putU32(std::string& out, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

void appendU32(std::string& out, std::uint32_t v)
{
    out.append(4, '\0');
    putU32(out, out.size() - 4, v);
}

// The root of each scale-and-root code that makes the lists shortest.
struct Roots {
    unsigned topic = 1, count = 1, location = 1;
};

unsigned bestRoot(const std::array<std::uint64_t, 33>& widths)
{
    unsigned best = 0;
    std::uint64_t bestBits = ~std::uint64_t { 0 };
    for (unsigned root = 0; root <= 32; ++root) {
        std::uint64_t bits = 0;
        for (unsigned w = 0; w <= 32; ++w)
            bits += widths[w] * (w <= root ? 1 + root : root + 2 * (w - root));
        if (bits < bestBits) {
            bestBits = bits;
            best = root;
        }
    }
    return best;
}

// Calls f(topicDelta, first, end) for each topic of a term: its occurrences
// are [first, end).
template <class F> void forEachTopic(const FullTextPostings& postings, const FullTextPostings::Term& term, F&& f)
{
    const auto& topics = postings.topics();
    std::uint32_t previous = 0;
    for (std::uint32_t k = term.first; k < term.first + term.count;) {
        std::uint32_t end = k;
        while (end < term.first + term.count && topics[end] == topics[k])
            ++end;
        f(topics[k] - previous, k, end);
        previous = topics[k];
        k = end;
    }
}

Roots chooseRoots(const FullTextPostings& postings)
{
    std::array<std::uint64_t, 33> topic {}, count {}, location {};
    const auto& positions = postings.positions();
    for (const auto& term : postings.terms())
        forEachTopic(postings, term, [&](std::uint32_t delta, std::uint32_t first, std::uint32_t end) {
            ++topic[std::bit_width(delta)];
            ++count[std::bit_width(end - first)];
            std::uint32_t previous = 0;
            for (std::uint32_t k = first; k < end; ++k) {
                ++location[std::bit_width(positions[k] - previous)];
                previous = positions[k];
            }
        });
    return { bestRoot(topic), bestRoot(count), bestRoot(location) };
}

// The word location codes of a term: for each topic the distance from the
// previous topic, the number of places and the distance of each from the
// previous one; each topic starts on a byte.
std::string locationCodes(
    const FullTextPostings& postings, const FullTextPostings::Term& term, const Roots& roots, std::uint32_t& topicCount)
{
    std::string out;
    BitWriter bits(out);
    const auto& positions = postings.positions();
    topicCount = 0;
    forEachTopic(postings, term, [&](std::uint32_t delta, std::uint32_t first, std::uint32_t end) {
        ++topicCount;
        bits.putScaleRoot(delta, roots.topic);
        bits.putScaleRoot(end - first, roots.count);
        std::uint32_t previous = 0;
        for (std::uint32_t k = first; k < end; ++k) {
            bits.putScaleRoot(positions[k] - previous, roots.location);
            previous = positions[k];
        }
        bits.align();
    });
    return out;
}

// The run pieces of one topic. A piece that begins another piece of the same
// topic adds nothing a prefix search could find, so only the longer one is
// kept: most pieces at the end of a run begin a piece elsewhere in the page.
class RunPieces {
public:
    RunPieces(FullTextPostings& postings, bool inTitle)
        : m_postings(postings)
        , m_inTitle(inTitle)
    {
    }

    void add(std::string_view term, std::uint32_t position)
    {
        // An enormous page is looked at a million pieces at a time, which
        // keeps memory bounded and only misses some pieces it could leave out.
        if (m_pieces.size() >= (1u << 20))
            flush();
        // The first eight bytes, big end first, order most pieces without
        // looking at their bytes.
        std::uint64_t key = 0;
        for (std::size_t i = 0; i < 8; ++i)
            key = key << 8 | (i < term.size() ? static_cast<unsigned char>(term[i]) : 0);
        m_pieces.push_back(
            { key, static_cast<std::uint32_t>(m_bytes.size()), static_cast<std::uint8_t>(term.size()), position });
        m_bytes.append(term);
    }

    // Adds the pieces worth keeping to the postings.
    void flush()
    {
        const auto text = [this](const Piece& p) { return std::string_view(m_bytes).substr(p.offset, p.size); };
        std::sort(m_pieces.begin(), m_pieces.end(), [&](const Piece& a, const Piece& b) {
            if (a.key != b.key)
                return a.key < b.key;
            const int c = text(a).compare(text(b));
            return c != 0 ? c < 0 : a.position < b.position;
        });
        for (std::size_t k = 0; k < m_pieces.size();) {
            std::size_t end = k + 1;
            while (end < m_pieces.size() && m_pieces[end].key == m_pieces[k].key
                && text(m_pieces[end]) == text(m_pieces[k]))
                ++end;
            const bool begins = end < m_pieces.size() && text(m_pieces[end]).starts_with(text(m_pieces[k]));
            for (; !begins && k < end; ++k)
                m_postings.add(text(m_pieces[k]), m_inTitle, m_pieces[k].position);
            k = end;
        }
        m_bytes.clear();
        m_pieces.clear();
    }

private:
    struct Piece {
        std::uint64_t key;
        std::uint32_t offset;
        std::uint8_t size;
        std::uint32_t position;
    };
    FullTextPostings& m_postings;
    bool m_inTitle;
    std::string m_bytes;
    std::vector<Piece> m_pieces;
};

class LeafWriter {
public:
    LeafWriter(std::string& out, IndexNodeWriter& parents)
        : m_out(out)
        , m_parents(parents)
    {
    }

    void add(std::string_view term, bool inTitle, std::uint32_t topicCount, const std::string& codes)
    {
        std::string entry = makeEntry(term, inTitle, topicCount, codes.size());
        if (m_leaf.size() + entry.size() > kNodeSize) {
            flush();
            entry = makeEntry(term, inTitle, topicCount, codes.size());
        }
        if (m_leaf.empty())
            m_leaf.assign(kLeafHeader, '\0');
        if (m_out.size() + codes.size() > 0xFFFFFFFFu)
            throw std::length_error("full-text index: larger than 4 GB");
        putU32(entry, m_offsetAt, static_cast<std::uint32_t>(m_out.size()));
        m_out += codes;
        m_leaf += entry;
        m_last = term;
        ++m_terms;
    }

    void flush()
    {
        if (m_leaf.empty())
            m_leaf.assign(kLeafHeader, '\0');
        m_freeSpace = static_cast<std::uint16_t>(kNodeSize - m_leaf.size());
        putU16(m_leaf, 6, m_freeSpace);
        m_leaf.resize(kNodeSize, '\0');
        const std::size_t offset = m_out.size();
        if (offset + kNodeSize > 0xFFFFFFFFu)
            throw std::length_error("full-text index: larger than 4 GB");
        if (m_leaves > 0)
            putU32(m_out, m_lastLeaf, static_cast<std::uint32_t>(offset));
        m_out += m_leaf;
        if (m_leaves > 0)
            m_parents.addLeaf(m_previousLast, static_cast<std::uint32_t>(m_lastLeaf));
        m_previousLast = m_last;
        m_lastLeaf = offset;
        ++m_leaves;
        m_leaf.clear();
        m_last.clear();
    }

    // The last leaf goes to the index nodes only when there are several.
    void finishParents()
    {
        if (m_leaves > 1)
            m_parents.addLeaf(m_previousLast, static_cast<std::uint32_t>(m_lastLeaf));
    }

    std::uint64_t leaves() const { return m_leaves; }
    std::size_t lastLeaf() const { return m_lastLeaf; }
    std::uint16_t freeSpace() const { return m_freeSpace; }

private:
    std::string makeEntry(std::string_view term, bool inTitle, std::uint32_t topicCount, std::size_t codesSize)
    {
        std::size_t same = 0;
        if (!m_leaf.empty()) // the first entry of a leaf stands alone
            while (same < m_last.size() && same < term.size() && m_last[same] == term[same])
                ++same;
        std::string entry;
        entry += static_cast<char>(term.size() - same + 1);
        entry += static_cast<char>(same);
        entry.append(term.substr(same));
        entry += static_cast<char>(inTitle ? 1 : 0);
        appendCount(entry, topicCount);
        m_offsetAt = entry.size();
        appendU32(entry, 0);
        entry.append(2, '\0');
        appendCount(entry, codesSize);
        return entry;
    }

    std::string& m_out;
    IndexNodeWriter& m_parents;
    std::string m_leaf;
    std::string m_last; // the last term of the open leaf
    std::string m_previousLast; // the last term of the leaf written last
    std::size_t m_offsetAt = 0;
    std::size_t m_lastLeaf = 0;
    std::uint64_t m_leaves = 0;
    std::uint64_t m_terms = 0;
    std::uint16_t m_freeSpace = 0;
};

} // namespace

FullTextTopic fullTextTopic(std::uint32_t index, std::string_view sjisTitle, std::string_view sjisHtml)
{
    html::PageText page = html::extractText(sjisHtml);
    FullTextTopic topic;
    topic.index = index;
    topic.title = sjisTitle.empty() ? std::move(page.title) : sjis::toUtf16(sjisTitle);
    topic.text = std::move(page.text);
    return topic;
}

namespace {

std::string buildIndex(const std::vector<FullTextTopic>& topics, FullTextStats* stats)
{
    // 1. Cut every topic into terms; a title's terms go to the title list
    // and to the text's.
    FullTextPostings postings;
    RunPieces textPieces(postings, false), titlePieces(postings, true);
    for (const FullTextTopic& topic : topics) {
        postings.beginTopic(topic.index);
        const std::uint32_t next
            = cutTerms(topic.title, 0, [&](std::string_view term, std::uint32_t position, bool runPiece) {
                  if (runPiece) {
                      textPieces.add(term, position);
                      titlePieces.add(term, position);
                  } else {
                      postings.add(term, false, position);
                      postings.add(term, true, position);
                  }
              });
        cutTerms(topic.text, next, [&](std::string_view term, std::uint32_t position, bool runPiece) {
            if (runPiece)
                textPieces.add(term, position);
            else
                postings.add(term, false, position);
        });
        textPieces.flush();
        titlePieces.flush();
    }
    postings.finish();
    const Roots roots = chooseRoots(postings);

    // 2. The leaves, each after the location codes of its terms, as the
    // readers expect them in order of their terms.
    std::string out(kHeaderSize, '\0');
    IndexNodeWriter parents(out);
    LeafWriter leaves(out, parents);
    std::size_t longest = 0;
    std::uint64_t distinctBytes = 0;
    for (const auto& term : postings.terms()) {
        std::uint32_t topicCount = 0;
        const std::string codes = locationCodes(postings, term, roots, topicCount);
        leaves.add(postings.bytes(term), term.inTitle, topicCount, codes);
        longest = std::max<std::size_t>(longest, term.size);
        distinctBytes += term.size;
    }
    leaves.flush();
    leaves.finishParents();

    // 3. The index nodes, the root last.
    IndexNodeWriter::Root root { static_cast<std::uint32_t>(leaves.lastLeaf()), 1 };
    if (leaves.leaves() > 1)
        root = parents.finish();

    // 4. The header.
    out[2] = 0x28;
    putU32(out, 0x04, static_cast<std::uint32_t>(topics.size()));
    putU32(out, 0x08, root.offset);
    putU32(out, 0x10, static_cast<std::uint32_t>(leaves.leaves()));
    putU32(out, 0x14, root.offset);
    putU16(out, 0x18, root.depth);
    putU32(out, 0x1A, 7);
    const unsigned char codes[] = { 2, static_cast<unsigned char>(roots.topic), 2,
        static_cast<unsigned char>(roots.count), 2, static_cast<unsigned char>(roots.location) };
    for (std::size_t i = 0; i < 6; ++i)
        out[0x1E + i] = static_cast<char>(codes[i]);
    putU32(out, 0x2E, kNodeSize);
    putU32(out, 0x36, 1);
    putU32(out, 0x3A, 5);
    putU32(out, 0x3E, static_cast<std::uint32_t>(longest));
    putU32(out, 0x42, static_cast<std::uint32_t>(postings.occurrenceCount()));
    putU32(out, 0x46, static_cast<std::uint32_t>(postings.terms().size()));
    putU32(out, 0x4A, static_cast<std::uint32_t>(postings.occurrenceBytes() & 0xFFFFFFFFu));
    putU32(out, 0x4E, static_cast<std::uint32_t>(postings.occurrenceBytes() >> 32));
    putU32(out, 0x52, static_cast<std::uint32_t>(distinctBytes));
    putU32(out, 0x56, leaves.freeSpace());
    putU32(out, 0x5E, topics.empty() ? 0 : static_cast<std::uint32_t>(topics.size() - 1));
    putU32(out, 0x7A, kCodePage);
    putU32(out, 0x7E, kLanguage);

    if (stats) {
        stats->topics = topics.size();
        stats->occurrences = postings.occurrenceCount();
        stats->terms = postings.terms().size();
        stats->leaves = leaves.leaves();
        stats->depth = root.depth;
    }
    return out;
}

} // namespace

std::string buildFullTextIndex(const std::vector<FullTextTopic>& topics, FullTextStats* stats)
{
    try {
        return buildIndex(topics, stats);
    } catch (const std::length_error&) {
        // Offsets in the index have 32 bits.
        throw SheafError(sjis::sj("全文検索の索引が 4 GB を超えるため、ヘルプファイルに収められません"));
    }
}

} // namespace sheaf::chm
