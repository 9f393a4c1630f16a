#pragma once

#include "core/components/ui/page_scaffold.h"

class AppRouter;
class BrandingProvider;
class RoleTile;

// The account type of a new user: parent or teacher. Each tile opens the phone registration for its role.
class RegisterScreen : public PageScaffold {
    Q_OBJECT

public:
    static constexpr int kLogoSize = 96;

    RegisterScreen(BrandingProvider& branding, AppRouter& router, QWidget* parent = nullptr);

    RoleTile* parentTile() const { return _parentTile; }
    RoleTile* teacherTile() const { return _teacherTile; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void _updateBranding();

    BrandingProvider& _branding;
    AppRouter& _router;
    RoleTile* _parentTile;
    RoleTile* _teacherTile;
    bool _shown = false;
};
