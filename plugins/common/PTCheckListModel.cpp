/*
 * Answers a view by calling the functions given at construction and keeps no rows itself, so views
 * learn of a change only through reload().
 */
#include "PTCheckListModel.h"

PTCheckListModel::PTCheckListModel(Count count, Title title, Chosen chosen, QString titleHeader, QObject* parent)
    : QAbstractTableModel(parent), m_count(std::move(count)), m_title(std::move(title)), m_chosen(std::move(chosen)),
      m_titleHeader(std::move(titleHeader))
{
}

int PTCheckListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_count ? 0 : m_count();
}

int PTCheckListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant PTCheckListModel::data(const QModelIndex& index, int role) const
{
    // The count is asked afresh: if five rows shrank to three before reload(), row 4 gets an empty
    // value and m_title is not called.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (index.column() == kCheckColumn && role == Qt::CheckStateRole)
        return m_chosen && m_chosen(index.row()) ? Qt::Checked : Qt::Unchecked;
    if (index.column() == kTitleColumn && role == Qt::DisplayRole)
        return m_title ? m_title(index.row()) : QString();
    return {};
}

QVariant PTCheckListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section == kTitleColumn)
        return m_titleHeader;
    return {};
}

void PTCheckListModel::reload()
{
    // Nothing goes between the two calls, as no rows are cached; the reset alone makes views ask
    // again.
    beginResetModel();
    endResetModel();
}
