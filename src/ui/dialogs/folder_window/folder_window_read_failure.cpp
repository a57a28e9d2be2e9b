// The folder window when its entries could not be read: a bar above the
// views says so, with the reason when there is one, and reads again on
// request. Without it a failed first read would pass for an empty folder.

#include "ui/dialogs/folder_window/folder_window.h"

#include "base/entry_guard.h"
#include "ui/language_direction.h"
#include "ui/widgets/measured_label.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrune::ui::dialogs {

namespace {

Q_LOGGING_CATEGORY(lcFolderReadFailure, "kestrune.ui.dialogs.folder_window")

} // namespace

QFrame *VirtualFolderWindow::build_read_failure_bar()
{
    auto *bar = new QFrame(this);
    // Named, so the frame's rule reaches neither its labels nor its button.
    bar->setObjectName(QStringLiteral("folderReadFailureBar"));
    bar->setStyleSheet(QStringLiteral("QFrame#folderReadFailureBar { background-color: #2A1A22;"
                                      " border: 1px solid #7F1D1D; border-radius: 8px; }"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(14, 10, 12, 10);
    row->setSpacing(12);

    auto *texts = new QVBoxLayout();
    texts->setSpacing(2);
    // The heading starts with a colour emoji: measured once per process.
    auto *heading = new MeasuredLabel(bar);
    heading->setTextFormat(Qt::PlainText);
    heading->setText(QStringLiteral("\u26A0\uFE0F Could not read the items in this virtual folder."));
    heading->setStyleSheet(QStringLiteral("color: #FCA5A5; font-size: 13px; font-weight: 600;"));
    texts->addWidget(heading);
    m_read_failure_label = new QLabel(bar);
    // The database's own words, never markup.
    m_read_failure_label->setTextFormat(Qt::PlainText);
    m_read_failure_label->setWordWrap(true);
    m_read_failure_label->setStyleSheet(QStringLiteral("color: #CBD5E1; font-size: 12px;"));
    texts->addWidget(m_read_failure_label);
    row->addLayout(texts, 1);

    m_btn_retry_read = new QPushButton(shown_in_own_direction(QStringLiteral("Retry"), bar), bar);
    m_btn_retry_read->setObjectName(QStringLiteral("folderRetryReadButton"));
    m_btn_retry_read->setToolTip(QStringLiteral("Read the items in this virtual folder again"));
    connect(m_btn_retry_read, &QPushButton::clicked, this,
            core::guard_entry(lcFolderReadFailure(), "retry read", [this] { _retry_read(); }));
    row->addWidget(m_btn_retry_read, 0, Qt::AlignVCenter);
    bar->hide();
    return bar;
}

void VirtualFolderWindow::show_read_failure(const QString &reason)
{
    m_read_failure = reason;
    m_read_failure_label->setText(reason);
    m_read_failure_label->setVisible(!reason.isEmpty());
    m_btn_retry_read->setEnabled(true);
    m_read_failure_bar->show();
    _update_selection_ui();
}

void VirtualFolderWindow::_retry_read()
{
    // Read on the worker as the first load was; the answer shows the
    // entries, or the failure again.
    m_btn_retry_read->setEnabled(false);
    reload_in_background();
}

} // namespace kestrune::ui::dialogs
