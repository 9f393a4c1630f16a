/*
 * Mirrors the selected flag into dynamic properties that the stylesheet matches; a click runs the
 * callback and leaves the flag to setSelected.
 */
#include "features/auth/ui/choice_chip_tile.h"

#include <QStyle>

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
    // The theme's stylesheet draws the chip from these properties, in its own fixed colours.
    setProperty("chip", true);
    setProperty("selected", _selected);
    // Qt does not re-evaluate property selectors when a dynamic property changes, so without this
    // pair the tile would keep its former look.
    style()->unpolish(this);
    style()->polish(this);
    setAccessibleDescription(_selected ? tr("محدد") : QString());
}
