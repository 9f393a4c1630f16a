/*
 * Builds a page with the logo, a heading and two tiles in one column, and pushes a registration
 * route on the router when a tile is tapped. The tile pictures are looked up by key in the
 * branding provider, once while building and again on its changed signal, so new branding reaches
 * an open page without rebuilding it. The provider and the router are held by reference and must
 * outlive the page.
 */
#include "features/auth/ui/register_screen.h"

#include "core/branding/branding_provider.h"
#include "core/branding/ui/brand_logo.h"
#include "core/components/ui/centered_column.h"
#include "core/router/app_router.h"
#include "features/auth/ui/entry_page.h"
#include "features/auth/ui/role_tile.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {
// Used by the constructor and by _updateBranding, so the first picture and a later replacement
// come from the same branding entry.
const QString kParentImageKey = QStringLiteral("role_parent");
const QString kTeacherImageKey = QStringLiteral("role_teacher");
} // namespace

RegisterScreen::RegisterScreen(BrandingProvider& branding, AppRouter& router, QWidget* parent)
    : PageScaffold(tr("إنشاء حساب جديد"), parent)
    , _branding(branding)
    , _router(router) {
    setObjectName(QStringLiteral("RegisterScreen"));
    // A click on the empty page may take the focus, but the page itself stays out of the Tab
    // chain.
    setFocusPolicy(Qt::ClickFocus);

    auto* body = new CenteredColumn(entrypage::kColumnWidth);
    QVBoxLayout* column = body->column();
    column->setSpacing(0);
    // Room around the tiles for their shadows.
    column->setContentsMargins(10, 0, 10, 12);

    auto* logo = new BrandLogo(kLogoSize);
    logo->setObjectName(QStringLiteral("brandLogo"));

    auto* heading = new QLabel(tr("اختر نوع الحساب"));
    heading->setObjectName(QStringLiteral("heading"));
    heading->setProperty("heading", true);
    heading->setAlignment(Qt::AlignCenter);
    heading->setWordWrap(true);

    // The route alone carries the chosen role: the tile's callback has no arguments and nothing
    // about the choice is stored here.
    _parentTile = new RoleTile(branding.icon(kParentImageKey), QStringLiteral("family_restroom"), tr("ولي أمر"),
                               tr("متابعة تقدم الأبناء والاشتراك في البرامج"), RoleTile::Tint::primary,
                               [this] { _router.push(QStringLiteral("/register/parent")); });
    _parentTile->setObjectName(QStringLiteral("parentTile"));
    _teacherTile = new RoleTile(branding.icon(kTeacherImageKey), QStringLiteral("co_present"), tr("مدرس"),
                                tr("إدارة الحصص والواجبات والأرباح"), RoleTile::Tint::navy,
                                [this] { _router.push(QStringLiteral("/register/teacher")); });
    _teacherTile->setObjectName(QStringLiteral("teacherTile"));

    column->addSpacing(12);
    column->addWidget(logo, 0, Qt::AlignHCenter);
    column->addSpacing(20);
    column->addWidget(heading);
    column->addSpacing(24);
    column->addWidget(_parentTile);
    column->addSpacing(16);
    column->addWidget(_teacherTile);
    column->addStretch(1);

    entrypage::setBody(*this, body, _router);

    // Connected once both tiles exist, because the slot dereferences them without a check.
    connect(&_branding, &BrandingProvider::changed, this, &RegisterScreen::_updateBranding);
}

// A page can be shown more than once, for example after being hidden. Only the first show moves
// the focus, so a later one leaves it where the user had it.
void RegisterScreen::showEvent(QShowEvent* event) {
    PageScaffold::showEvent(event);
    if (_shown)
        return;
    _shown = true;
    // The page itself takes the keyboard first: Esc goes back, Tab walks to the tiles, and no button looks
    // pressed when the page opens.
    setFocus();
}

void RegisterScreen::_updateBranding() {
    _parentTile->setImageSource(_branding.icon(kParentImageKey));
    _teacherTile->setImageSource(_branding.icon(kTeacherImageKey));
}
