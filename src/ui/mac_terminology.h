#pragma once

// The platform's wording (Mac or Linux, see core/text/platform_wording.h) for
// what windows actually show. Texts fetched through the translation function
// are converted there already; this filter catches the rest (fixed English
// texts, texts assembled at run time) by converting the texts of every window
// at the moment it is shown. Under the windows profile it leaves them alone.

#include <QObject>

class QApplication;
class QEvent;
class QMenu;
class QWidget;

namespace kestrune::ui {

class MacTerminologyFilter : public QObject
{
    Q_OBJECT

public:
    explicit MacTerminologyFilter(QObject *parent);

    // Converts on the Show of a window; never takes an event.
    bool eventFilter(QObject *obj, QEvent *event) override;
};

// Installs the one filter on the application (its parent); later calls do
// nothing.
void install_mac_terminology(QApplication *app);

// The installed filter, null before the first install.
MacTerminologyFilter *installed_mac_terminology();

// Converts a window's own title and the texts of it and everything in it.
void fix_window(QWidget *window);

// One widget's text (label, button or group-box title) and its tooltip.
void _fix_widget(QWidget *w);

// The texts of a menu's entries, submenus' entries included, depth-first.
void _fix_menu(QMenu *menu);

} // namespace kestrune::ui
