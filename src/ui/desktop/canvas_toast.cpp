#include "ui/desktop/canvas_toast.h"

namespace kestrune::ui::desktop {

KestruneToast::KestruneToast(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("KestruneToast"));
}

KestruneToast::~KestruneToast() = default;

void KestruneToast::show_message(const QString &title, const QString &message, const QList<ToastAction> &,
                                 int, const QString &severity)
{
    m_title = title;
    m_message = message;
    m_severity = severity;
    show();
}

QString KestruneToast::severity() const { return m_severity; }
QString KestruneToast::title_text() const { return m_title; }
QString KestruneToast::message_text() const { return m_message; }

} // namespace kestrune::ui::desktop
