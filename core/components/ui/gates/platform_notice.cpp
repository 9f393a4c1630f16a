/*
 * Reads the announcement text from the platform settings and shows it in a strip above a hosted
 * page widget. A read runs from _load through _announcement to _render, first on construction and
 * then on each timer tick. The page area takes no part in this: it is swapped by takeContent
 * followed by setContent, in that order, because one widget is held at a time.
 */
#include "core/components/ui/gates/platform_notice.h"

#include "core/components/ui/material_icons.h"
#include "core/components/ui/page_task.h"
#include "core/components/ui/plain_text.h"
#include "core/network/api_client.h"
#include "core/theme/ui/app_theme.h"
#include "core/utils/json_text.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
const QString kSettingsPath = QStringLiteral("/platform/settings");
const QString kAnnouncementKey = QStringLiteral("announcement");
constexpr int kIconSize = 22;
} // namespace

PlatformNotice::PlatformNotice(ApiClient& api, QWidget* content, Timing timing, QWidget* parent)
    : QWidget(parent)
    , _api(api) {
    setObjectName(QStringLiteral("platformNotice"));

    _strip = new QFrame;
    _strip->setObjectName(QStringLiteral("platformNoticeStrip"));
    _strip->setAttribute(Qt::WA_StyledBackground, true);
    auto* icon = new QLabel(QStringLiteral("campaign"));
    icon->setObjectName(QStringLiteral("platformNoticeIcon"));
    icon->setFont(materialicons::font(kIconSize));
    icon->setAlignment(Qt::AlignCenter);
    _text = plainLabel();
    _text->setObjectName(QStringLiteral("platformNoticeText"));
    _text->setWordWrap(true);
    _text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Beside its icon in either language, whatever the direction of the announcement's words.
    alignAtPageStart(_text);
    auto* stripLayout = new QHBoxLayout(_strip);
    // Clear of the window's top edge, with room for two lines of Arabic script.
    stripLayout->setContentsMargins(20, 10, 20, 10);
    stripLayout->setSpacing(12);
    stripLayout->addWidget(icon, 0, Qt::AlignTop);
    stripLayout->addWidget(_text, 1);
    _strip->hide();

    _layout = new QVBoxLayout(this);
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(0);
    _layout->addWidget(_strip);
    setContent(content);

    _timer.setInterval(timing.refresh);
    connect(&_timer, &QTimer::timeout, this, &PlatformNotice::_load);
    _timer.start();
    // The timer fires first after a whole period, so without this call the strip would stay hidden
    // until then.
    _load();
}

QWidget* PlatformNotice::takeContent() {
    QWidget* content = _content;
    if (content) {
        _layout->removeWidget(content);
        content->hide();
        content->setParent(nullptr);
    }
    // Emptied so that the next setContent passes its assertion.
    _content = nullptr;
    return content;
}

void PlatformNotice::setContent(QWidget* content) {
    Q_ASSERT(!_content);
    _content = content;
    if (!content)
        return;
    _layout->addWidget(content, 1);
    // A widget that came from takeContent was hidden explicitly, and adding it to a layout does
    // not undo that.
    content->show();
}

void PlatformNotice::_render() {
    setPlainText(_text, _announcement);
    _strip->setVisible(!_announcement.isEmpty());
}

// With a period of 30 s and an answer that takes 70 s, the ticks at 30 s and 60 s return at once
// and the one at 90 s sends the next request.
void PlatformNotice::_load() {
    // A slow answer is not overtaken by the next period's request.
    if (_loading)
        return;
    _loading = true;
    startTask(
        this, _api.get(kSettingsPath),
        [this](const std::optional<QJsonObject>& data) {
            // Cleared before loadFinished is emitted, so a listener sees isLoading() as false and
            // the new text in place.
            _loading = false;
            // An answer without data clears the announcement and so hides the strip, unlike a
            // failed request.
            _announcement = data ? jsonTextForm(data->value(kAnnouncementKey)) : QString();
            _render();
            Q_EMIT loadFinished();
        },
        [this](const QString&) {
            // Silent: the last announcement stays.
            _loading = false;
            Q_EMIT loadFinished();
        });
}
