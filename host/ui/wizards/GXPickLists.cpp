/*
 * Moves entries between two list widgets by keeping the picked ones as source indexes in m_picked
 * and deriving the others, m_cached, from the source. The add and remove methods change m_picked
 * and then call reload(), which refills both widgets and sets the buttons to match. After a reload
 * a row on screen is also a position in the matching vector, and the handlers rely on this to turn
 * a selected row into an entry. Until setSource() is called the source has no count function,
 * which reads as zero entries.
 */
#include "ui/wizards/GXPickLists.h"

#include <QAbstractButton>
#include <QListWidget>

#include <algorithm>

GXPickLists::GXPickLists(const Widgets& widgets, QObject* parent) : QObject(parent), m_widgets(widgets)
{
    for (QListWidget* list : {m_widgets.candidates, m_widgets.picked})
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    connect(m_widgets.add, &QAbstractButton::clicked, this, &GXPickLists::add);
    connect(m_widgets.addAll, &QAbstractButton::clicked, this, &GXPickLists::addAll);
    connect(m_widgets.remove, &QAbstractButton::clicked, this, &GXPickLists::remove);
    connect(m_widgets.removeAll, &QAbstractButton::clicked, this, &GXPickLists::removeAll);
    connect(m_widgets.candidates, &QListWidget::itemDoubleClicked, this, &GXPickLists::add);
    connect(m_widgets.picked, &QListWidget::itemDoubleClicked, this, &GXPickLists::remove);
    connect(m_widgets.candidates, &QListWidget::itemSelectionChanged, this,
            [this] { selectionDidChange(m_widgets.candidates); });
    connect(m_widgets.picked, &QListWidget::itemSelectionChanged, this, [this] { selectionDidChange(m_widgets.picked); });
}

void GXPickLists::setSource(Source source)
{
    m_source = std::move(source);
    reset();
}

void GXPickLists::reset()
{
    m_picked.clear();
    reload();
    m_widgets.add->setEnabled(false);
    m_widgets.remove->setEnabled(false);
}

// With a count of 5 and entries 3 and 1 picked, the candidates become 0, 2, 4, so candidate row 1
// stands for entry 2. If the count has since shrunk to 3, entry 3 is dropped from the picked ones
// and 0, 2 are left as candidates.
void GXPickLists::reload()
{
    const int count = m_source.count ? m_source.count() : 0;
    // Entries the source no longer has are no longer picked.
    m_picked.erase(std::remove_if(m_picked.begin(), m_picked.end(), [count](int i) { return i < 0 || i >= count; }),
                   m_picked.end());
    m_cached.clear();
    for (int i = 0; i < count; ++i) {
        if (std::find(m_picked.begin(), m_picked.end(), i) == m_picked.end())
            m_cached.push_back(i);
    }
    auto fill = [this](QListWidget* list, const std::vector<int>& entries) {
        // Clearing a list with a selection could signal halfway through the refill, so the list is
        // kept quiet and reload() calls selectionDidChange() itself once both are filled.
        const QSignalBlocker quiet(list);
        list->clear();
        for (int entry : entries)
            list->addItem(m_source.title ? m_source.title(entry) : QString());
    };
    fill(m_widgets.candidates, m_cached);
    fill(m_widgets.picked, m_picked);
    m_widgets.addAll->setEnabled(!m_cached.empty());
    m_widgets.removeAll->setEnabled(!m_picked.empty());
    if (m_widgets.go)
        m_widgets.go->setEnabled(!m_picked.empty());
    selectionDidChange(m_widgets.candidates);
    selectionDidChange(m_widgets.picked);
}

std::vector<int> GXPickLists::selectedRows(QListWidget* list) const
{
    std::vector<int> rows;
    for (int row = 0; row < list->count(); ++row) {
        if (list->item(row)->isSelected())
            rows.push_back(row);
    }
    return rows;
}

void GXPickLists::add()
{
    // m_cached stays unchanged until reload(), so the collected rows keep their meaning during the
    // loop. Rows come in screen order, not in the order they were clicked.
    for (int row : selectedRows(m_widgets.candidates)) {
        if (size_t(row) < m_cached.size())
            m_picked.push_back(m_cached[size_t(row)]);
    }
    reload();
}

void GXPickLists::addAll()
{
    m_picked.insert(m_picked.end(), m_cached.begin(), m_cached.end());
    reload();
}

void GXPickLists::remove()
{
    const std::vector<int> rows = selectedRows(m_widgets.picked);
    std::vector<int> kept;
    // Compares positions, not entries: with 3, 1, 4 picked and row 1 selected, 3 and 4 stay, in
    // that order.
    for (size_t i = 0; i < m_picked.size(); ++i) {
        if (std::find(rows.begin(), rows.end(), int(i)) == rows.end())
            kept.push_back(m_picked[i]);
    }
    m_picked = std::move(kept);
    reload();
}

void GXPickLists::removeAll()
{
    m_picked.clear();
    reload();
}

void GXPickLists::selectionDidChange(QListWidget* list)
{
    const bool any = !selectedRows(list).empty();
    if (list == m_widgets.candidates) {
        m_widgets.add->setEnabled(any);
        reloadContent(list, m_widgets.candidateContent, m_cached);
    } else {
        m_widgets.remove->setEnabled(any);
        reloadContent(list, m_widgets.pickedContent, m_picked);
    }
}

void GXPickLists::reloadContent(QListWidget* list, QListWidget* content, const std::vector<int>& entries)
{
    if (!content)
        return;
    // Emptied before the checks, so that no selection, or several, leaves no old titles behind.
    content->clear();
    const std::vector<int> rows = selectedRows(list);
    // Only while exactly one group is selected.
    if (rows.size() != 1 || size_t(rows[0]) >= entries.size() || !m_source.contents)
        return;
    content->addItems(m_source.contents(entries[size_t(rows[0])]));
}
