#pragma once

#include "core/branding/branding_provider.h"
#include "core/theme/ui/app_theme.h"

// The theme colours of the branding held now.
inline ThemeColors brandingThemeColors(const BrandingProvider& branding) {
    ThemeColors colors;
    colors.background = QColor::fromRgba(branding.backgroundColor());
    colors.navy = QColor::fromRgba(branding.navyColor());
    colors.primary = QColor::fromRgba(branding.primaryColor());
    colors.secondary = QColor::fromRgba(branding.secondaryColor());
    return colors;
}
