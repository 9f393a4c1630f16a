#pragma once

#include <QPushButton>
#include <functional>

// A selectable tile: its label centred in a rounded box, teal with a white label when selected, white with
// a light grey border otherwise. Clicking it (or Space/Enter with focus) runs the action; the owner decides
// what becomes selected.
class ChoiceChipTile : public QPushButton {
    Q_OBJECT

public:
    ChoiceChipTile(const QString& label, bool selected, std::function<void()> onTap, QWidget* parent = nullptr);

    bool isSelected() const { return _selected; }
    void setSelected(bool selected);

private:
    void _restyle();

    bool _selected;
};
