#include "features/auth/ui/role_selection_screen.h"

#include "core/branding/branding_provider.h"
#include "core/branding/ui/brand_logo.h"
#include "core/branding/ui/brand_watermark.h"
#include "core/components/centered_column.h"
#include "core/components/material_icons.h"
#include "core/sdui/sdui_provider.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int kButtonIconSize = 22;
constexpr int kIconGap = 6;

// The Material icon with room on its text side, so that icon and text do not touch (the styled button
// leaves no gap of its own).
QIcon spacedIcon(const QString& name, const QColor& colour, Qt::LayoutDirection direction) {
    const QIcon glyph = materialicons::icon(name, colour, kButtonIconSize);
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    QPixmap canvas(QSize(kButtonIconSize + kIconGap, kButtonIconSize) * ratio);
    canvas.setDevicePixelRatio(ratio);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    // The icon sits at the start edge, so the gap lies between it and the text.
    const int x = direction == Qt::RightToLeft ? kIconGap : 0;
    glyph.paint(&painter, QRect(x, 0, kButtonIconSize, kButtonIconSize));
    painter.end();
    QIcon icon;
    icon.addPixmap(canvas, QIcon::Normal);
    icon.addPixmap(canvas, QIcon::Disabled);
    return icon;
}
constexpr int kNameSize = 26;
constexpr int kSubtitleSize = 14;

QPushButton* makeButton(const QString& text, const QString& objectName, std::function<void()> action) {
    auto* button = new QPushButton(text);
    button->setObjectName(objectName);
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(kButtonIconSize + kIconGap, kButtonIconSize));
    // Keeps icon and text together in the middle; without it the styled label splits them apart in
    // right-to-left layouts.
    button->setStyleSheet(QStringLiteral("text-align: center;"));
    QObject::connect(button, &QPushButton::clicked, button, [action = std::move(action)] {
        if (action)
            action();
    });
    return button;
}
} // namespace

RoleSelectionScreen::RoleSelectionScreen(BrandingProvider& branding, SduiProvider& sdui, std::function<void()> onLogin,
                                         std::function<void()> onRegister, std::function<void()> onStudentLogin,
                                         QWidget* parent)
    : QWidget(parent)
    , _branding(branding)
    , _sdui(sdui) {
    setObjectName(QStringLiteral("RoleSelectionScreen"));

    auto* body = new CenteredColumn(kColumnWidth);
    QVBoxLayout* column = body->column();
    column->setSpacing(0);

    auto* logo = new BrandLogo(kLogoSize);
    logo->setObjectName(QStringLiteral("brandLogo"));

    _name = new QLabel;
    _name->setObjectName(QStringLiteral("appName"));
    _name->setAlignment(Qt::AlignCenter);
    _name->setWordWrap(true);

    _subtitle = new QLabel;
    _subtitle->setObjectName(QStringLiteral("subtitle"));
    _subtitle->setProperty("muted", true);
    _subtitle->setAlignment(Qt::AlignCenter);
    _subtitle->setWordWrap(true);
    _subtitle->setStyleSheet(QStringLiteral("font-size: %1px;").arg(kSubtitleSize));

    _login = makeButton(QStringLiteral("تسجيل الدخول"), QStringLiteral("loginButton"), std::move(onLogin));
    _login->setProperty("raised", true);
    _login->setDefault(true);
    _register = makeButton(QStringLiteral("إنشاء حساب جديد"), QStringLiteral("registerButton"), std::move(onRegister));
    _register->setProperty("outlined", true);
    _studentLogin =
        makeButton(QStringLiteral("دخول الطالب"), QStringLiteral("studentLoginButton"), std::move(onStudentLogin));
    _studentLogin->setFlat(true);

    column->addStretch(1);
    column->addWidget(logo, 0, Qt::AlignHCenter);
    column->addSpacing(18);
    column->addWidget(_name);
    column->addSpacing(8);
    column->addWidget(_subtitle);
    column->addSpacing(40);
    column->addWidget(_login);
    column->addSpacing(14);
    column->addWidget(_register);
    column->addSpacing(8);
    column->addWidget(_studentLogin);
    column->addStretch(1);

    auto* watermark = new BrandWatermark(body, BrandWatermark::startScreen());
    watermark->setObjectName(QStringLiteral("brandWatermark"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(watermark);

    _updateBranding();
    _updateSubtitle();
    connect(&_branding, &BrandingProvider::changed, this, &RoleSelectionScreen::_updateBranding);
    connect(&_sdui, &SduiProvider::changed, this, &RoleSelectionScreen::_updateSubtitle);
}

void RoleSelectionScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (_shown)
        return;
    _shown = true;
    // After the first frame, so the page shows before any network work starts.
    QTimer::singleShot(0, this, &RoleSelectionScreen::_loadConfiguration);
}

void RoleSelectionScreen::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    // A soft wash of the brand colour behind the top of the page.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor top = QColor::fromRgba(_branding.primaryColor());
    top.setAlphaF(0.10);
    QColor bottom = top;
    bottom.setAlphaF(0.0);
    QLinearGradient wash(0, 0, 0, height() * 0.6);
    wash.setColorAt(0, top);
    wash.setColorAt(1, bottom);
    painter.fillRect(rect(), wash);
}

void RoleSelectionScreen::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        _updateBranding();
}

void RoleSelectionScreen::_loadConfiguration() {
    // Runs on by itself; load() never throws and notifies when the subtitle arrives.
    (void)_sdui.load();
}

void RoleSelectionScreen::_updateBranding() {
    const QColor navy = QColor::fromRgba(_branding.navyColor());
    const QColor primary = QColor::fromRgba(_branding.primaryColor());
    _name->setText(_branding.appName());
    _name->setStyleSheet(
        QStringLiteral("color: %1; font-size: %2px; font-weight: bold;").arg(navy.name()).arg(kNameSize));
    _login->setIcon(spacedIcon(QStringLiteral("login"), Qt::white, layoutDirection()));
    _register->setIcon(spacedIcon(QStringLiteral("person_add"), primary, layoutDirection()));
    _studentLogin->setIcon(spacedIcon(QStringLiteral("school"), primary, layoutDirection()));
    update();
}

void RoleSelectionScreen::_updateSubtitle() {
    _subtitle->setText(_sdui.text());
}
