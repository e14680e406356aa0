#pragma once
// GXMenuExtend: puts a menu back to its plain state before its items are set up
// again for a new context.
//
// Threading: main thread only.

class QMenu;

namespace GXMenuExtend {

// Every item of the menu becomes visible and enabled.
void resetItems(QMenu& menu);

} // namespace GXMenuExtend
