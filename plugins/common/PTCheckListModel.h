#pragma once
// The rows of a wizard's check list (albums, photo sets, friends): a check
// column ("checkbox", checked for a chosen row) and a text column ("title"),
// both read from the wizard through the functions it hands in, so that the
// wizard keeps the list and the choice and the model only shows them.
//
// Main thread only.

#include <QAbstractTableModel>
#include <QString>

#include <functional>

class PTCheckListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using Count = std::function<int()>;
    using Title = std::function<QString(int row)>;
    using Chosen = std::function<bool(int row)>;

    static constexpr int kCheckColumn = 0;
    static constexpr int kTitleColumn = 1;

    PTCheckListModel(Count count, Title title, Chosen chosen, QString titleHeader, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // After the list or the choice changed.
    void reload();

private:
    Count m_count;
    Title m_title;
    Chosen m_chosen;
    QString m_titleHeader;
};
