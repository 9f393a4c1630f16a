/*
 * Swaps a button's text for a busy indicator and restores it afterwards. _label holds the real
 * text throughout, since text() is blank or dots while busy; setBusy() makes the switch, and
 * _place() recentres the spinner whenever the button is resized.
 */
#include "core/components/ui/busy_button.h"

#include "core/components/ui/spinner.h"

namespace {
constexpr int kSpinnerDiameter = 20;
}

BusyButton::BusyButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent)
    , _label(text) {}

BusyButton* BusyButton::raised(const QString& text, const QString& objectName) {
    auto* button = new BusyButton(text);
    button->setObjectName(objectName);
    button->setProperty("raised", true);
    button->setCursor(Qt::PointingHandCursor);
    button->setDefault(true);
    return button;
}

void BusyButton::setLabel(const QString& text) {
    _label = text;
    // Under a spinner the new label is only stored, as showing it would draw text behind the
    // spinner; setBusy(false) shows it later.
    if (!_busy || _indicator == Indicator::dots)
        setText(_busy ? QStringLiteral("...") : text);
}

void BusyButton::setBusy(bool busy) {
    if (_busy == busy)
        return;
    _busy = busy;
    setEnabled(!busy);
    if (_indicator == Indicator::dots) {
        setText(busy ? QStringLiteral("...") : _label);
        return;
    }
    if (busy) {
        // Keep the button's size while its text is gone.
        setMinimumWidth(width());
        setText(QString());
        // Created on first use and then reused, so the raised property is read only once.
        if (!_spinner) {
            _spinner = new Spinner(kSpinnerDiameter, this);
            if (property("raised").toBool())
                _spinner->setColor(Qt::white);
        }
        _place();
        _spinner->show();
    } else {
        if (_spinner)
            _spinner->hide();
        setMinimumWidth(0);
        setText(_label);
    }
}

void BusyButton::resizeEvent(QResizeEvent* event) {
    QPushButton::resizeEvent(event);
    _place();
}

void BusyButton::_place() {
    // A 20 px spinner in a 120 by 40 button lands at (50, 10).
    if (_spinner)
        _spinner->move((width() - _spinner->width()) / 2, (height() - _spinner->height()) / 2);
}
