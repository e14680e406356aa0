#pragma once
// GXPickLists: the picking page of the channel-list wizards: the candidates on
// the left, what was picked on the right, moved across with Add, Add All,
// Remove and Remove All (a double click adds or removes the row). Candidates
// are the source's entries not picked, in the source's order; picked entries
// stay in the order picked. For groups, a content list under each side shows
// the channels of the one group selected there. Entries are the source's
// indexes; the source itself (channels, groups, records) is the wizard's.
//
// Main thread only.

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QAbstractButton;
class QListWidget;

class GXPickLists : public QObject {
    Q_OBJECT
public:
    struct Widgets {
        QListWidget* candidates = nullptr;
        QListWidget* picked = nullptr;
        QAbstractButton* add = nullptr;
        QAbstractButton* addAll = nullptr;
        QAbstractButton* remove = nullptr;
        QAbstractButton* removeAll = nullptr;
        // Enabled while something is picked (the export button); may be none.
        QAbstractButton* go = nullptr;
        // The channels of the group selected on each side; may be none.
        QListWidget* candidateContent = nullptr;
        QListWidget* pickedContent = nullptr;
    };
    struct Source {
        std::function<int()> count;
        std::function<QString(int)> title;
        std::function<QStringList(int)> contents; // for groups
    };

    GXPickLists(const Widgets& widgets, QObject* parent = nullptr);

    void setSource(Source source);
    // Nothing picked, Add and Remove disabled, the lists read again.
    void reset();
    void reload();

    void add();
    void addAll();
    void remove();
    void removeAll();

    // The picked entries in the order picked; the candidates as last shown.
    const std::vector<int>& picked() const { return m_picked; }
    const std::vector<int>& cachedCandidates() const { return m_cached; }

private:
    void selectionDidChange(QListWidget* list);
    void reloadContent(QListWidget* list, QListWidget* content, const std::vector<int>& entries);
    std::vector<int> selectedRows(QListWidget* list) const;

    Widgets m_widgets;
    Source m_source;
    std::vector<int> m_picked;
    std::vector<int> m_cached;
};
