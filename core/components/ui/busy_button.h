#pragma once

#include <QPushButton>

class Spinner;

// A page's main button. While busy it is disabled and shows a small spinner (or "...") in place of its
// text; its own text comes back afterwards. Raised buttons (raised=true) get a white spinner.
class BusyButton : public QPushButton {
    Q_OBJECT

public:
    enum class Indicator { spinner, dots };

    explicit BusyButton(const QString& text, QWidget* parent = nullptr);

    // A raised button in the primary colour (the theme's raised style).
    static BusyButton* raised(const QString& text, const QString& objectName);

    void setIndicator(Indicator indicator) { _indicator = indicator; }
    void setBusy(bool busy);
    bool isBusy() const { return _busy; }
    // The label shown when not busy (text() is empty while the spinner shows).
    void setLabel(const QString& text);
    QString label() const { return _label; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void _place();

    QString _label;
    bool _busy = false;
    Indicator _indicator = Indicator::spinner;
    Spinner* _spinner = nullptr;
};
