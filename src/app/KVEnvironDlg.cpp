/*
 * Builds a modal dialog in which the user picks feet or meters as the working units, with OK,
 * Cancel and Help buttons. Both radio buttons sit in one group box, so Qt's auto-exclusive radio
 * buttons keep at most one of them checked. SetUnits checks the button that matches a TUnits
 * value, and Units reads the choice back. The constructor starts from a default TUnits. Help calls
 * the supplied callback with HelpContext.
 */
#include "app/KVEnvironDlg.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kv {

TEnvironDlg::TEnvironDlg(QWidget* parent, std::function<void(int context)> showHelp) : QDialog(parent)
{
    setObjectName(QStringLiteral("EnvironDlg"));
    setWindowTitle(QStringLiteral("Environment Options"));

    auto* group = new QGroupBox(QStringLiteral("Working Units"), this);
    group->setObjectName(QStringLiteral("WorkingUnitsGroup"));
    FeetBtn_ = new QRadioButton(QStringLiteral("Feet"), group);
    FeetBtn_->setObjectName(QStringLiteral("FeetBtn"));
    MetersBtn_ = new QRadioButton(QStringLiteral("Meters"), group);
    MetersBtn_->setObjectName(QStringLiteral("MetersBtn"));
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(FeetBtn_);
    groupLayout->addWidget(MetersBtn_);

    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OKBtn"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CancelBtn"));
    buttons->button(QDialogButtonBox::Help)->setObjectName(QStringLiteral("HelpBtn"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The callback is copied into the handler, and an empty one is skipped, so a dialog built
    // without help handling does nothing when Help is pressed.
    connect(buttons, &QDialogButtonBox::helpRequested, this, [showHelp] {
        if (showHelp)
            showHelp(HelpContext);
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);
    // Until this call neither button is checked, and Units would read that as meters; the default
    // TUnits sets the starting choice instead.
    SetUnits(TUnits{});
}

void TEnvironDlg::SetUnits(TUnits units)
{
    (units.UseFeet ? FeetBtn_ : MetersBtn_)->setChecked(true);
}

TUnits TEnvironDlg::Units() const
{
    // Only the feet button is read, so any state in which it is unchecked comes back as meters.
    return TUnits{FeetBtn_->isChecked()};
}

} // namespace kv
