#pragma once
// GXEmptyListHint: a short grey text in the middle of a list while its model
// has no top-level rows, telling the user how the list gets filled. It lives
// on the list's viewport (which owns it) and follows the model's row changes
// and the viewport's size; the text is asked for each time it shows, so it can
// depend on what the list shows.
//
// Threading: main thread.

#include <QLabel>

#include <functional>

class QAbstractItemView;

class GXEmptyListHint : public QLabel {
public:
    GXEmptyListHint(QAbstractItemView* view, std::function<QString()> text);

    // Shows the hint when the list has no rows, hides it otherwise.
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    QAbstractItemView* m_view;
    std::function<QString()> m_text;
};
