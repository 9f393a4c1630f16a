/*
 * Builds the shared frame of the entry pages: a form starts with formWithLogo, adds its own fields
 * to the column and is then handed to setBody.
 */
#include "features/auth/ui/entry_page.h"

#include "core/branding/ui/brand_logo.h"
#include "core/branding/ui/brand_watermark.h"
#include "core/components/ui/centered_column.h"
#include "core/components/ui/page_scaffold.h"
#include "core/router/app_router.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kFormLogoSize = 88;
} // namespace

namespace entrypage {

CenteredColumn* formWithLogo() {
    auto* body = new CenteredColumn(kColumnWidth);
    body->column()->addWidget(new BrandLogo(kFormLogoSize), 0, Qt::AlignHCenter);
    return body;
}

QPushButton* textButton(const QString& text, const QString& objectName) {
    auto* button = new QPushButton(text);
    button->setObjectName(objectName);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

void setBody(PageScaffold& page, QWidget* body, AppRouter& router) {
    auto* watermark = new BrandWatermark(body, BrandWatermark::page());
    watermark->setObjectName(QStringLiteral("brandWatermark"));
    page.setBody(watermark);
    // The back action is decided once, when the page is built, but the stack can change before it
    // is used, so the callback asks again before popping.
    if (router.canPop())
        page.setBackAction([&router] {
            if (router.canPop())
                router.pop();
        });
}

} // namespace entrypage
