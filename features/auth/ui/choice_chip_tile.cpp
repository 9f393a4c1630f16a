#include "features/auth/ui/choice_chip_tile.h"

#include <QColor>

ChoiceChipTile::ChoiceChipTile(const QString& label, bool selected, std::function<void()> onTap, QWidget* parent)
    : QPushButton(label, parent)
    , _selected(selected) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QPushButton::clicked, this, [onTap = std::move(onTap)] {
        if (onTap)
            onTap();
    });
    _restyle();
}

void ChoiceChipTile::setSelected(bool selected) {
    if (_selected == selected)
        return;
    _selected = selected;
    _restyle();
}

void ChoiceChipTile::_restyle() {
    const QString selectedColour = QColor::fromRgba(kSelectedColor).name();
    const QString border = QColor::fromRgba(kBorderColor).name();
    const QString label = QColor::fromRgba(kLabelColor).name();
    // The tile's own fixed colours, whatever the branding.
    setStyleSheet(_selected ? QStringLiteral("QPushButton { background: %1; color: white; border: 1px solid %1;"
                                             " border-radius: 14px; padding: 14px 12px; font-weight: 600; }"
                                             "QPushButton:focus { border: 2px solid %2; }")
                                  .arg(selectedColour, QColor::fromRgba(0xFF0B2545).name())
                            : QStringLiteral("QPushButton { background: white; color: %2; border: 1px solid %1;"
                                             " border-radius: 14px; padding: 14px 12px; font-weight: 600; }"
                                             "QPushButton:hover { background: #F3F8F8; }"
                                             "QPushButton:focus { border: 2px solid %3; }")
                                  .arg(border, label, selectedColour));
    setAccessibleDescription(_selected ? tr("محدد") : QString());
}
