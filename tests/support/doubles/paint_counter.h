#pragma once

// Counts the paint events of every widget it is installed on as an event
// filter, so a test can tell whether a change repainted.

#include <QEvent>
#include <QObject>

namespace kestrune::test {

class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace kestrune::test
