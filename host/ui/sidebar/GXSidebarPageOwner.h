#pragma once
// GXSidebarPageOwner: a controller that owns the page shown for some kinds of
// sidebar rows (the channel page for the online root and its groups, the
// gallery pages for My Gallery and its channels and albums, the frame pages
// for the frame root and the frames). It registers with the sidebar for those
// kinds (GXSidebarController::setPageOwner); the sidebar asks it for the page
// when such a row is selected and puts that page in the window, and tells it
// when the data behind the selected row changed.
//
// Threading: main thread only.

#include "ui/sidebar/GXFunctionListItem.h"

class QWidget;

class GXSidebarPageOwner {
public:
    virtual ~GXSidebarPageOwner() = default;
    // The page for a newly selected row, made ready to show that item (its
    // lists reloaded). It stays owned by the owner; nullptr leaves the page
    // shown as it is.
    virtual QWidget* pageForItem(const GXFunctionListItem& item) = 0;
    // The data behind the selected row changed (downloads, the gallery, the
    // frames): the page shown for it reloads. `item` is the selected row.
    virtual void reloadPage(const GXFunctionListItem& item) { (void)item; }
};
