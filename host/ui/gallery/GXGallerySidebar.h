#pragma once
// GXGallerySidebar: what the My Gallery pane asks of the main window's
// sidebar: showing a gallery object (its parent expanded, its row selected
// alone, which shows its page), the selected row, and editing its title. The
// sidebar's controller implements it and hands it to GXGalleryController.
//
// Threading: main thread only.

#include <memory>

class GXPLObject;

class GXGallerySidebar {
public:
    virtual ~GXGallerySidebar() = default;
    // Expands the object's parent (the My Gallery root for a channel, its
    // channel for an album) and selects the object's row alone.
    virtual void selectGalleryObject(const std::shared_ptr<GXPLObject>& object) = 0;
    // The selected row (-1: none) and selecting one row alone.
    virtual int selectedRow() const = 0;
    virtual void selectRow(int row) = 0;
    // Starts editing the title of the selected row; the sidebar stores the new
    // title with GXGalleryController::setTitle().
    virtual void editSelectedRow() = 0;
    // Reads every row again.
    virtual void reloadSidebar() = 0;
};
