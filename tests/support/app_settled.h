#pragma once

#include "core/app/ui/quorvane_app.h"
#include "core/branding/branding_provider.h"
#include "core/components/ui/gates/consent_gate.h"
#include "core/components/ui/gates/password_gate.h"
#include "core/components/ui/gates/platform_notice.h"
#include "core/main/ui/startup.h"
#include "core/sdui/sdui_provider.h"
#include "features/live_classroom/state/classroom_provider.h"
#include "features/live_classroom/state/sessions_hub_provider.h"
#include "features/notifications/state/notifications_provider.h"

// Nothing of the running application waits on the server any more: the branding refresh, the announcement,
// the start page's server-driven texts and the gates' checks. A test waits for this before tearing the
// application down (a request still under way would outlive the client it calls). Header-only; link `ui`.
inline bool applicationSettled(Startup& startup) {
    QuorvaneApp* root = startup.rootView();
    if (!root)
        return true;
    Registry& registry = startup.registry();
    if (registry.get<BrandingProvider>().refreshesInFlight() > 0 || root->platformNotice()->isLoading())
        return false;
    if (registry.created().contains(QStringLiteral("SduiProvider")) &&
        registry.get<SduiProvider>().isLoading(SduiProvider::kHomeKey))
        return false;
    if (registry.created().contains(QStringLiteral("SessionsHubProvider")) &&
        registry.get<SessionsHubProvider>().isLoading())
        return false;
    // A class page opened and closed at once may still be joining or leaving.
    if (registry.created().contains(QStringLiteral("ClassroomProvider")) &&
        registry.get<ClassroomProvider>().pendingWork() > 0)
        return false;
    if (registry.created().contains(QStringLiteral("NotificationsProvider")) &&
        registry.get<NotificationsProvider>().requestsInFlight() > 0)
        return false;
    return !root->consentGate() || (!root->consentGate()->isBusy() && !root->passwordGate()->isBusy());
}
