#include "core/router/ui/router_view.h"

#include "core/components/ui/page_scaffold.h"
#include "core/components/ui/plain_text.h"
#include "core/router/route_args.h"

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

namespace {

const QMap<QString, QString>& screens() {
    static const QMap<QString, QString> names{
        {QStringLiteral("/"), QStringLiteral("RoleSelectionScreen")},
        {QStringLiteral("/login"), QStringLiteral("LoginScreen")},
        {QStringLiteral("/register"), QStringLiteral("RegisterScreen")},
        {QStringLiteral("/register/:role"), QStringLiteral("PhoneLoginScreen")},
        {QStringLiteral("/otp"), QStringLiteral("OtpVerificationScreen")},
        {QStringLiteral("/student-login"), QStringLiteral("StudentAccessCodeScreen")},
        {QStringLiteral("/onboarding-child"), QStringLiteral("OnboardingChildSetupScreen")},
        {QStringLiteral("/add-child"), QStringLiteral("OnboardingChildSetupScreen")},
        {QStringLiteral("/parent"), QStringLiteral("ParentDashboardScreen")},
        {QStringLiteral("/referral-summary"), QStringLiteral("ReferralSummaryScreen")},
        {QStringLiteral("/teacher"), QStringLiteral("TeacherDashboardScreen")},
        {QStringLiteral("/supervisor"), QStringLiteral("SupervisorDashboardScreen")},
        {QStringLiteral("/student"), QStringLiteral("StudentHomeScreen")},
        {QStringLiteral("/weekly-exam"), QStringLiteral("WeeklyExamScreen")},
        {QStringLiteral("/exam-cancelled"), QStringLiteral("RedExamCancelledScreen")},
        {QStringLiteral("/exam-result"), QStringLiteral("ExamResultScreen")},
        {QStringLiteral("/classroom/:subject"), QStringLiteral("LiveClassroomScreen")},
    };
    return names;
}

// The arguments each route's extra object must carry; checked before any page is built.
void checkArguments(const RouteMatch& match) {
    const QVariantMap& extra = match.extra;
    if (match.routePath == QLatin1String("/weekly-exam")) {
        RouteArgs::text(extra, QStringLiteral("examId"));
        RouteArgs::text(extra, QStringLiteral("subject"));
        RouteArgs::optionalText(extra, QStringLiteral("attemptId"));
    } else if (match.routePath == QLatin1String("/exam-cancelled")) {
        RouteArgs::text(extra, QStringLiteral("subject"));
    } else if (match.routePath == QLatin1String("/exam-result")) {
        RouteArgs::text(extra, QStringLiteral("subject"));
        RouteArgs::integer(extra, QStringLiteral("score"));
        RouteArgs::integer(extra, QStringLiteral("total"));
        RouteArgs::optionalBool(extra, QStringLiteral("passed"));
    }
}

QWidget* messagePage(const QString& title, const QString& headline, const QString& detail, const QString& name) {
    auto* scaffold = new PageScaffold(title);
    scaffold->setObjectName(name);
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->addStretch(1);
    auto* head = new QLabel(headline);
    head->setObjectName(QStringLiteral("pageHeadline"));
    QFont headFont = head->font();
    headFont.setPointSizeF(headFont.pointSizeF() * 1.6);
    headFont.setBold(true);
    head->setFont(headFont);
    head->setAlignment(Qt::AlignCenter);
    head->setWordWrap(true);
    // The reason may quote a navigation argument.
    auto* text = plainLabel(detail);
    text->setObjectName(QStringLiteral("pageDetail"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    QFont textFont = text->font();
    textFont.setPointSizeF(textFont.pointSizeF() * 1.15);
    text->setFont(textFont);
    layout->addWidget(head);
    layout->addWidget(text);
    layout->addStretch(2);
    scaffold->setBody(body);
    return scaffold;
}

} // namespace

QWidget* makePlaceholderPage(const QString& title, const QString& screen) {
    return messagePage(title, screen, QCoreApplication::translate("RouterView", "هذه الصفحة قيد الإعداد."),
                       QStringLiteral("placeholder_") + screen);
}

QWidget* makeErrorPage(const QString& title, const QString& reason) {
    return messagePage(title, QCoreApplication::translate("RouterView", "تعذر فتح الصفحة"), reason,
                       QStringLiteral("routeErrorPage"));
}

RouterView::RouterView(AppRouter& router, QWidget* parent)
    : RouterView(router, Deferred{}, parent) {
    _sync();
}

RouterView::RouterView(AppRouter& router, Deferred, QWidget* parent)
    : QStackedWidget(parent)
    , _router(router) {
    setObjectName(QStringLiteral("routerView"));
    connect(&_router, &AppRouter::changed, this, &RouterView::_sync);
}

void RouterView::setBuilder(const QString& routePath, PageBuilder builder) {
    _builders.insert(routePath, std::move(builder));
}

QString RouterView::screenName(const RouteMatch& match) {
    return screens().value(match.routePath, match.routePath);
}

QWidget* RouterView::_build(const RouteMatch& match) {
    try {
        checkArguments(match);
        if (const auto it = _builders.constFind(match.routePath); it != _builders.cend() && *it)
            return (*it)(match, this);
    } catch (const std::exception& e) {
        return makeErrorPage(screenName(match), QString::fromUtf8(e.what()));
    }
    return makePlaceholderPage(screenName(match), screenName(match));
}

void RouterView::pushPage(QWidget* page) {
    _overlays << page;
    addWidget(page);
    setCurrentWidget(page);
}

void RouterView::closePage(QWidget* page) {
    _overlays.removeAll(page);
    removeWidget(page);
    page->deleteLater();
    if (!_overlays.isEmpty() && _overlays.last())
        setCurrentWidget(_overlays.last());
    else if (auto top = _pages.value(_router.current().key))
        setCurrentWidget(top);
}

void RouterView::_sync() {
    for (const auto& overlay : std::exchange(_overlays, {})) {
        if (overlay) {
            removeWidget(overlay);
            overlay->deleteLater();
        }
    }
    QMap<int, QPointer<QWidget>> kept;
    for (const RouteMatch& entry : _router.stack()) {
        QPointer<QWidget> page = _pages.value(entry.key);
        if (!page) {
            page = _build(entry);
            addWidget(page);
        }
        kept.insert(entry.key, page);
    }
    for (auto it = _pages.cbegin(); it != _pages.cend(); ++it) {
        if (!kept.contains(it.key()) && it.value()) {
            removeWidget(it.value());
            it.value()->deleteLater();
        }
    }
    _pages = kept;
    if (auto top = _pages.value(_router.current().key))
        setCurrentWidget(top);
}

void RouterView::rebuild() {
    for (auto it = _pages.cbegin(); it != _pages.cend(); ++it) {
        if (it.value()) {
            removeWidget(it.value());
            it.value()->deleteLater();
        }
    }
    _pages.clear();
    _sync();
}
