#pragma once
// GXFunctionListModel: the sidebar's tree as a Qt model. Three roots (the
// records of GexlanMain's funcList); below the online root the groups (the
// playlists after playlist 0), below My Gallery its channels with their
// albums, below the frame root the connected frames. The tree is read again
// from the managers on every reload(); between reloads it holds the objects it
// read, so that the view's rows stay valid. Columns: "itemTitle" (0) and
// "indicator" (1), whose picture (the rotating sync icon) is asked live of
// the gallery store and the device manager each time a row is drawn.
//
// Threading: main thread only; the managers it reads are safe from any thread.

#include "ui/sidebar/GXFunctionListItem.h"

#include "platform/Value.h"
#include "services/GXHostServices.h"

#include <QAbstractItemModel>
#include <QImage>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class GXFunctionListModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Column { ItemTitleColumn = 0, IndicatorColumn = 1 };
    // The indicator cell of a connected frame is its eject button.
    static constexpr int EjectButtonRole = Qt::UserRole + 1;

    GXFunctionListModel(const GXHostServices& services, pw::Array funcList, QObject* parent = nullptr);
    ~GXFunctionListModel() override;

    const pw::Array& funcList() const { return m_funcList; }
    // Reads the tree again from the managers.
    void reload();

    GXFunctionListItem itemForIndex(const QModelIndex& index) const;
    QModelIndex indexForItem(const GXFunctionListItem& item, int column = ItemTitleColumn) const;
    // The root record of a root item (a Null value for anything else).
    const pw::Value& recordForRoot(const GXFunctionListItem& root) const;

    // What the indicator column shows: the sync icon's current frame and
    // whether a row is expanded (an expanded gallery channel shows no icon).
    void setSyncImage(const QString& name) { m_syncImage = name; }
    void setExpansionQuery(std::function<bool(const QModelIndex&)> query) { m_isExpanded = std::move(query); }
    // The title edited in the sidebar is stored by its owner (GXSidebarController).
    void setTitleSetter(std::function<void(const GXFunctionListItem&, const QString&)> setter)
    {
        m_setTitle = std::move(setter);
    }
    QString titleOfItem(const GXFunctionListItem& item) const;
    // The sync icon when the item is being downloaded or synchronised, else null.
    QImage indicatorOfItem(const GXFunctionListItem& item, bool expanded) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // A sidebar row may be dragged, but it carries nothing any view takes.
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;

private:
    struct Node;
    Node* nodeForIndex(const QModelIndex& index) const;
    void build();

    const GXHostServices& m_services;
    pw::Array m_funcList;
    std::unique_ptr<Node> m_top;
    QString m_syncImage;
    std::function<bool(const QModelIndex&)> m_isExpanded;
    std::function<void(const GXFunctionListItem&, const QString&)> m_setTitle;
};
