/*
 * Fetches the policy as JSON, shows its text with a check box and posts the user's acceptance,
 * after which the page area opens. The constructor builds the widgets, hands the page to GatePage,
 * sets the texts, draws once and starts the load. `_policy`, `_agreed` and the inherited error and
 * busy flags are the state; handlers change them and _render() derives the page from them. Both
 * requests go through startWork(), so only one runs at a time and each end, good or bad, leads to
 * a redraw.
 */
#include "core/components/ui/gates/consent_gate.h"

#include "core/components/ui/busy_button.h"
#include "core/components/ui/error_line.h"
#include "core/components/ui/material_icons.h"
#include "core/components/ui/page_task.h"
#include "core/components/ui/plain_text.h"
#include "core/network/api_client.h"
#include "core/utils/bidi_text.h"
#include "core/utils/json_text.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {
const QString kLegalPath = QStringLiteral("/legal");
const QString kConsentPath = QStringLiteral("/legal/consent");
const QString kVersionKey = QStringLiteral("version");
const QString kTextKey = QStringLiteral("text");
const QString kAcceptedKey = QStringLiteral("accepted");

// A policy without its text cannot be agreed to: the page offers to load it again instead.
bool hasText(const std::optional<QJsonObject>& policy) {
    // No policy at all and a text of nothing but blanks both count as having no text.
    return policy && !jsonTextForm(policy->value(kTextKey)).trimmed().isEmpty();
}

// Wide enough for comfortable reading lines, narrow enough not to sprawl on a large window.
constexpr int kColumnWidth = 760;
constexpr int kStatusIconSize = 56;
} // namespace

ConsentGate::ConsentGate(ApiClient& api, AuthProvider& auth, QWidget* content, QWidget* parent)
    : GatePage(api, auth, content, parent) {
    setObjectName(QStringLiteral("consentGate"));

    auto* canvas = new QWidget;
    auto* row = new QHBoxLayout(canvas);
    row->setContentsMargins(24, 24, 24, 24);
    auto* columnWidget = new QWidget;
    columnWidget->setMaximumWidth(kColumnWidth);
    columnWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* column = new QVBoxLayout(columnWidget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    row->addStretch(1);
    // The column gets 100 of the 102 stretch parts until it reaches its maximum width; the two
    // side stretches then share what is left over and keep it centred.
    row->addWidget(columnWidget, 100);
    row->addStretch(1);

    // Without a policy the page holds only the state of the load, in the middle of the page.
    _topFill = new QWidget;
    // This filler and `_bottomFill` expand alike, which holds the icon, the error and the buttons
    // in the middle between them.
    _topFill->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    column->addWidget(_topFill);
    _statusIcon = new QLabel(QStringLiteral("policy"));
    _statusIcon->setObjectName(QStringLiteral("consentIcon"));
    _statusIcon->setFont(materialicons::font(kStatusIconSize));
    _statusIcon->setAlignment(Qt::AlignCenter);
    _statusIcon->setProperty("accentIcon", true);
    column->addWidget(_statusIcon);

    _errorLine = new ErrorLine(QStringLiteral("consentError"));
    column->addWidget(_errorLine);

    _loadButton = new QPushButton;
    _loadButton->setObjectName(QStringLiteral("consentLoadButton"));
    _loadButton->setProperty("raised", true);
    _loadButton->setCursor(Qt::PointingHandCursor);
    connect(_loadButton, &QPushButton::clicked, this, &ConsentGate::_load);
    _signOutButton = new QPushButton;
    _signOutButton->setObjectName(QStringLiteral("consentSignOutButton"));
    _signOutButton->setProperty("outlined", true);
    _signOutButton->setCursor(Qt::PointingHandCursor);
    connect(_signOutButton, &QPushButton::clicked, this, &ConsentGate::_signOut);
    _buttons = new QWidget;
    auto* buttons = new QHBoxLayout(_buttons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(12);
    buttons->addWidget(_loadButton);
    buttons->addWidget(_signOutButton);
    column->addWidget(_buttons);
    // Kept because _render() moves the button row between the centre and the leading edge, and
    // only its layout can do that.
    _column = column;

    _policyBox = new QWidget;
    _policyBox->setObjectName(QStringLiteral("consentPolicy"));
    auto* policy = new QVBoxLayout(_policyBox);
    policy->setContentsMargins(0, 0, 0, 0);
    policy->setSpacing(12);

    auto* versionRow = new QHBoxLayout;
    versionRow->setSpacing(8);
    auto* versionIcon = new QLabel(QStringLiteral("verified_user"));
    versionIcon->setFont(materialicons::font(22));
    versionIcon->setProperty("muted", true);
    _version = plainLabel();
    _version->setObjectName(QStringLiteral("consentVersion"));
    _version->setProperty("muted", true);
    _version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    versionRow->addWidget(versionIcon);
    versionRow->addWidget(_version, 1);
    policy->addLayout(versionRow);

    // A text browser rather than a plain-text view: the latter sets Arabic paragraphs against the left edge.
    _text = new QTextBrowser;
    _text->setObjectName(QStringLiteral("consentText"));
    _text->setOpenLinks(false);
    _text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    _text->setMinimumHeight(160);
    _text->document()->setDocumentMargin(14);
    policy->addWidget(_text, 1);
    _emptyText = new QLabel;
    _emptyText->setObjectName(QStringLiteral("consentEmptyText"));
    _emptyText->setProperty("muted", true);
    _emptyText->setAlignment(Qt::AlignCenter);
    _emptyText->setWordWrap(true);
    _emptyText->setMinimumHeight(120);
    policy->addWidget(_emptyText, 1);

    _agree = new QCheckBox;
    _agree->setObjectName(QStringLiteral("consentAgree"));
    _agree->setCursor(Qt::PointingHandCursor);
    // Ticking the box sends nothing; the redraw enables or disables the confirming button to
    // match.
    connect(_agree, &QCheckBox::toggled, this, [this](bool on) {
        _agreed = on;
        _render();
    });
    policy->addWidget(_agree);

    _confirmButton = BusyButton::raised(QString(), QStringLiteral("consentConfirmButton"));
    connect(_confirmButton, &QPushButton::clicked, this, &ConsentGate::_confirm);
    policy->addWidget(_confirmButton);
    column->addWidget(_policyBox, 1);
    _bottomFill = new QWidget;
    _bottomFill->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    column->addWidget(_bottomFill);

    // Has to come before the calls below: _retranslate() and _render() both reach `_page`, which
    // setPage() creates, without checking it.
    setPage(QStringLiteral("consentPage"), canvas);
    _retranslate();
    _render();
    // Last, since starting the work changes the busy flag and so redraws widgets that must all
    // exist by now.
    _load();
}

bool ConsentGate::isSatisfied() const {
    // The check of `_policy` comes first because the gate is asked before the load has answered;
    // until then it blocks.
    return _policy && isExactlyTrue(_policy->value(kAcceptedKey));
}

void ConsentGate::_retranslate() {
    setTitle(tr("الحقوق والواجبات والموافقة"));
    _signOutButton->setText(tr("إعادة تسجيل الدخول"));
    _emptyText->setText(tr("لا يتوفر نص السياسة حالياً."));
    _agree->setText(tr("قرأت وأوافق صراحةً على هذه الشروط"));
    _confirmButton->setLabel(tr("تأكيد الموافقة والدخول"));
    // The version comes from the policy, so this line is left alone until there is one, and
    // _load() calls this method again once it has arrived.
    if (_policy)
        setPlainText(_version, tr("النسخة: %1").arg(isolate(jsonTextForm(_policy->value(kVersionKey)))));
}

void ConsentGate::_render() {
    showContentOnly(isSatisfied());

    const bool loaded = _policy.has_value();
    _topFill->setVisible(!loaded);
    _bottomFill->setVisible(!loaded);
    _statusIcon->setVisible(!loaded);
    // Alone on the page the error is centred; above a loaded policy it starts at the leading edge,
    // as the text does.
    _errorLine->setAlignment(loaded ? Qt::AlignLeading | Qt::AlignVCenter : Qt::AlignCenter);
    _column->setAlignment(_buttons, loaded ? Qt::AlignLeading : Qt::AlignHCenter);
    const bool readable = hasText(_policy);
    // The row goes away only when a readable policy is loaded without an error. If confirming
    // fails, it comes back with just the sign-out button, since the load button stays hidden while
    // the text is readable.
    _buttons->setVisible(!loaded || !_error.isEmpty() || !readable);

    _errorLine->setError(_error);
    _loadButton->setVisible(!readable);
    _loadButton->setEnabled(!_busy);
    // Set here rather than in _retranslate() because the label depends on the busy state; a
    // language change calls both methods, so it is still translated.
    _loadButton->setText(_busy ? tr("جارٍ تحميل السياسة...") : tr("تحميل السياسة"));
    _signOutButton->setVisible(!_error.isEmpty());
    _signOutButton->setEnabled(!_busy && !_signingOut);

    _policyBox->setVisible(_policy.has_value());
    _agree->setEnabled(!_busy);
    _confirmButton->setBusy(_busy.isBusy());
    // The same three conditions are checked again in _confirm().
    _confirmButton->setEnabled(_agreed && !_busy && readable);
    Q_EMIT changed();
}

void ConsentGate::_load() {
    startWork([this] { return _api.get(kLegalPath); },
              [this](std::optional<QJsonObject> data) {
                  // startWork() turns an exception thrown here into the gate's error, so the page
                  // shows it and `_policy` keeps its former value.
                  if (!data)
                      throw ApiFormatError("the policy answer has no data");
                  // Stored before _retranslate(), which reads the version from it.
                  _policy = *data;
                  _retranslate();
                  const QString text = jsonTextForm(_policy->value(kTextKey));
                  // Set as plain text, so any markup in the policy is shown literally.
                  _text->setPlainText(text);
                  // The browser and the notice take turns in the same place. This changes only
                  // with a new policy, so it is settled here and not on each redraw.
                  _text->setVisible(!text.isEmpty());
                  _emptyText->setVisible(text.isEmpty());
              });
}

void ConsentGate::_confirm() {
    // hasText() also guarantees that `_policy` holds a value, which the lines below dereference
    // unchecked.
    if (!_agreed || !hasText(_policy) || _busy)
        return;
    // The version goes back exactly as it came, whatever its JSON type.
    QJsonObject body;
    body.insert(kVersionKey, _policy->value(kVersionKey));
    body.insert(kAcceptedKey, true);
    // The answer's content is not used: success alone marks the local policy as accepted.
    // isSatisfied() reads that mark, and the redraw that startWork() does next opens the page
    // area. After a failure the mark is not set and the user can confirm again.
    startWork([this, body] { return _api.post(kConsentPath, body); },
              [this](const std::optional<QJsonObject>&) { _policy->insert(kAcceptedKey, true); });
}
