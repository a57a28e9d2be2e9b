#pragma once

// The About window: the program's name, icon and version.

#include <QDialog>

namespace kestrune::core {
class DatabaseManager;
}

namespace kestrune::ui {

class AboutKestruneDialog : public QDialog
{
    Q_OBJECT

public:
    // `db` may be null; the window reads nothing from it yet.
    AboutKestruneDialog(QWidget *parent, core::DatabaseManager *db);
};

} // namespace kestrune::ui
