#pragma once

#include "core/branding/branding_provider.h"
#include "core/theme/ui/app_theme.h"

#include <QCoreApplication>

// The theme colours of the branding held now.
inline ThemeColors brandingThemeColors(const BrandingProvider& branding) {
    ThemeColors colors;
    colors.background = QColor::fromRgba(branding.backgroundColor());
    colors.navy = QColor::fromRgba(branding.navyColor());
    colors.primary = QColor::fromRgba(branding.primaryColor());
    colors.secondary = QColor::fromRgba(branding.secondaryColor());
    return colors;
}

// The application's name as shown: the server's, or the default name in the interface language while the
// branding has none of its own.
inline QString brandingAppName(const BrandingProvider& branding) {
    if (branding.appName() == BrandingProvider::kDefaultAppName)
        return QCoreApplication::translate("BrandingProvider", "منصة كورفان التعليمية");
    return branding.appName();
}
