#pragma once

// The list of the import review. The keyboard walks its check boxes only
// (the notes and headings between them are passed over), Space ticks the
// current one and Return is left to the window's default button. Its rows
// take as many lines as their texts need at the list's width, so the list
// lays them out again whenever that width changes.

#include <QListView>

namespace kestrune::ui::dialogs {

class ImportReviewView : public QListView
{
public:
    explicit ImportReviewView(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool is_box(int row) const;
    // The first box from `row` on in the direction of `step`; invalid when
    // there is none.
    QModelIndex box_from(int row, int step) const;

    // A key is moving the current box.
    bool m_keyed = false;
};

} // namespace kestrune::ui::dialogs
