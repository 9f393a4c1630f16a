#pragma once

#include <QPushButton>
#include <functional>

// A selectable tile: its label centred in a rounded box, teal with a white label when selected, white with
// a light grey border otherwise. Clicking it (or Space/Enter with focus) runs the action; the owner decides
// what becomes selected.
class ChoiceChipTile : public QPushButton {
    Q_OBJECT

public:
    static constexpr quint32 kSelectedColor = 0xFF0F7C82;
    static constexpr quint32 kBorderColor = 0xFFE0E0E0;
    static constexpr quint32 kLabelColor = 0xFF1B1F24;

    ChoiceChipTile(const QString& label, bool selected, std::function<void()> onTap, QWidget* parent = nullptr);

    bool isSelected() const { return _selected; }
    void setSelected(bool selected);

private:
    void _restyle();

    bool _selected;
};
