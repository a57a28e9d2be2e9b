#pragma once

// What every page of the widget sheet does: let the event loop run a while
// (popups open, glass takes its backdrop) and label a spot on the stage.

#include <QEventLoop>
#include <QLabel>
#include <QString>
#include <QTimer>
#include <QWidget>

namespace kestrune::tools {

inline void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

inline QLabel *caption(QWidget *stage, const QString &text, int x, int y, const QString &sheet)
{
    auto *label = new QLabel(text, stage);
    label->setStyleSheet(sheet);
    label->move(x, y);
    return label;
}

} // namespace kestrune::tools
