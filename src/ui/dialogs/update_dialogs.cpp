/*
 * Builds the update window for a program installed through the Microsoft Store and decides which
 * of the two update windows a caller gets. The Store window starts no check of its own: its
 * constructor turns the result it is handed into fixed texts, once, adding the parts from top to
 * bottom. store_result_of() recovers such a result from a QVariant, and create_update_dialog()
 * hands one to the window.
 */
#include "ui/dialogs/update_dialogs.h"

#include "core/i18n.h"
#include "ui/common.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrune::ui::dialogs {

namespace {

// The # selectors match the object names given through add_label(); updateStatus has no rule of
// its own and takes the plain QLabel look.
const QString kSheet = QStringLiteral(
    "QDialog { background-color: #1E1E28; }"
    " QLabel { color: #F3F4F6; font-size: 13px; background: transparent; }"
    " QLabel#updateTitle { font-size: 16px; font-weight: 700; }"
    " QLabel#updateInstalled { color: #9CA3AF; font-size: 12px; }"
    " QPushButton { background-color: #2563EB; color: #FFFFFF; border: none; border-radius: 6px;"
    " padding: 6px 18px; font-weight: 600; }");

QString text_of(const char *key, const char *default_text)
{
    return core::t(QString::fromLatin1(key), QString::fromUtf8(default_text));
}

QLabel *add_label(QVBoxLayout *layout, QWidget *owner, const char *object_name)
{
    auto *label = new QLabel(owner);
    label->setObjectName(QString::fromLatin1(object_name));
    // Versions and error texts come from outside.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    layout->addWidget(label);
    return label;
}

QVBoxLayout *frame_window(QDialog *dialog)
{
    dialog->setWindowTitle(text_of("update.title", "Kestrune Software Update"));
    dialog->setModal(true);
    dialog->setMinimumWidth(420);
    dialog->setStyleSheet(kSheet);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(10);
    return layout;
}

void add_close_button(QVBoxLayout *layout, QDialog *dialog)
{
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    buttons->button(QDialogButtonBox::Close)->setText(text_of("common.close", "Close"));
    // The Close button has the reject role, so a click makes the box emit rejected(), not
    // accepted().
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    apply_window_theme(dialog);
}

QString installed_version()
{
    return QStringLiteral(KESTRUNE_VERSION);
}

} // namespace

StoreUpdateDialog::StoreUpdateDialog(QWidget *parent, std::optional<core::StoreUpdateCheckResult> preloaded_result)
    : QDialog(parent)
    , m_preloaded(std::move(preloaded_result))
{
    QVBoxLayout *layout = frame_window(this);
    m_title = add_label(layout, this, "updateTitle");
    add_label(layout, this, "updateInstalled")
        ->setText(text_of("update.installed_version_store", "Installed version: v{version} (Microsoft Store)")
                      .replace(QStringLiteral("{version}"), installed_version()));
    m_status = add_label(layout, this, "updateStatus");
    // An available update is announced even if the result also carries an error. Otherwise an
    // empty error means up to date, and the last branch takes both a failed check and no result at
    // all.
    if (m_preloaded && m_preloaded->update_available) {
        QString title = text_of("update.store_available_title", "Microsoft Store Update Available");
        // A latest_version of 2.1.0 adds " (v2.1.0)" to the title; an empty one adds nothing, so
        // no bare "(v)" appears.
        if (!m_preloaded->latest_version.isEmpty())
            title += QStringLiteral(" (v") + m_preloaded->latest_version + QLatin1Char(')');
        m_title->setText(title);
        m_status->setText(text_of("update.store_available_body", "A newer version of Kestrune is ready to download "
                                                                 "and install directly through the Microsoft Store."));
    } else if (m_preloaded && m_preloaded->error.isEmpty()) {
        m_title->setText(text_of("update.up_to_date", "Kestrune is Up to Date"));
        m_status->setText(text_of("update.store_up_to_date_msg", "Kestrune is already up to date in the Microsoft Store."));
    } else {
        const QString reason = m_preloaded ? m_preloaded->error : QStringLiteral("no result yet");
        m_title->setText(text_of("update.store_check_unavailable", "Microsoft Store Check Unavailable"));
        // The reason goes in after translation, so a translated text may place {error} wherever
        // its grammar needs it.
        m_status->setText(text_of("update.store_error_body", "Could not reach Microsoft Store updates right now "
                                                             "({error}). You can check directly in the Microsoft "
                                                             "Store app.")
                              .replace(QStringLiteral("{error}"), reason));
    }
    add_close_button(layout, this);
}

std::optional<core::StoreUpdateCheckResult> store_result_of(const QVariant &value)
{
    // The type must match exactly: value() on another type could convert it or return a
    // default-constructed result, which would then pass for a real answer.
    if (value.metaType() != QMetaType::fromType<core::StoreUpdateCheckResult>())
        return std::nullopt;
    return value.value<core::StoreUpdateCheckResult>();
}

// The preloaded result serves only the Store window; the direct one starts without preloaded info.
// With a null parent the caller must delete the window.
QDialog *create_update_dialog(QWidget *parent, const std::optional<core::StoreUpdateCheckResult> &preloaded_store_result)
{
    if (core::is_store_managed_updates())
        return new StoreUpdateDialog(parent, preloaded_store_result);
    return new UpdateKestruneDialog(parent);
}

} // namespace kestrune::ui::dialogs
