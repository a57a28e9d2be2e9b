/*
 * Builds the modal About window once, in its constructor, as a single column of icon, name,
 * version and a Close button. The child widgets are parented to the dialog, which deletes them
 * with itself.
 */
#include "ui/about_dialog.h"

#include "ui/common.h"

#include <QDialogButtonBox>
#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>

namespace kestrune::ui {

AboutKestruneDialog::AboutKestruneDialog(QWidget *parent, core::DatabaseManager *db)
    : QDialog(parent)
{
    Q_UNUSED(db);
    setWindowTitle(QStringLiteral("About Kestrune"));
    setWindowIcon(get_app_icon());
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 24, 28, 18);
    layout->setSpacing(10);

    auto *icon = new QLabel(this);
    icon->setPixmap(get_app_icon().pixmap(64, 64));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);

    auto *name = new QLabel(QStringLiteral("Kestrune"), this);
    QFont font = name->font();
    // Scales the inherited size, so the name follows the user's font setting: 10 pt becomes 16 pt.
    font.setPointSizeF(font.pointSizeF() * 1.6);
    font.setBold(true);
    name->setFont(font);
    name->setAlignment(Qt::AlignCenter);
    layout->addWidget(name);

    // KESTRUNE_VERSION has to be a string literal macro, because QStringLiteral works on literals
    // at compile time.
    auto *version = new QLabel(QStringLiteral("Version %1").arg(QStringLiteral(KESTRUNE_VERSION)), this);
    version->setObjectName(QStringLiteral("aboutVersion"));
    version->setAlignment(Qt::AlignCenter);
    layout->addWidget(version);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The standard Close button has the reject role, so pressing it emits rejected() rather than
    // accepted().
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

} // namespace kestrune::ui
