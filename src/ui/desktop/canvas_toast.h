#pragma once

// The notification card the canvas shows at its bottom centre: a title, a
// message and up to three action buttons, accented by its severity, hidden
// again after a time-out or when an action runs.

#include <QFrame>
#include <QList>
#include <QString>

#include <functional>

namespace kestrune::ui::desktop {

struct ToastAction
{
    QString label;
    std::function<void()> callback;
};

class KestruneToast : public QFrame
{
    Q_OBJECT

public:
    // The band around the card that holds its shadow.
    static constexpr int _SHADOW_MARGIN = 6;

    explicit KestruneToast(QWidget *parent);
    ~KestruneToast() override;

    // Shows the card with the title, the message and up to three action
    // buttons, for timeout_ms (0 = stays until an action or hide()).
    void show_message(const QString &title, const QString &message, const QList<ToastAction> &actions,
                      int timeout_ms, const QString &severity = QStringLiteral("info"));
    QString severity() const;
    QString title_text() const;
    QString message_text() const;

private:
    QString m_severity = QStringLiteral("info");
    QString m_title;
    QString m_message;
};

} // namespace kestrune::ui::desktop
