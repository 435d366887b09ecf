/*
 * Provides the help viewer's search tab. Typing Enter or pressing the button runs search(), which
 * builds the publish::HelpSearch on first use. search() lists each hit's title and stores the
 * hit's path under kTopicRole. A click or activation on a result emits topicChosen with that path
 * and the typed words, split on whitespace and the ideographic space U+3000.
 */
#include "ui/common/helpsearchpane.h"
#include "ui/common/errorreport.h"

#include "core/chm/chmerror.h"
#include "core/publish/helpsearch.h"
#include "core/text/sjis.h"
#include "ui/common/busycursor.h"
#include "ui/common/qtext.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace sheaf::ui {
namespace {

// Only real hits carry a path; the placeholder rows for damage or no result have none, so choosing
// them does nothing.
constexpr int kTopicRole = Qt::UserRole + 1;

} // namespace

HelpSearchPane::HelpSearchPane(QWidget* parent, const chm::ChmFile& chm)
    : QWidget(parent)
    , m_chm(chm)
{
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    m_words = new QLineEdit(this);
    m_words->setObjectName(QStringLiteral("helpSearchWords"));
    m_words->setPlaceholderText(u8("検索する語（空白で区切るとすべてを含むトピック）"));
    m_run = new QPushButton(u8("検索"), this);
    m_run->setObjectName(QStringLiteral("helpSearchRun"));
    row->addWidget(m_words, 1);
    row->addWidget(m_run);
    layout->addLayout(row);
    m_results = new QListWidget(this);
    m_results->setObjectName(QStringLiteral("helpSearchResults"));
    layout->addWidget(m_results, 1);

    connect(m_run, &QPushButton::clicked, this, &HelpSearchPane::search);
    connect(m_words, &QLineEdit::returnPressed, this, &HelpSearchPane::search);
    const auto choose = [this](QListWidgetItem* item) {
        const QString topic = item->data(kTopicRole).toString();
        if (!topic.isEmpty())
            emit topicChosen(topic,
                m_words->text().split(QRegularExpression(QStringLiteral("[\\s\\x{3000}]+")), Qt::SkipEmptyParts));
    };
    connect(m_results, &QListWidget::itemClicked, this, choose);
    connect(m_results, &QListWidget::itemActivated, this, choose);
}

HelpSearchPane::~HelpSearchPane() = default;

void HelpSearchPane::search()
{
    // The list is cleared first, so a blank or failed search leaves no results from an earlier
    // search.
    m_results->clear();
    const QString text = m_words->text();
    if (text.trimmed().isEmpty())
        return;
    BusyCursor busy;
    // When construction throws, m_search stays null, and the next search tries to build it again.
    if (!m_search) {
        try {
            m_search = std::make_unique<publish::HelpSearch>(m_chm);
        } catch (const chm::ChmError& e) {
            auto* damage = new QListWidgetItem(messageText(e), m_results);
            // A row with no flags cannot be selected or activated.
            damage->setFlags(Qt::NoItemFlags);
            return;
        }
    }
    const auto hits = m_search->search(text.toStdU16String());
    for (const publish::HelpHit& hit : hits) {
        // hit.topic is an index into topics().
        const publish::HelpTopic& topic = m_search->topics()[hit.topic];
        auto* item = new QListWidgetItem(qs(topic.title), m_results);
        item->setData(kTopicRole, qs(topic.path));
        item->setToolTip(qs(topic.path));
    }
    if (hits.empty()) {
        auto* none = new QListWidgetItem(u8("見つかりませんでした"), m_results);
        none->setFlags(Qt::NoItemFlags);
    } else {
        // The first hit becomes current, so keyboard navigation starts at the best result.
        m_results->setCurrentRow(0);
    }
}

} // namespace sheaf::ui
