#include "features/auth/ui/role_selection_screen.h"

#include "core/branding/branding_provider.h"
#include "core/branding/ui/brand_logo.h"
#include "core/branding/ui/brand_watermark.h"
#include "core/branding/ui/branding_theme.h"
#include "core/components/ui/centered_column.h"
#include "core/components/ui/material_icons.h"
#include "core/components/ui/page_task.h"
#include "core/components/ui/plain_text.h"
#include "core/sdui/sdui_provider.h"
#include "features/auth/ui/entry_page.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QtMath>
#include <algorithm>

namespace {
constexpr int kButtonIconSize = 22;
constexpr int kIconGap = 10;

// A themed push button whose icon and text sit together in the middle, the icon on the start side. The
// styled button's own label splits them apart when the text's direction differs from the layout's (Arabic
// labels in a left-to-right language, and in right-to-left layouts as well), so the label is drawn here.
class EntryButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        option.text.clear();
        option.icon = QIcon();
        painter.drawControl(QStyle::CE_PushButtonBevel, option);

        const QSize iconSize = icon().isNull() ? QSize() : this->iconSize();
        const int gap = iconSize.isEmpty() ? 0 : kIconGap;
        const int textWidth = fontMetrics().horizontalAdvance(text());
        const int width = std::min(iconSize.width() + gap + textWidth, rect().width());
        QRect group(0, 0, width, height());
        group.moveCenter(rect().center());
        // Logical layout: icon first, then the text, mirrored for right to left.
        const QRect iconRect = QStyle::visualRect(
            layoutDirection(), group,
            QRect(group.left(), (height() - iconSize.height()) / 2, iconSize.width(), iconSize.height()));
        const QRect textRect = QStyle::visualRect(
            layoutDirection(), group,
            QRect(group.left() + iconSize.width() + gap, 0, group.width() - iconSize.width() - gap, height()));
        if (!iconSize.isEmpty())
            icon().paint(&painter, iconRect, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        painter.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine, text());
    }
};

QPushButton* makeButton(const QString& text, const QString& objectName, std::function<void()> action, QWidget* parent) {
    auto* button = new EntryButton(text, parent);
    button->setObjectName(objectName);
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(kButtonIconSize, kButtonIconSize));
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
    // The logo is read (and drawn at its size) on the thread pool while the page is built and styled.
    brandlogo::preload(kLogoSize, devicePixelRatioF());

    // Built from the outside in, each widget made inside its parent: moving a styled widget into another
    // styles it again, with all of its children, which cost more than the rest of the page's building.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* body = new CenteredColumn(entrypage::kColumnWidth);
    auto* watermark = new BrandWatermark(body, BrandWatermark::startScreen(), this);
    watermark->setObjectName(QStringLiteral("brandWatermark"));
    layout->addWidget(watermark);

    QVBoxLayout* column = body->column();
    column->setSpacing(0);
    QWidget* columnWidget = column->parentWidget();

    auto* logo = new BrandLogo(kLogoSize, columnWidget);
    logo->setObjectName(QStringLiteral("brandLogo"));

    // The name and the subtitle come from the server.
    _name = plainLabel(QString(), columnWidget);
    _name->setObjectName(QStringLiteral("appName"));
    _name->setProperty("brandName", true);
    _name->setAlignment(Qt::AlignCenter);
    _name->setWordWrap(true);

    _subtitle = plainLabel(QString(), columnWidget);
    _subtitle->setObjectName(QStringLiteral("subtitle"));
    _subtitle->setProperty("muted", true);
    _subtitle->setAlignment(Qt::AlignCenter);
    _subtitle->setWordWrap(true);
    _subtitle->setProperty("lead", true);

    _login = makeButton(tr("تسجيل الدخول"), QStringLiteral("loginButton"), std::move(onLogin), columnWidget);
    _login->setProperty("raised", true);
    _login->setDefault(true);
    _register =
        makeButton(tr("إنشاء حساب جديد"), QStringLiteral("registerButton"), std::move(onRegister), columnWidget);
    _register->setProperty("outlined", true);
    _studentLogin =
        makeButton(tr("دخول الطالب"), QStringLiteral("studentLoginButton"), std::move(onStudentLogin), columnWidget);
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
    QColor top = QColor::fromRgba(_branding.primaryColor());
    top.setAlphaF(0.10);
    QColor bottom = top;
    bottom.setAlphaF(0.0);
    const qreal washHeight = height() * 0.6;
    QLinearGradient wash(0, 0, 0, washHeight);
    wash.setColorAt(0, top);
    wash.setColorAt(1, bottom);
    // Below the wash the gradient is fully transparent: blending it there would change no pixel.
    painter.fillRect(QRect(0, 0, width(), qCeil(washHeight) + 1), wash);
}

void RoleSelectionScreen::_loadConfiguration() {
    // load() never throws and notifies when the subtitle arrives.
    startTask(
        this, _sdui.load(), [] {}, [](const QString&) {});
}

void RoleSelectionScreen::_updateBranding() {
    const QColor primary = QColor::fromRgba(_branding.primaryColor());
    setPlainText(_name, brandingAppName(_branding));
    _login->setIcon(materialicons::icon(QStringLiteral("login"), Qt::white, kButtonIconSize));
    _register->setIcon(materialicons::icon(QStringLiteral("person_add"), primary, kButtonIconSize));
    _studentLogin->setIcon(materialicons::icon(QStringLiteral("school"), primary, kButtonIconSize));
    update();
}

void RoleSelectionScreen::_updateSubtitle() {
    // The fallback while there is no configuration is the application's own text.
    const QString subtitle = _sdui.text();
    setPlainText(_subtitle, subtitle == SduiProvider::kFallbackSubtitle
                                ? QCoreApplication::translate("SduiProvider", "منصتك التعليمية المتكاملة")
                                : subtitle);
}
