#pragma once

#include <QLabel>

// A page's error text: a red, wrapping line that is hidden while there is no error.
class ErrorLine : public QLabel {
    Q_OBJECT

public:
    explicit ErrorLine(const QString& objectName = QStringLiteral("errorText"), QWidget* parent = nullptr);

    void setError(const QString& text);
    void clear();
    QString error() const { return text(); }
    bool hasError() const { return !text().isEmpty(); }
};
